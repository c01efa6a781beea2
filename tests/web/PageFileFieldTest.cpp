// A page's upload field in the browser pane of a program whose HOME names its private home
// (links made at start to the user's entries, as the program runs): the field opens the
// program's own file dialog in the user's real home, where files made since the start are
// listed, and the page gets what the user chose. A program of its own: the start environment
// is remembered once.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "WebFixture.h"
#include "app/PrivateHome.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/PrivateHomeSetUp.h"
#include "tests/support/QtPrinters.h"
#include "toolkit/FileDialog.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

using testsupport::FileDialogDriver;

constexpr int loadTimeout = 20000;

// A page that is one upload field from edge to edge, so that a click anywhere in the pane
// lands on it; its title names the chosen files once the field has them, and is "ready" once
// the page has been drawn.
QString uploadPage(const QString& attributes) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><title>loading</title><style>"
               "html,body{margin:0;height:100%}"
               "#field{position:fixed;inset:0;width:100%;height:100%;opacity:0.5}"
               "</style></head><body><input type=file id=field %1><script>"
               "field.onchange = () => document.title = 'chosen:' +"
               "  Array.from(field.files, f => f.name + '=' + f.size).join(',');"
               "requestAnimationFrame(() => requestAnimationFrame(() => "
               "document.title = 'ready'));</script></body></html>")
        .arg(attributes);
}

class PageFileFieldTest : public WebTest {
  protected:
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        ASSERT_TRUE(root_->isValid());
        ASSERT_NO_FATAL_FAILURE(testsupport::enterPrivateHome(QDir(root_->path()).canonicalPath(),
                                                              usersHome_, privateHome_));
    }
    static void TearDownTestSuite() {
        app::removePrivateHome(QFile::encodeName(privateHome_));
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(HasFatalFailure());
        WebTest::SetUp();
        pane = control<toolkit::HtmlViewer>(ui::names::browserPane);
        ASSERT_NE(pane, nullptr);
        const QSignalSpy finished(pane->view()->page(), &QWebEnginePage::loadFinished);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() >= 2; }, loadTimeout));
    }

    static QString userFile(const QString& name) { return usersHome_ + u'/' + name; }

    // Made in the user's home now, after the program's start: the private home has no link to
    // it.
    static void makeUserFile(const QString& name, const QByteArray& bytes) {
        QFile file(userFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_FALSE(QFileInfo::exists(privateHome_ + u'/' + name));
    }

    void show(const QString& attributes) {
        pane->view()->setHtml(uploadPage(attributes), QUrl(ui::homePageUrl + QLatin1Char('/')));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return title() == QLatin1String("ready"); }, loadTimeout));
    }

    QString title() const { return pane->view()->page()->title(); }

    // The user's click on the field, through the window system as a real one comes; the page
    // is given the focus first (the first press into a new window is often lost otherwise).
    // The dialog that the click opens runs its own loop inside the browser's call: `driver`
    // handles it there. The click is made again until the dialog has come.
    void clickField(FileDialogDriver& driver) {
        QWidget* top = pane->view()->window();
        const QPoint inWindow = pane->view()->mapTo(top, QPoint(150, 100));
        pane->view()->setFocus(Qt::OtherFocusReason);
        for (int attempt = 0; attempt < 3 && driver.stepsRun() == 0; ++attempt) {
            QTest::mouseMove(top->windowHandle(), inWindow);
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, inWindow);
            static_cast<void>(QTest::qWaitFor([&] { return driver.stepsRun() > 0; }, 3000));
        }
        ASSERT_GT(driver.stepsRun(), 0) << "no file dialog after three clicks on the field";
    }

    // The names the dialog lists in the folder it shows, once it lists `expected`.
    static QStringList listedOnce(QFileDialog* dialog, const QString& expected) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        if (model == nullptr) {
            return {};
        }
        const auto listed = [&] {
            const QModelIndex folder = model->index(dialog->directory().absolutePath());
            QStringList names;
            for (int row = 0; row < model->rowCount(folder); ++row) {
                names << model->fileName(model->index(row, 0, folder));
            }
            return names;
        };
        static_cast<void>(QTest::qWaitFor([&] { return listed().contains(expected); }, 5000));
        return listed();
    }

    static bool inPrivateHome(const QString& path) {
        return path == privateHome_ || path.startsWith(privateHome_ + u'/');
    }

    toolkit::HtmlViewer* pane = nullptr;
    static inline QTemporaryDir* root_ = nullptr;
    static inline QString usersHome_;
    static inline QString privateHome_;
};

TEST_F(PageFileFieldTest, OpensTheProgramsDialogInTheUsersHomeWithFilesMadeSinceTheStart) {
    makeUserFile(QStringLiteral("saved-card.bmp"), "BM card");
    show({});
    FileDialogDriver driver;
    QString shown;
    QStringList listed;
    QStringList sideBar;
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), QLatin1String(toolkit::fileDialogObjectName));
        shown = dialog->directory().absolutePath();
        listed = listedOnce(dialog, QStringLiteral("saved-card.bmp"));
        for (const QUrl& place : dialog->sidebarUrls()) {
            sideBar << place.toLocalFile();
        }
        FileDialogDriver::typeAndConfirm(dialog, QStringLiteral("saved-card.bmp"));
    });
    clickField(driver);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown, usersHome_);
    EXPECT_TRUE(listed.contains(QStringLiteral("saved-card.bmp")))
        << listed.join(u' ').toStdString();
    EXPECT_TRUE(sideBar.contains(usersHome_)) << sideBar.join(u' ').toStdString();
    for (const QString& place : sideBar) {
        EXPECT_FALSE(inPrivateHome(place)) << place.toStdString();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return title() == QLatin1String("chosen:saved-card.bmp=7"); },
                                loadTimeout))
        << title().toStdString();
}

TEST_F(PageFileFieldTest, TheFieldsTypesComeFirstAndAllFilesAreOneChoiceAway) {
    makeUserFile(QStringLiteral("photo.png"), "png");
    makeUserFile(QStringLiteral("IMG_0001.JPG"), "jpeg");
    makeUserFile(QStringLiteral("notes.txt"), "notes");
    show(QStringLiteral("accept=\"image/png,.jpg\""));
    FileDialogDriver driver;
    QStringList listedFirst;
    QStringList listedAll;
    QStringList types;
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        types = dialog->nameFilters();
        listedFirst = listedOnce(dialog, QStringLiteral("photo.png"));
        FileDialogDriver::pickType(dialog, 1);
        listedAll = listedOnce(dialog, QStringLiteral("notes.txt"));
        FileDialogDriver::typeAndConfirm(dialog, QStringLiteral("notes.txt"));
    });
    clickField(driver);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(types.size(), 2) << types.join(u'|').toStdString();
    EXPECT_TRUE(listedFirst.contains(QStringLiteral("IMG_0001.JPG")))
        << listedFirst.join(u' ').toStdString();
    EXPECT_FALSE(listedFirst.contains(QStringLiteral("notes.txt")))
        << listedFirst.join(u' ').toStdString();
    EXPECT_TRUE(listedAll.contains(QStringLiteral("photo.png")))
        << listedAll.join(u' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return title() == QLatin1String("chosen:notes.txt=5"); },
                                loadTimeout))
        << title().toStdString();
}

TEST_F(PageFileFieldTest, AFieldForSeveralFilesTakesSeveral) {
    makeUserFile(QStringLiteral("one.txt"), "1");
    makeUserFile(QStringLiteral("two.txt"), "22");
    show(QStringLiteral("multiple"));
    FileDialogDriver driver;
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        static_cast<void>(listedOnce(dialog, QStringLiteral("two.txt")));
        FileDialogDriver::typeAndConfirm(dialog, QStringLiteral("\"one.txt\" \"two.txt\""));
    });
    clickField(driver);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return title() == QLatin1String("chosen:one.txt=1,two.txt=2"); }, loadTimeout))
        << title().toStdString();
}

// The session ends while the dialog is up: the dialog goes, the page gets nothing, and the
// window closes once the browser has left its call.
TEST_F(PageFileFieldTest, AProgramsCloseWhileTheDialogIsUpTakesItAlong) {
    show({});
    FileDialogDriver driver;
    bool dialogLeft = true;
    driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        FileDialogDriver::waitUntilReady(dialog);
        mainWindow->closeQuietly();
        dialogLeft = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000);
    });
    clickField(driver);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(dialogLeft);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unloaded; }, loadTimeout));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
}

}  // namespace
