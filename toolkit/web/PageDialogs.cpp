/*
 * Builds the page's alert, confirm and prompt boxes and the log-in box as dialogs on the stack and
 * hands each to run, which waits in a loop of its own inside holdingClose; chooseFiles puts the
 * program's file dialog inside holdingClose directly. For the wait, holdingClose sets a CloseWatch
 * on the pane's window, so a close request is swallowed, dismisses the dialog and sets closing_;
 * the close is then sent again, queued. Once closing_ is set, each public call answers at once,
 * and newPage never clears it.
 */
#include "toolkit/web/PageDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <limits>
#include <optional>

#include "toolkit/FileDialog.h"
#include "toolkit/web/UploadTypes.h"

namespace toolkit {

namespace {

// Holds back a close of `window` while a page's dialog is up: the page is in the middle of a
// call that its own deletion would pull the ground from under.
class CloseWatch : public QObject {
  public:
    // `dismiss` takes the dialog down when a close comes.
    CloseWatch(QWidget* window, std::function<void()> dismiss)
        : window_(window), dismiss_(std::move(dismiss)) {
        // With no window (no pane given, or the pane gone) nothing is watched and closeWanted
        // stays false.
        if (window_) {
            window_->installEventFilter(this);
        }
    }
    ~CloseWatch() override {
        if (window_) {
            window_->removeEventFilter(this);
        }
    }
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;

    bool closeWanted() const { return closeWanted_; }

  protected:
    // Swallowing the close keeps the window and the page alive while the page waits; dismiss
    // rejects the dialog, which ends the wait, and holdingClose then sends the close again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Close) {
            closeWanted_ = true;
            event->ignore();
            dismiss_();
            return true;
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    const std::function<void()> dismiss_;
    bool closeWanted_ = false;
};

// A page with no host, such as a local file, gets the generic title; a page from example.org gets
// "example.org 显示".
QString dialogTitle(const QUrl& origin) {
    const QString host = origin.host();
    return host.isEmpty() ? QStringLiteral("此网页显示") : host + QStringLiteral(" 显示");
}

QDialogButtonBox* okCancel(QDialog& dialog, bool withCancel, const QString& okText) {
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    if (withCancel) {
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("cancelButton"));
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

bool PageDialogs::show(Kind kind, const QUrl& origin, const QString& message, QString* text) {
    if (stopped()) {
        return false;
    }
    QDialog dialog(pane_ ? pane_->window() : nullptr);
    dialog.setObjectName(QStringLiteral("pageDialog"));
    dialog.setWindowTitle(dialogTitle(origin));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("pageDialogText"));
    // The page's message is shown as given, never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    QLineEdit* input = nullptr;
    if (kind == Kind::Prompt) {
        input = new QLineEdit(text ? *text : QString(), &dialog);
        input->setObjectName(QStringLiteral("pageDialogInput"));
        layout->addWidget(input);
    }
    QCheckBox* stop = nullptr;
    // Called for every dialog that gets this far, so the run's count includes this one.
    if (offersStop()) {
        stop = new QCheckBox(QStringLiteral("阻止此页面创建更多对话框"), &dialog);
        stop->setObjectName(QStringLiteral("stopPageDialogs"));
        layout->addWidget(stop);
    }
    layout->addWidget(okCancel(dialog, kind != Kind::Alert, QStringLiteral("确定")));

    const bool accepted = run(dialog) == QDialog::Accepted;
    // The checkbox counts even when the dialog was cancelled or dismissed by a close.
    if (stop && stop->isChecked()) {
        stopped_ = true;
    }
    // On cancel the prompt's proposed text is left as it came in.
    if (accepted && input && text) {
        *text = input->text();
    }
    // A close during the wait answers as a cancel.
    return accepted && !closing_;
}

bool PageDialogs::logIn(const QUrl& site, const QString& realm, QString& user, QString& password) {
    // Only closing_ is checked: a page whose dialogs the user stopped can still ask for a log-in.
    if (closing_) {
        return false;
    }
    QDialog dialog(pane_ ? pane_->window() : nullptr);
    dialog.setObjectName(QStringLiteral("loginBox"));
    dialog.setWindowTitle(QStringLiteral("需要登录"));
    auto* layout = new QVBoxLayout(&dialog);
    QString about = QStringLiteral("%1 要求输入用户名和密码。").arg(site.host());
    if (!realm.isEmpty()) {
        about += QStringLiteral("\n该网站说：“%1”").arg(realm);
    }
    auto* label = new QLabel(about, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    auto* userBox = new QLineEdit(user, &dialog);
    userBox->setObjectName(QStringLiteral("loginUser"));
    auto* passwordBox = new QLineEdit(&dialog);
    passwordBox->setObjectName(QStringLiteral("loginPassword"));
    passwordBox->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), userBox);
    form->addRow(QStringLiteral("密码："), passwordBox);
    layout->addLayout(form);
    layout->addWidget(okCancel(dialog, true, QStringLiteral("登录")));

    // On false, user and password are left as they came in; the password box starts empty, the
    // user box with the given name.
    if (run(dialog) != QDialog::Accepted || closing_) {
        return false;
    }
    user = userBox->text();
    password = passwordBox->text();
    return true;
}

void PageDialogs::newPage() {
    run_ = 0;
    stopped_ = false;
}

bool PageDialogs::offersStop() {
    // Example: the first dialog finds lastEnd_ invalid and makes run_ 1; a second opening within
    // 2000 ms of the first's end makes 2, a third 3, which reaches dialogsBeforeStopOffer and
    // shows the checkbox. A longer gap starts again at 1. The log-in box restarts lastEnd_ through
    // run but is not counted.
    const bool sameRun = lastEnd_.isValid() && lastEnd_.elapsed() <= runGapMs;
    run_ = sameRun ? run_ + 1 : 1;
    return run_ >= dialogsBeforeStopOffer;
}

QStringList PageDialogs::chooseFiles(bool severalFiles, const QStringList& acceptedTypes) {
    if (closing_) {
        return {};
    }
    FileDialogOptions options;
    options.kind = FileDialogKind::Open;
    options.severalFiles = severalFiles;
    options.filters = uploadFilters(acceptedTypes);
    // The dialog shows the user's own home for the process's, which is the program's private
    // one, and so lists what the user has made since the program started.
    options.initialFolder = QDir::homePath();
    options.longestPath = std::numeric_limits<int>::max();
    QWidget* window = pane_ ? pane_->window() : nullptr;
    std::optional<FileDialogChoice> choice;
    // The file dialog is not built here, so a close finds it among the top-level windows by its
    // objectName and rejects whichever is visible.
    holdingClose([&] { choice = showFileDialog(window, options); },
                 [] {
                     for (QWidget* widget : QApplication::topLevelWidgets()) {
                         auto* dialog = qobject_cast<QDialog*>(widget);
                         if (dialog && dialog->isVisible() &&
                             dialog->objectName() == QLatin1String(fileDialogObjectName)) {
                             dialog->reject();
                         }
                     }
                 });
    // No paths when no choice came back or a close arrived during the wait.
    return choice && !closing_ ? choice->paths : QStringList();
}

int PageDialogs::run(QDialog& dialog) {
    int result = QDialog::Rejected;
    holdingClose(
        [&] {
            // A loop of its own rather than exec: the caller still blocks for the answer while the
            // dialog stays non-modal.
            QEventLoop loop;
            QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
            // Not modal: the page waits for the answer, the rest of the window does not.
            dialog.setWindowModality(Qt::NonModal);
            dialog.show();
            loop.exec(QEventLoop::DialogExec);
            result = dialog.result();
        },
        [&dialog] { dialog.reject(); });
    // Restarted after every dialog, accepted or not, so offersStop measures the gap from the
    // previous dialog's end.
    lastEnd_.start();
    return result;
}

void PageDialogs::holdingClose(const std::function<void()>& ask,
                               const std::function<void()>& dismiss) {
    QWidget* window = pane_ ? pane_->window() : nullptr;
    {
        // The braces end the watch as soon as ask returns, so the close sent again below, and any
        // later one, reaches the window.
        const CloseWatch watch(window, dismiss);
        ask();
        if (watch.closeWanted()) {
            closing_ = true;
        }
    }
    if (closing_ && window) {
        // Once the page has its answer and the browser has left this call.
        QMetaObject::invokeMethod(
            window,
            [window = QPointer<QWidget>(window)] {
                if (window) {
                    window->close();
                }
            },
            Qt::QueuedConnection);
    }
}

}  // namespace toolkit
