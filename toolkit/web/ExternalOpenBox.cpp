#include "toolkit/web/ExternalOpenBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "toolkit/DesktopOpen.h"

namespace toolkit {

namespace {

// Long enough for any address a person reads; a page could otherwise fill the screen.
constexpr int longestShownAddress = 300;

bool isWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The address as it will be handed over, percent-encoded: what a page cannot dress up with
// look-alike or right-to-left characters.
QString shownAddress(const QUrl& address) {
    QString text = QString::fromLatin1(address.toEncoded());
    if (text.size() > longestShownAddress) {
        text = text.left(longestShownAddress) + QStringLiteral("…");
    }
    return text;
}

}  // namespace

QString externalOpenQuestion(const QUrl& address) {
    if (isWebAddress(address)) {
        return QStringLiteral("此网页要在默认浏览器中打开以下地址：\n\n%1\n\n要打开吗？")
            .arg(shownAddress(address));
    }
    return QStringLiteral("此网页要用系统中的其他程序打开以下“%1:”地址：\n\n%2\n\n要打开吗？")
        .arg(address.scheme().toLower(), shownAddress(address));
}

void ExternalOpenBox::ask(const QUrl& address) {
    if (box_ || !owner_) {
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question,
        isWebAddress(address) ? QStringLiteral("在浏览器中打开") : QStringLiteral("打开外部程序"),
        externalOpenQuestion(address), QMessageBox::NoButton, owner_->window());
    box->setObjectName(QStringLiteral("externalOpenBox"));
    box->setTextFormat(Qt::PlainText);
    QPushButton* open = box->addButton(QStringLiteral("打开"), QMessageBox::YesRole);
    open->setObjectName(QStringLiteral("openButton"));
    QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::NoRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // A key pressed by habit must not hand the address over.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The window stays usable (and closable) while the question is up.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, open, address] {
        if (box->clickedButton() == open) {
            openInBrowser(QString::fromLatin1(address.toEncoded()));
        }
    });
    box_ = box;
    box->show();
}

}  // namespace toolkit
