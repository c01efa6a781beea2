// The file dialog component over the real Qt file dialog, driven as a user would.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "tests/support/FileDialogDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReadOnlyFolder.h"
#include "toolkit/CommonDlg.h"

namespace {

using testsupport::FileDialogDriver;

// Filters are pairs of a description and masks, separated by '|', with masks inside a pair
// separated by ';'. The avatar filter is one pair with three masks; the card filter is one BMP
// pair.
const QString avatarFilter = QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif");
const QString cardFilter = QStringLiteral("图片文件(*.bmp)|*.bmp");

// Each test gets a fresh temporary folder holding face.jpg, old.bmp and notes.txt, plus its own
// driver and dialog component.
class CommonDlgTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Qt's file dialog keeps its history in the user's settings; keep ours apart.
        QStandardPaths::setTestModeEnabled(true);
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Canonical, so comparisons with the paths the dialog reports are not thrown off by
        // symbolic links in the temporary folder's path.
        folder_ = QDir(dir_.path()).canonicalPath();
        startDirectory_ = QDir::currentPath();
        // Three one-byte files. notes.txt matches none of the avatar masks.
        for (const char* name : {"face.jpg", "old.bmp", "notes.txt"}) {
            QFile file(inFolder(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }

    // Restores the working folder, which open() may move into the temporary folder; that folder is
    // removed after the test.
    void TearDown() override { QDir::setCurrent(startDirectory_); }

    QString inFolder(const QString& name) const { return folder_ + u'/' + name; }
    QString inFolder(const char* name) const { return inFolder(QString::fromUtf8(name)); }

    QTemporaryDir dir_;
    QString folder_;
    QString startDirectory_;
    // Declared before dlg_, so its watchers outlive the component and stay alive for the whole
    // test.
    FileDialogDriver driver_;
    toolkit::CommonDlg dlg_;
};

// Checks that the component shows Qt's own dialog in open mode, and that a typed name comes back
// as a full path while the working folder moves to that file's folder.
TEST_F(CommonDlgTest, OpenDialogConfirmsATypedName) {
    dlg_.filter = avatarFilter;
    dlg_.initialDirectory = folder_;
    // Queued before open(): the driver's timer fires inside the modal loop that open() runs, and
    // the step runs there.
    driver_.whenShown<QFileDialog>([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(toolkit::fileDialogObjectName));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open"));  // Qt's own caption
        FileDialogDriver::typeAndConfirm(dialog, QStringLiteral("face.jpg"));
    });
    // open() returns only after the dialog closes, so the step has run by this point.
    ASSERT_TRUE(dlg_.open(nullptr));
    EXPECT_EQ(driver_.stepsRun(), 1);
    EXPECT_EQ(dlg_.fileName, inFolder("face.jpg"));
    EXPECT_EQ(QDir::currentPath(), folder_);  // moved to the chosen file's folder
}

TEST_F(CommonDlgTest, KeepCurrentDirectoryLeavesItWhereItWas) {
    dlg_.initialDirectory = folder_;
    dlg_.keepCurrentDirectory = true;
    driver_.whenShown<QFileDialog>(
        [](QFileDialog* dialog) { FileDialogDriver::typeAndConfirm(dialog, "face.jpg"); });
    ASSERT_TRUE(dlg_.open(nullptr));
    EXPECT_EQ(dlg_.fileName, inFolder("face.jpg"));
    EXPECT_EQ(QDir::currentPath(), startDirectory_);
}

// With bmp as the default extension, the test expects .bmp to be added only to a name typed
// without an extension.
TEST_F(CommonDlgTest, SaveDialogAddsTheDefaultExtensionOnlyWhereNoneIsTyped) {
    struct Case {
        const char* typed;
        const char* confirmed;
    };
    // Qt alone would take "card" for the folder of that name in the current directory.
    ASSERT_TRUE(QDir(folder_).mkpath(QStringLiteral("elsewhere/card")));
    // A bare name gets .bmp, a typed .png is kept, and a non-Latin bare name, sent through the
    // input method, also gets .bmp.
    for (const Case& c :
         {Case{"card", "card.bmp"}, Case{"card.png", "card.png"}, Case{"名片", "名片.bmp"}}) {
        // Each case starts in elsewhere, which holds a card folder, so a bare "card" could also be
        // read as that folder.
        ASSERT_TRUE(QDir::setCurrent(inFolder("elsewhere")));
        // A fresh component per case, so no file name carries over from the previous case.
        toolkit::CommonDlg dlg;
        dlg.dialogType = toolkit::FileDialogKind::Save;
        dlg.filter = cardFilter;
        dlg.defaultExtension = QStringLiteral("bmp");
        dlg.initialDirectory = folder_;
        const QString typed = QString::fromUtf8(c.typed);
        driver_.whenShown<QFileDialog>([typed](QFileDialog* dialog) {
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save As"));
            FileDialogDriver::typeAndConfirm(dialog, typed);
        });
        ASSERT_TRUE(dlg.open(nullptr)) << c.typed;
        EXPECT_EQ(dlg.fileName, inFolder(c.confirmed)) << c.typed;
    }
}

TEST_F(CommonDlgTest, OpenDialogLooksForTheDefaultExtensionToo) {
    // After a save the avatar dialog keeps "bmp": a bare name finds the BMP file.
    dlg_.filter = avatarFilter;
    dlg_.defaultExtension = QStringLiteral("bmp");
    dlg_.initialDirectory = folder_;
    driver_.whenShown<QFileDialog>(
        [](QFileDialog* dialog) { FileDialogDriver::typeAndConfirm(dialog, "old"); });
    ASSERT_TRUE(dlg_.open(nullptr));
    EXPECT_EQ(dlg_.fileName, inFolder("old.bmp"));
}

// Two ways out without choosing a file: Escape, then the window's close box. Each must make open()
// return false and leave fileName and the working folder as they were.
TEST_F(CommonDlgTest, CancellingChangesNothing) {
    const QString before = inFolder("face.jpg");
    dlg_.fileName = before;
    dlg_.initialDirectory = folder_;
    driver_.whenShown<QFileDialog>(
        [](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(dlg_.open(nullptr));
    // Queued only after the first open() returned, so this step waits for the second dialog.
    driver_.whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->close(); });  // the close box
    EXPECT_FALSE(dlg_.open(nullptr));
    // Two steps ran, so both dialogs were shown and dismissed.
    EXPECT_EQ(driver_.stepsRun(), 2);
    EXPECT_EQ(dlg_.fileName, before);
    EXPECT_EQ(QDir::currentPath(), startDirectory_);
}

// A save into the saved subfolder is followed by an open dialog on the same component, which the
// test expects to start in that subfolder with the bare file name in its name box.
TEST_F(CommonDlgTest, NextDialogStartsWithTheLastConfirmedPath) {
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("saved")));
    dlg_.dialogType = toolkit::FileDialogKind::Save;
    dlg_.filter = cardFilter;
    dlg_.initialDirectory = folder_;
    driver_.whenShown<QFileDialog>([](QFileDialog* dialog) {
        FileDialogDriver::typeAndConfirm(dialog, QStringLiteral("saved/first.bmp"));
    });
    ASSERT_TRUE(dlg_.open(nullptr));
    const QString first = inFolder("saved/first.bmp");
    ASSERT_EQ(dlg_.fileName, first);

    // The avatar dialog next: its name box holds the saved card's path.
    dlg_.dialogType = toolkit::FileDialogKind::Open;
    dlg_.filter = avatarFilter;
    QString shownFolder;
    QString shownName;
    driver_.whenShown<QFileDialog>([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        shownName = FileDialogDriver::nameBox(dialog)->text();
        // The step only reads what the dialog shows and then cancels, so fileName must still be
        // the saved path.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(dlg_.open(nullptr));
    EXPECT_EQ(shownFolder, inFolder("saved"));
    EXPECT_EQ(shownName, QStringLiteral("first.bmp"));
    EXPECT_EQ(dlg_.fileName, first);
}

// No initialDirectory is set, so the dialog starts from fileName alone. Confirming the unchanged
// name of an existing file is expected to ask whether to replace it.
TEST_F(CommonDlgTest, InitialPathConfirmedUnchangedAsksToReplaceIt) {
    // The save dialog right after an avatar was chosen: same path, same extension kept.
    dlg_.dialogType = toolkit::FileDialogKind::Save;
    dlg_.filter = cardFilter;
    dlg_.defaultExtension = QStringLiteral("bmp");
    dlg_.fileName = inFolder("face.jpg");
    // Captures `this` so that message box steps can be queued from inside the dialog's step, each
    // one before the Return that opens its box.
    driver_.whenShown<QFileDialog>([this](QFileDialog* dialog) {
        EXPECT_EQ(FileDialogDriver::nameBox(dialog)->text(), QStringLiteral("face.jpg"));
        driver_.whenShown<QMessageBox>(
            [](QMessageBox* box) { FileDialogDriver::press(box, QMessageBox::No); });  // declined
        // keyClick returns only once the replace question is answered No, because the queued step
        // runs inside that box's own event loop.
        QTest::keyClick(FileDialogDriver::nameBox(dialog), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());  // back in the dialog
        driver_.whenShown<QMessageBox>(
            [](QMessageBox* box) { FileDialogDriver::press(box, QMessageBox::Yes); });
        // Answered Yes, the dialog accepts and closes, which ends open().
        QTest::keyClick(FileDialogDriver::nameBox(dialog), Qt::Key_Return);
    });
    ASSERT_TRUE(dlg_.open(nullptr));
    // Three steps ran: the dialog and both message boxes.
    EXPECT_EQ(driver_.stepsRun(), 3);
    EXPECT_EQ(dlg_.fileName, inFolder("face.jpg"));
}

// No message box step is queued, so the test expects the existing file to be taken without any
// question.
TEST_F(CommonDlgTest, WithoutOverwritePromptAnExistingFileIsTakenAtOnce) {
    dlg_.dialogType = toolkit::FileDialogKind::Save;
    dlg_.overwritePrompt = false;
    dlg_.initialDirectory = folder_;
    driver_.whenShown<QFileDialog>(
        [](QFileDialog* dialog) { FileDialogDriver::typeAndConfirm(dialog, "old.bmp"); });
    ASSERT_TRUE(dlg_.open(nullptr));
    EXPECT_EQ(dlg_.fileName, inFolder("old.bmp"));
}

// A name the dialog cannot take is refused with a message that names it; the dialog stays
// open for another name, and a cancel then leaves no file chosen.
TEST_F(CommonDlgTest, ANameThatCannotBeTakenIsRefusedWithAMessage) {
    // name is only for the trace; typed must appear in the refusal message.
    struct Case {
        const char* name;
        toolkit::FileDialogKind kind;
        QString typed;
    };
    const Case cases[] = {
        {"a missing file to open", toolkit::FileDialogKind::Open, QStringLiteral("missing.jpg")},
        {"a save into a missing folder", toolkit::FileDialogKind::Save,
         QStringLiteral("nowhere/card.bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A driver and a component per case, so the step count starts at zero and no earlier
        // choice carries over.
        FileDialogDriver driver;
        toolkit::CommonDlg dlg;
        dlg.dialogType = c.kind;
        dlg.initialDirectory = folder_;
        bool stayed = false;
        QString message;
        driver.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            // Queued inside the dialog's step, before typeAndConfirm opens the refusal box.
            driver.whenShown<QMessageBox>([&message](QMessageBox* box) {
                message = box->text();
                FileDialogDriver::press(box, QMessageBox::Ok);
            });
            FileDialogDriver::typeAndConfirm(dialog, c.typed);
            // Read after the box was answered; the dialog should still be showing so another name
            // can be given.
            stayed = dialog->isVisible();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        EXPECT_FALSE(dlg.open(nullptr));
        EXPECT_EQ(driver.stepsRun(), 2);  // the dialog said so
        EXPECT_TRUE(message.contains(c.typed)) << message.toStdString();
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(dlg.fileName.isEmpty());
    }
}

// The name is built so that the full path is 265 characters. A folder of 20 characters gives 240
// n's plus ".bmp" (244 characters), and 20 + 1 + 244 = 265.
TEST_F(CommonDlgTest, PathLongerThan259CharactersFails) {
    dlg_.dialogType = toolkit::FileDialogKind::Save;
    dlg_.initialDirectory = folder_;
    dlg_.fileName = QStringLiteral("kept.bmp");
    const QString longName = QString(260 - folder_.size(), u'n') + QStringLiteral(".bmp");
    driver_.whenShown<QFileDialog>(
        [longName](QFileDialog* dialog) { FileDialogDriver::typeAndConfirm(dialog, longName); });
    // The step confirmed a name, yet the test expects open() to fail while keeping the earlier
    // fileName and working folder.
    EXPECT_FALSE(dlg_.open(nullptr));
    EXPECT_EQ(driver_.stepsRun(), 1);
    EXPECT_EQ(dlg_.fileName, QStringLiteral("kept.bmp"));
    EXPECT_EQ(QDir::currentPath(), startDirectory_);
}

TEST_F(CommonDlgTest, ShowsTheFilterPairs) {
    struct Case {
        QString filter;
        int initialIndex;
        QStringList descriptions;
        int selected;
        QStringList masks;
    };
    // Case two has trailing spaces and a newline after its last mask and starts at index 1. In
    // case three, index 5 has no pair, so the first pair is used. The expected masks are those of
    // the selected pair only.
    const Case cases[] = {
        {avatarFilter,
         0,
         {QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)")},
         0,
         {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.gif")}},
        {QStringLiteral("Text|*.txt|Pictures|*.bmp;*.jpg  \n"),
         1,
         {QStringLiteral("Text"), QStringLiteral("Pictures")},
         1,
         {QStringLiteral("*.bmp"), QStringLiteral("*.jpg")}},
        {QStringLiteral("Text|*.txt|Pictures|*.bmp"),
         5,  // out of range: the first
         {QStringLiteral("Text"), QStringLiteral("Pictures")},
         0,
         {QStringLiteral("*.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        toolkit::CommonDlg dlg;
        dlg.filter = c.filter;
        dlg.initialFilterIndex = c.initialIndex;
        dlg.title = QStringLiteral("选择个性头像");
        QStringList shown;
        int selected = -1;
        QStringList masks;
        QString title;
        // Reads the type list, its selection, the masks the file system model applies and the
        // caption, then rejects the dialog.
        driver_.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            QComboBox* types = FileDialogDriver::typeBox(dialog);
            // With no type box, nothing is collected and the comparisons fail instead of
            // dereferencing null.
            for (int i = 0; types != nullptr && i < types->count(); ++i) {
                shown << types->itemText(i);
            }
            selected = types != nullptr ? types->currentIndex() : -1;
            if (auto* model = dialog->findChild<QFileSystemModel*>()) {
                masks = model->nameFilters();
            }
            title = dialog->windowTitle();
            dialog->reject();
        });
        EXPECT_FALSE(dlg.open(nullptr));
        EXPECT_EQ(shown, c.descriptions);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(masks, c.masks);
        EXPECT_EQ(title, QStringLiteral("选择个性头像"));
    }
}

TEST_F(CommonDlgTest, SaveDialogAddsTheExtensionOfTheChosenType) {
    struct Case {
        const char* name;
        std::vector<int> picked;  // the types the user selects, in order
        const char* typed;
        const char* confirmed;
        int chosenType;
    };
    // PNG chosen before a bare name gives card.png, and choosing it then going back gives
    // card.bmp. A typed .bmp is kept even with PNG chosen, while chosenFilterIndex still reports
    // 1.
    const Case cases[] = {
        {"first type kept", {}, "card", "card.bmp", 0},
        {"second type", {1}, "card", "card.png", 1},
        {"second type, then back", {1, 0}, "card", "card.bmp", 0},
        {"typed extension stays", {1}, "card.bmp", "card.bmp", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::CommonDlg dlg;
        dlg.dialogType = toolkit::FileDialogKind::Save;
        dlg.filter = QStringLiteral("图片文件(*.bmp)|*.bmp|PNG 图片(*.png)|*.png");
        dlg.defaultExtension = QStringLiteral("bmp");
        dlg.initialDirectory = folder_;
        // Starts at -1, so the test can see that open() set it, including to 0.
        dlg.chosenFilterIndex = -1;
        const QString typed = QString::fromUtf8(c.typed);
        driver_.whenShown<QFileDialog>([&](QFileDialog* dialog) {
            // The dialog must be active, with its folder listed, before the type list is given
            // keys; typeAndConfirm's own wait would come too late for pickType.
            FileDialogDriver::waitUntilReady(dialog);
            for (int type : c.picked) {
                FileDialogDriver::pickType(dialog, type);
            }
            FileDialogDriver::typeAndConfirm(dialog, typed);
        });
        ASSERT_TRUE(dlg.open(nullptr));
        EXPECT_EQ(dlg.fileName, inFolder(c.confirmed));
        EXPECT_EQ(dlg.chosenFilterIndex, c.chosenType);
        EXPECT_EQ(dlg.defaultExtension, QStringLiteral("bmp"));  // the setting itself stays
    }
}

// HOME pointed at a folder of the test's own for a scope.
class HomeFolder {
  public:
    // Clears XDG_CONFIG_HOME so that configuration locations follow the new HOME.
    explicit HomeFolder(const QString& home)
        : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~HomeFolder() {
        qputenv("HOME", oldHome_);
        // A saved value that was set but empty comes back unset.
        if (oldConfig_.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        }
    }

  private:
    QByteArray oldHome_;
    QByteArray oldConfig_;
};

// With neither initialDirectory nor fileName set, the test expects the start folder to be the
// working folder when it is writable, else the home's Pictures folder, else the home itself. Both
// the save and the open dialog are checked in each case.
TEST_F(CommonDlgTest, WithoutAFolderOfItsOwnStartsWhereTheUserCanWrite) {
    struct Case {
        const char* name;
        bool workingFolderWritable;
        bool picturesFolderExists;
        const char* expected;  // in the test folder
    };
    const Case cases[] = {
        {"writable working folder", true, true, "work"},
        {"read-only working folder", false, true, "home/Pictures"},
        {"read-only working folder, no Pictures", false, false, "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir place;
        ASSERT_TRUE(place.isValid());
        const QString root = QDir(place.path()).canonicalPath();
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("work")));
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("home")));
        if (c.picturesFolderExists) {
            ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("home/Pictures")));
        }
        HomeFolder home(root + QStringLiteral("/home"));
        // Built in every case, with make() called only where needed. It is declared after
        // HomeFolder, so it is undone first.
        testsupport::ReadOnlyFolder readOnly(root + QStringLiteral("/work"));
        if (!c.workingFolderWritable) {
            // GTEST_SKIP returns from the whole test, so the remaining cases do not run either.
            if (!readOnly.make()) {
                GTEST_SKIP() << "no way to make a read-only folder here";
            }
        }
        // Entered after being locked: changing into a folder needs only its execute bit, which
        // 0555 keeps.
        ASSERT_TRUE(QDir::setCurrent(root + QStringLiteral("/work")));
        // The card's save dialog, then the avatar's open dialog.
        for (const auto kind : {toolkit::FileDialogKind::Save, toolkit::FileDialogKind::Open}) {
            toolkit::CommonDlg dlg;
            dlg.dialogType = kind;
            QString shown;
            driver_.whenShown<QFileDialog>([&shown](QFileDialog* dialog) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            });
            EXPECT_FALSE(dlg.open(nullptr));
            EXPECT_EQ(shown, root + u'/' + QString::fromUtf8(c.expected))
                << "dialog type " << static_cast<int>(kind);
        }
        // Leaves the work folder before this iteration's ReadOnlyFolder is undone and its
        // temporary folder removed.
        QDir::setCurrent(startDirectory_);
    }
}

}  // namespace
