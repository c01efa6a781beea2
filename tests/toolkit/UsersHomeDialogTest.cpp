// The file dialog of a program whose HOME names a private home, made of links to the user's
// entries (as the program runs): the dialog starts in, shows and hands back the user's own
// home, never the private one. A program of its own: the start environment is remembered once.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/PrivateHome.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/PrivateHomeSetUp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReadOnlyFolder.h"
#include "toolkit/FileDialog.h"

namespace {

using testsupport::FileDialogDriver;

class UsersHomeDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        QStandardPaths::setTestModeEnabled(true);
        root_ = new QTemporaryDir;
        ASSERT_TRUE(root_->isValid());
        const QString root = QDir(root_->path()).canonicalPath();
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("work")));
        qunsetenv("XDG_CONFIG_HOME");
        ASSERT_NO_FATAL_FAILURE(testsupport::enterPrivateHome(root, usersHome_, privateHome_));
    }
    static void TearDownTestSuite() {
        app::removePrivateHome(QFile::encodeName(privateHome_));
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        if (HasFatalFailure()) {
            return;
        }
        startDirectory_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workFolder()));
    }
    void TearDown() override { QDir::setCurrent(startDirectory_); }

    static QString workFolder() {
        return QDir(root_->path()).canonicalPath() + QStringLiteral("/work");
    }

    // A save dialog without a folder of its own; `step` runs once it is shown.
    static std::optional<toolkit::FileDialogChoice> showSaveDialog(
        FileDialogDriver& driver, std::function<void(QFileDialog*)> step) {
        driver.whenShown<QFileDialog>(std::move(step));
        toolkit::FileDialogOptions options;
        options.kind = toolkit::FileDialogKind::Save;
        options.filters = {{QStringLiteral("图片文件"), QStringLiteral("*.bmp")}};
        options.defaultExtension = QStringLiteral("bmp");
        return toolkit::showFileDialog(nullptr, options);
    }

    static bool inPrivateHome(const QString& path) {
        return path == privateHome_ || path.startsWith(privateHome_ + u'/');
    }

    static inline QTemporaryDir* root_ = nullptr;
    static inline QString usersHome_;
    static inline QString privateHome_;
    QString startDirectory_;
};

TEST_F(UsersHomeDialogTest, StartsInTheUsersFoldersAndOffersTheUsersHome) {
    testsupport::ReadOnlyFolder readOnly(workFolder());
    if (!readOnly.make()) {
        GTEST_SKIP() << "no way to make a read-only folder here";
    }
    ASSERT_TRUE(QDir::setCurrent(workFolder()));  // the read-only one now
    struct Case {
        const char* name;
        bool picturesFolderExists;
        QString expected;
    };
    const Case cases[] = {
        {"with a Pictures folder", true, usersHome_ + QStringLiteral("/Pictures")},
        {"without one", false, usersHome_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.picturesFolderExists) {
            ASSERT_TRUE(QDir(usersHome_).rmdir(QStringLiteral("Pictures")));
        }
        FileDialogDriver driver;
        QString shown;
        QStringList sideBar;
        EXPECT_FALSE(showSaveDialog(driver, [&](QFileDialog* dialog) {
            shown = dialog->directory().absolutePath();
            for (const QUrl& place : dialog->sidebarUrls()) {
                sideBar << place.toString();
            }
            dialog->reject();
        }));
        EXPECT_EQ(shown, c.expected);
        EXPECT_TRUE(sideBar.contains(QUrl::fromLocalFile(usersHome_).toString()))
            << sideBar.join(u' ').toStdString();
        for (const QString& place : sideBar) {
            EXPECT_FALSE(inPrivateHome(QUrl(place).toLocalFile())) << place.toStdString();
        }
    }
    ASSERT_TRUE(QDir(usersHome_).mkpath(QStringLiteral("Pictures")));
}

TEST_F(UsersHomeDialogTest, ATildeGoesToTheUsersHome) {
    struct Case {
        const char* typed;
        QString expected;
    };
    const Case cases[] = {
        {"~", usersHome_},
        {"~/", usersHome_},
        {"~/Pictures", usersHome_ + QStringLiteral("/Pictures")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FileDialogDriver driver;
        QString shown;
        QStringList visited;
        QStringList entered;  // the folders the dialog went to, each once the dialog has seen it
        EXPECT_FALSE(showSaveDialog(driver, [&](QFileDialog* dialog) {
            // Queued after the dialog's own queued handling of each change of folder.
            auto* folders = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(folders, nullptr);
            QObject::connect(
                folders, &QFileSystemModel::rootPathChanged, dialog,
                [&entered](const QString& folder) { entered << folder; }, Qt::QueuedConnection);
            FileDialogDriver::typeAndConfirm(dialog, QString::fromUtf8(c.typed));
            static_cast<void>(QTest::qWaitFor([&] { return entered.contains(c.expected); }, 5000));
            // Nothing moves it back: what the dialog did on arriving there has been handled too.
            bool settled = false;
            QMetaObject::invokeMethod(
                dialog, [&settled] { settled = true; }, Qt::QueuedConnection);
            static_cast<void>(QTest::qWaitFor([&] { return settled; }, 5000));
            shown = dialog->directory().absolutePath();
            EXPECT_EQ(entered.value(entered.size() - 1), c.expected)
                << entered.join(u' ').toStdString();
            visited = dialog->history();
            visited << dialog->directory().absolutePath() << QDir::currentPath();
            dialog->reject();
        }));
        EXPECT_EQ(shown, c.expected);
        for (const QString& folder : visited) {
            EXPECT_FALSE(inPrivateHome(folder)) << folder.toStdString();
        }
    }
}

// A name under "~" is the user's file: a new one is made in the user's home (the private one
// goes when the program ends), and one made since the program started is asked about before
// it is replaced.
TEST_F(UsersHomeDialogTest, ATypedNameUnderTheTildeIsTheUsersFile) {
    QFile made(usersHome_ + QStringLiteral("/made-since.bmp"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    struct Case {
        const char* typed;
        const char* expected;  // in the user's home
        bool asked;
    };
    const Case cases[] = {
        {"~/card.bmp", "card.bmp", false},
        {"~/card", "card.bmp", false},
        {"~/made-since.bmp", "made-since.bmp", true},
        {"~/Pictures/card.bmp", "Pictures/card.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FileDialogDriver driver;
        bool asked = false;
        driver.whenShown<QMessageBox>([&asked](QMessageBox* box) {
            asked = true;
            FileDialogDriver::press(box, QMessageBox::Yes);
        });
        const auto choice = showSaveDialog(driver, [&](QFileDialog* dialog) {
            FileDialogDriver::typeAndConfirm(dialog, QString::fromUtf8(c.typed));
        });
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->path, usersHome_ + u'/' + QString::fromUtf8(c.expected));
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
