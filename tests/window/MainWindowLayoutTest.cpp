// The main window as designed: its title, size and place, every control built from its design,
// and the layout rule's placing of the frames and canvas.
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <map>
#include <utility>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/QtPrinters.h"
#include "toolkit/ComboBox.h"
#include "toolkit/HyperLinker.h"
#include "ui/design/ControlNames.h"
#include "ui/design/MainWindowDesign.h"
#include "ui/design/WebAddresses.h"

namespace {

using toolkit::ControlKind;

// What the layout rule moves: the about frame, the canvas's height and the settings frame's
// height follow the client height; every other control stays where its design puts it.
bool movedByTheLayoutRule(const QString& name) {
    return name == ui::names::aboutFrame || name == ui::names::canvas ||
           name == ui::names::settingsFrame;
}

QRect placeOf(const toolkit::Control* c) {
    return QRect(c->left(), c->top(), c->width(), c->height());
}

TEST_F(MainWindowTest, EveryControlIsBuiltFromItsDesign) {
    const toolkit::WindowDesign design = ui::mainWindowDesign();
    for (const toolkit::ControlDesign& want : design.controls) {
        SCOPED_TRACE(want.name.toStdString());
        toolkit::Control* c = control(want.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind(), want.kind);
        EXPECT_EQ(c->parent() ? c->parent()->name() : QString(), want.parent);
        if (!movedByTheLayoutRule(want.name)) {
            EXPECT_EQ(placeOf(c), QRect(want.left, want.top, want.width, want.height));
        }
        if (auto* box = dynamic_cast<toolkit::EditBox*>(c)) {
            EXPECT_EQ(box->content(), want.text);
        }
        if (QWidget* w = c->widget()) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->geometry(), placeOf(c));
            EXPECT_EQ(w->focusPolicy() != Qt::NoFocus && want.tabStop,
                      bool(w->focusPolicy() & Qt::TabFocus));
        } else {
            EXPECT_FALSE(c->isVisible());  // the file dialog component has no window
        }
    }
    // Stacked in the design's order among the controls of the same parent.
    std::map<std::pair<QString, int>, int> builtPlaceByDesignedPlace;
    for (const toolkit::ControlDesign& want : design.controls) {
        builtPlaceByDesignedPlace[{want.parent, want.stackPlace}] =
            control(want.name)->stackPlace();
    }
    for (auto it = builtPlaceByDesignedPlace.begin(); it != builtPlaceByDesignedPlace.end();) {
        const auto previous = it++;
        if (it != builtPlaceByDesignedPlace.end() && it->first.first == previous->first.first) {
            EXPECT_LT(previous->second, it->second)
                << "designed places " << previous->first.second << " and " << it->first.second
                << " under '" << previous->first.first.toStdString() << "'";
        }
    }
    // The controls, plus the two card surfaces copied from the canvas: the work surface
    // directly below the canvas, the preview inside it.
    EXPECT_EQ(window().controls().size(), design.controls.size() + 2);
    EXPECT_EQ(mainWindow->surfaces().work->stackPlace(),
              control(ui::names::canvas)->stackPlace() + 1);
    EXPECT_EQ(mainWindow->surfaces().preview->parent(), control(ui::names::canvas));
}

// The layout rule for the client area the window has: the settings frame's right edge plus 8
// is the client width, the about frame and the canvas end 8 above the bottom, and the settings
// frame ends 8 above the about frame, both frames in one column.
TEST_F(MainWindowTest, TheLayoutRuleFitsTheFramesAndCanvasToTheClientArea) {
    const int clientWidth = window().clientWidth();
    const int clientHeight = window().clientHeight();
    const QRect settings = placeOf(control(ui::names::settingsFrame));
    const QRect about = placeOf(control(ui::names::aboutFrame));
    const QRect canvas = placeOf(control(ui::names::canvas));
    EXPECT_EQ(settings.x() + settings.width() + 8, clientWidth);
    EXPECT_EQ(about.y() + about.height() + 8, clientHeight);
    EXPECT_EQ(canvas.y() + canvas.height() + 8, clientHeight);
    EXPECT_EQ(settings.y() + settings.height() + 8, about.y());
    EXPECT_LT(canvas.x() + canvas.width(), settings.x()) << "the canvas left of the frames";
    EXPECT_LT(canvas.x() + canvas.width(), about.x());
}

TEST_F(MainWindowTest, EveryControlLiesWithinItsParentOrTheClientArea) {
    const QRect client(0, 0, window().clientWidth(), window().clientHeight());
    for (const auto& c : window().controls()) {
        SCOPED_TRACE(c->name().toStdString());
        const QRect area = c->parent() ? QRect(QPoint(0, 0), placeOf(c->parent()).size()) : client;
        const QRect place = placeOf(c.get());
        EXPECT_TRUE(area.contains(place))
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    }
}

TEST_F(MainWindowTest, TheSettingsInputsDoNotOverlap) {
    std::vector<const toolkit::Control*> inputs;
    for (const auto& c : window().controls()) {
        const toolkit::ControlKind kind = c->kind();
        if (c->parent() == control(ui::names::settingsFrame) &&
            (kind == ControlKind::EditBox || kind == ControlKind::ComboBox ||
             kind == ControlKind::Button)) {
            inputs.push_back(c.get());
        }
    }
    ASSERT_EQ(inputs.size(), 9u);  // five texts, the chooser, the avatar's box, two buttons
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (size_t j = i + 1; j < inputs.size(); ++j) {
            EXPECT_FALSE(placeOf(inputs[i]).intersects(placeOf(inputs[j])))
                << inputs[i]->name().toStdString() << " and " << inputs[j]->name().toStdString();
        }
    }
}

// Controls placed over others are the ones the user sees there: the browser pane over the
// canvas, the three links over the settings frame.
TEST_F(MainWindowTest, ControlsOverOthersAreTheOnesShownThere) {
    for (const QString& name : {ui::names::browserPane, ui::names::forumLink, ui::names::signInLink,
                                ui::names::homeAreaLink}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* w = widget(name);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->parentWidget(), nullptr);
        QWidget* shown = w->parentWidget()->childAt(w->geometry().center());
        EXPECT_TRUE(shown == w || w->isAncestorOf(shown))
            << (shown ? shown->objectName().toStdString() : std::string("nothing"));
    }
}

TEST_F(MainWindowTest, WindowHasItsTitleSizeAndPlace) {
    QWidget* w = window().widget();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tarnwick个性名片制作工具  BY:zelk0731"));
    // No window manager draws a frame here: the outer size is the client size. The layout rule
    // keeps the client width at the settings frame's right edge plus 8.
    EXPECT_EQ(window().clientWidth(), 635);
    EXPECT_EQ(window().height(), 451);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window().left(), (screen.width() - 640) / 2);
    EXPECT_EQ(window().top(), (screen.height() - 451) / 2);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    // Only the height follows a drag of the frame: the window manager is told the width.
    EXPECT_EQ(w->minimumWidth(), 635);
    EXPECT_EQ(w->maximumWidth(), 635);
    EXPECT_LT(w->minimumHeight(), w->maximumHeight());
    EXPECT_FALSE(w->windowIcon().isNull());
}

TEST_F(MainWindowTest, ControlsHaveTheirSettings) {
    auto* chooser = control<toolkit::ComboBox>(ui::names::templateChooser);
    EXPECT_FALSE(chooser->comboBox()->isEditable());
    for (const QString& name : {ui::names::nicknameBox, ui::names::forumBox, ui::names::titleBox,
                                ui::names::qqBox, ui::names::avatarBox, ui::names::signatureBox}) {
        QLineEdit* edit = control<toolkit::EditBox>(name)->lineEdit();
        EXPECT_TRUE(edit->hasFrame());
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_FALSE(edit->hasSelectedText());
    }
    for (const QString& name : {ui::names::saveButton, ui::names::avatarButton}) {
        auto* button = qobject_cast<QPushButton*>(widget(name));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    struct Link {
        QString name;
        const char* path;  // after "http://" and the forum's host
        paint::ColorRef color, hover;
    };
    const Link links[] = {
        {ui::names::forumLink, "", 0x00FF0000, 0x00C56A31},
        {ui::names::signInLink, "/hack.php?H_name=qiandao", 0x00808000, 0x000000FF},
        {ui::names::homeAreaLink, "/index.php?m=area", 0x00000080, 0x000000FF},
    };
    for (const Link& link : links) {
        auto* linker = control<toolkit::HyperLinker>(link.name);
        EXPECT_EQ(linker->address(),
                  QStringLiteral("http://") + ui::forumHost + QString::fromUtf8(link.path));
        EXPECT_EQ(linker->currentColor(), link.color);
        EXPECT_EQ(linker->design().visitedColor, link.color);
        EXPECT_EQ(linker->design().hoverColor, link.hover);
        EXPECT_EQ(linker->design().border, toolkit::BorderStyle::Raised);
        EXPECT_EQ(linker->widget()->cursor().shape(), Qt::PointingHandCursor);
    }
    for (const QString& name : {ui::names::settingsHeader, ui::names::aboutHeader}) {
        const toolkit::ControlDesign& d = control(name)->design();
        ASSERT_TRUE(d.font.has_value());
        EXPECT_EQ(d.font->face, QStringLiteral("宋体"));
        EXPECT_EQ(d.font->pixelHeight, 12);
        EXPECT_EQ(d.font->weight, 700);
        // "宋体" is not installed: it resolves to a CJK serif through the font substitutions.
        const QFontInfo resolved(widget(name)->font());
        EXPECT_TRUE(resolved.family().contains(QStringLiteral("UMing")) ||
                    resolved.family().contains(QStringLiteral("Serif CJK")))
            << resolved.family().toStdString();
    }
}

TEST_F(MainWindowTest, FramesAreOutlinedInLightGrey) {
    for (const QString& name : {ui::names::settingsFrame, ui::names::aboutFrame}) {
        const QImage pixels = widget(name)->grab().toImage();
        const QColor outline(0xC0, 0xC0, 0xC0);
        EXPECT_EQ(pixels.pixelColor(0, pixels.height() / 2), outline) << name.toStdString();
        EXPECT_EQ(pixels.pixelColor(pixels.width() - 1, pixels.height() - 1), outline)
            << name.toStdString();
        EXPECT_NE(pixels.pixelColor(pixels.width() / 2, pixels.height() - 2), outline)
            << name.toStdString();
    }
}

TEST_F(MainWindowTest, CanvasShowsTheCheckerboardAroundThePreview) {
    auto* canvas = control<toolkit::DrawPanel>(ui::names::canvas);
    const QImage& buffer = canvas->buffer();
    ASSERT_EQ(buffer.width(), 388);
    // 8-pixel squares: white at the top left, light grey (223) beside and below it.
    EXPECT_NEAR(qRed(buffer.pixel(2, 2)), 255, 2);
    EXPECT_NEAR(qRed(buffer.pixel(10, 2)), 223, 2);
    EXPECT_NEAR(qRed(buffer.pixel(2, 10)), 223, 2);
    EXPECT_NEAR(qRed(buffer.pixel(10, 10)), 255, 2);
}

}  // namespace
