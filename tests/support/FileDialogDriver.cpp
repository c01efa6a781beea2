#include "tests/support/FileDialogDriver.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>

namespace testsupport {

namespace {

// A user types once the dialog is active, into its name box with the focus (the dialog keeps
// what is typed only while the name box has it). The name the dialog starts with gets
// selected in the list once the dialog has listed its folder, which it reads in a thread of
// its own, and a selection counts before a typed name: where that file is listed, a user sees
// it selected before typing.
void readyToType(QFileDialog* dialog, QLineEdit* edit) {
    ASSERT_NE(edit, nullptr) << "the file dialog has no name box";
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 5000)) << "the file dialog is not active";
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000));
    const QString initial = edit->text();
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (initial.isEmpty() || model == nullptr || list == nullptr ||
        list->selectionModel() == nullptr || !QFileInfo(dialog->directory(), initial).isFile()) {
        return;
    }
    const QStringList masks = model->nameFilters();
    if (masks.isEmpty() || QDir::match(masks, initial)) {
        static_cast<void>(
            QTest::qWaitFor([list] { return list->selectionModel()->hasSelection(); }, 2000));
    }
}

}  // namespace

FileDialogDriver::FileDialogDriver() = default;
FileDialogDriver::~FileDialogDriver() = default;

void FileDialogDriver::whenModalShown(std::function<bool(QWidget*)> step) {
    watchers_.push_back(std::make_unique<ModalWatcher>(visibleModal, [this, step](QWidget* modal) {
        const QPointer<QWidget> guard(modal);
        if (!step(modal)) {
            return false;
        }
        ++stepsRun_;
        if (::testing::Test::HasFatalFailure() && guard && guard->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
                dialog->reject();
            }
        }
        return true;
    }));
}

void FileDialogDriver::waitUntilReady(QFileDialog* dialog) {
    readyToType(dialog, nameBox(dialog));
}

void FileDialogDriver::typeAndConfirm(QFileDialog* dialog, const QString& name) {
    QLineEdit* edit = nameBox(dialog);
    ASSERT_NE(edit, nullptr) << "the file dialog has no name box";
    readyToType(dialog, edit);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    // Through an input method, as any text (Chinese included) would arrive: all at once, in
    // place of what the box held. (Emptied first, the box would name the folder itself, which
    // the dialog then selects beside the typed file.)
    edit->selectAll();
    QInputMethodEvent event;
    event.setCommitString(name);
    QApplication::sendEvent(edit, &event);
    if (edit->completer() != nullptr && edit->completer()->popup() != nullptr) {
        edit->completer()->popup()->hide();
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

void FileDialogDriver::pickType(QFileDialog* dialog, int index) {
    QComboBox* types = typeBox(dialog);
    ASSERT_NE(types, nullptr) << "the file dialog has no list of types";
    types->setFocus();
    while (types->currentIndex() != index) {
        const int before = types->currentIndex();
        QTest::keyClick(types, before < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(types->currentIndex(), before) << "type " << index << " cannot be picked";
    }
}

void FileDialogDriver::press(QMessageBox* box, QMessageBox::StandardButton which) {
    QAbstractButton* button = box->button(which);
    ASSERT_NE(button, nullptr) << "the message box has no such button";
    button->click();
}

QLineEdit* FileDialogDriver::nameBox(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QComboBox* FileDialogDriver::typeBox(QFileDialog* dialog) {
    return dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

}  // namespace testsupport
