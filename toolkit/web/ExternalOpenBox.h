// The question a user answers before a page's address leaves the pane for another program.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace toolkit {

// The question's text: the address, and the kind of address (its scheme) when another program
// than the web browser would get it.
QString externalOpenQuestion(const QUrl& address);

// Asks, one question at a time, whether an address that a page wants opened may be handed to
// the desktop; only the answer 打开 hands it over. No answer is remembered.
class ExternalOpenBox {
  public:
    // The boxes stand over `owner`'s window and go with it.
    explicit ExternalOpenBox(QWidget* owner) : owner_(owner) {}

    // Shows the question for `address`, unless a question is up already (that one is
    // answered first; the new request is dropped). Returns at once.
    void ask(const QUrl& address);
    // The question on the screen, if any.
    QMessageBox* shown() const { return box_; }

  private:
    QPointer<QWidget> owner_;
    QPointer<QMessageBox> box_;
};

}  // namespace toolkit
