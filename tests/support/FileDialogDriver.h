// Driving modal file dialogs and their message boxes as a user would, from timers that fire
// inside the dialog's own event loop.
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/ModalWatcher.h"

namespace testsupport {

class FileDialogDriver {
  public:
    FileDialogDriver();
    ~FileDialogDriver();

    // Runs `step` on the next visible modal widget of kind W (a QFileDialog, a QMessageBox).
    // Steps for boxes that a step opens must be queued before that step opens them. A step that
    // stops on a failed assertion leaves no dialog waiting.
    template <typename W>
    void whenShown(std::function<void(W*)> step) {
        whenModalShown([step](QWidget* modal) {
            W* widget = qobject_cast<W*>(modal);
            if (widget != nullptr) {
                step(widget);
            }
            return widget != nullptr;
        });
    }
    // How many queued steps have run.
    int stepsRun() const { return stepsRun_; }

    // Waits until the dialog is active with the focus in its name box, and the file it names
    // at first selected where the dialog lists it: as a user sees it before typing.
    static void waitUntilReady(QFileDialog* dialog);
    // Types `name` into the dialog's name box and presses Return, once the dialog is ready.
    static void typeAndConfirm(QFileDialog* dialog, const QString& name);
    // Picks file type `index` with the keyboard in the closed list, as a user does: Qt's dialog
    // reacts to the user's choice only, not to a change of the list by the program.
    static void pickType(QFileDialog* dialog, int index);
    static void press(QMessageBox* box, QMessageBox::StandardButton which);
    static QLineEdit* nameBox(QFileDialog* dialog);
    static QComboBox* typeBox(QFileDialog* dialog);

  private:
    // `step` says whether the modal widget was the one it waits for.
    void whenModalShown(std::function<bool(QWidget*)> step);

    std::vector<std::unique_ptr<ModalWatcher>> watchers_;
    int stepsRun_ = 0;
};

}  // namespace testsupport
