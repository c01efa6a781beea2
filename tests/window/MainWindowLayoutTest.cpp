// The main window as designed: its title, size and place, and every control's settings.
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "tests/support/MainWindowFixture.h"
#include "toolkit/ComboBox.h"
#include "toolkit/HyperLinker.h"
#include "ui/design/ControlNames.h"
#include "ui/design/MainWindowDesign.h"
#include "ui/design/WebAddresses.h"

namespace {

using toolkit::ControlKind;

struct Expected {
    QString name;
    ControlKind kind;
    QString parent;
    int left, top, width, height;
    int stackPlace;
    bool tabStop;
    int tabOrder;
    const char* text;
};

// Every control, with its place counted from the top of its parent's stacking order, where it
// stands once the layout rule has run for the client area of 635 x 451 that the window has on a
// screen without a window manager. The rule moves three from their designed places: the about
// frame to 8 above the bottom (451 - 98 - 8 = 345, designed 320), the canvas down to 8 above
// the bottom (451 - 8 - 8 = 435 high, designed 184) and the settings frame down to 8 above the
// about frame (345 - 8 - 8 = 329 high, designed 312).
const Expected controls[] = {
    {ui::names::browserPane, ControlKind::HtmlViewer, QString(), 8, 192, 392, 224, 0, true, 0, ""},
    {ui::names::homeAreaLink, ControlKind::HyperLinker, QString(), 541, 273, 75, 23, 1, false, 0,
     "家园门户"},
    {ui::names::signInLink, ControlKind::HyperLinker, QString(), 445, 273, 75, 23, 2, false, 0,
     "每日签到"},
    {ui::names::forumLink, ControlKind::HyperLinker, QString(), 488, 240, 88, 24, 3, false, 0,
     "技术论坛"},
    {ui::names::fileDialog, ControlKind::CommonDlg, QString(), 232, 128, 40, 32, 4, false, 0, ""},
    {ui::names::canvas, ControlKind::DrawPanel, QString(), 8, 8, 392, 435, 5, false, 0, ""},
    // The work surface, a hidden copy of the canvas, stands directly below it.
    {ui::names::aboutFrame, ControlKind::ShapeBox, QString(), 408, 345, 220, 98, 7, false, 0, ""},
    {ui::names::settingsFrame, ControlKind::ShapeBox, QString(), 407, 8, 220, 329, 8, false, 0, ""},
    {ui::names::signatureBox, ControlKind::EditBox, ui::names::settingsFrame, 64, 119, 150, 20, 0,
     true, 0, "等待的人，你在哪？"},
    {ui::names::avatarButton, ControlKind::Button, ui::names::settingsFrame, 31, 199, 88, 30, 1,
     true, 6, "选择个性头像"},
    {ui::names::avatarBox, ControlKind::EditBox, ui::names::settingsFrame, 65, 168, 150, 20, 2,
     true, 5, ""},
    {ui::names::templateChooser, ControlKind::ComboBox, ui::names::settingsFrame, 65, 143, 150, 20,
     3, true, 4, ""},
    {ui::names::saveButton, ControlKind::Button, ui::names::settingsFrame, 129, 199, 86, 30, 4,
     true, 7, "生成制作名片"},
    {ui::names::qqBox, ControlKind::EditBox, ui::names::settingsFrame, 65, 96, 150, 20, 5, true, 3,
     "416832057"},
    {ui::names::titleBox, ControlKind::EditBox, ui::names::settingsFrame, 65, 72, 150, 20, 6, true,
     2, "普通会员"},
    {ui::names::forumBox, ControlKind::EditBox, ui::names::settingsFrame, 65, 48, 150, 20, 7, true,
     1, "Tarnwick"},
    {ui::names::nicknameBox, ControlKind::EditBox, ui::names::settingsFrame, 65, 24, 150, 20, 8,
     true, 0, "zelk0731"},
    {ui::names::settingsHeader, ControlKind::Label, ui::names::settingsFrame, 1, 1, 218, 18, 9,
     false, 0, "名片设置"},
    {ui::names::captionColumn, ControlKind::Label, ui::names::settingsFrame, 4, 28, 69, 156, 10,
     false, 0,
     "论坛昵称：\r\n\r\n论坛名称：\r\n\r\n论坛职位：\r\n\r\n联系ＱＱ：\r\n\r\n个性签名：\r\n\r\n"
     "名片模版：\r\n\r\n头像图片："},
    {ui::names::aboutHeader, ControlKind::Label, ui::names::aboutFrame, 1, 1, 218, 31, 0, false, 0,
     "关于本程序"},
    {ui::names::aboutNote, ControlKind::Label, ui::names::aboutFrame, 4, 28, 204, 60, 1, false, 0,
     "    \r\n\r\n       本程序仅供学习交流研究"},
};

TEST_F(MainWindowTest, EveryControlIsBuiltAsDesigned) {
    ASSERT_EQ(QSize(window().clientWidth(), window().clientHeight()), QSize(635, 451));
    for (const Expected& want : controls) {
        SCOPED_TRACE(want.name.toStdString());
        toolkit::Control* c = control(want.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind(), want.kind);
        EXPECT_EQ(c->parent() ? c->parent()->name() : QString(), want.parent);
        EXPECT_EQ(c->left(), want.left);
        EXPECT_EQ(c->top(), want.top);
        EXPECT_EQ(c->width(), want.width);
        EXPECT_EQ(c->height(), want.height);
        EXPECT_EQ(c->stackPlace(), want.stackPlace);
        EXPECT_EQ(c->design().tabStop, want.tabStop);
        if (want.tabStop) {
            EXPECT_EQ(c->design().tabOrder, want.tabOrder);
        }
        const QString text = QString::fromUtf8(want.text);
        if (auto* box = dynamic_cast<toolkit::EditBox*>(c)) {
            EXPECT_EQ(box->content(), text);
        } else if (want.kind != ControlKind::ComboBox && want.kind != ControlKind::HtmlViewer) {
            EXPECT_EQ(c->design().text, text);
        }
        if (QWidget* w = c->widget()) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->geometry(), QRect(want.left, want.top, want.width, want.height));
            EXPECT_EQ(w->focusPolicy() != Qt::NoFocus && want.tabStop,
                      bool(w->focusPolicy() & Qt::TabFocus));
        } else {
            EXPECT_FALSE(c->isVisible());  // the file dialog component has no window
        }
    }
    // Twenty-one controls, plus the two card surfaces copied from the canvas.
    EXPECT_EQ(window().controls().size(), std::size(controls) + 2);
    EXPECT_EQ(mainWindow->surfaces().work->stackPlace(), 6);
    EXPECT_EQ(mainWindow->surfaces().preview->parent(), control(ui::names::canvas));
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
