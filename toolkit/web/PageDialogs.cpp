#include "toolkit/web/PageDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace toolkit {

namespace {

// Holds back a close of `window` while a page's dialog is up: the page is in the middle of a
// call that its own deletion would pull the ground from under.
class CloseWatch : public QObject {
  public:
    CloseWatch(QWidget* window, QDialog& dialog) : window_(window), dialog_(dialog) {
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
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Close) {
            closeWanted_ = true;
            event->ignore();
            dialog_.reject();
            return true;
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QDialog& dialog_;
    bool closeWanted_ = false;
};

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
    if (offersStop()) {
        stop = new QCheckBox(QStringLiteral("阻止此页面创建更多对话框"), &dialog);
        stop->setObjectName(QStringLiteral("stopPageDialogs"));
        layout->addWidget(stop);
    }
    layout->addWidget(okCancel(dialog, kind != Kind::Alert, QStringLiteral("确定")));

    const bool accepted = run(dialog) == QDialog::Accepted;
    if (stop && stop->isChecked()) {
        stopped_ = true;
    }
    if (accepted && input && text) {
        *text = input->text();
    }
    return accepted && !closing_;
}

bool PageDialogs::logIn(const QUrl& site, const QString& realm, QString& user, QString& password) {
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
    const bool sameRun = lastEnd_.isValid() && lastEnd_.elapsed() <= runGapMs;
    run_ = sameRun ? run_ + 1 : 1;
    return run_ >= dialogsBeforeStopOffer;
}

int PageDialogs::run(QDialog& dialog) {
    QWidget* window = pane_ ? pane_->window() : nullptr;
    int result = QDialog::Rejected;
    {
        const CloseWatch watch(window, dialog);
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        // Not modal: the page waits for the answer, the rest of the window does not.
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        loop.exec(QEventLoop::DialogExec);
        result = dialog.result();
        if (watch.closeWanted()) {
            closing_ = true;
        }
    }
    lastEnd_.start();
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
    return result;
}

}  // namespace toolkit
