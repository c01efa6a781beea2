#include "ui/CardFileActions.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <string_view>

#include "card/WriteProblemText.h"
#include "pictures/BmpExport.h"
#include "pictures/PngExport.h"

namespace ui {

namespace {

// The save dialog's second type.
constexpr int pngType = 1;

bool savesAsPng(const toolkit::CommonDlg& dialog) {
    return dialog.chosenFilterIndex == pngType ||
           dialog.fileName.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

class AvatarDropTarget : public QObject {
  public:
    AvatarDropTarget(toolkit::EditBox& avatarBox, QObject* owner)
        : QObject(owner), avatarBox_(avatarBox) {}

  protected:
    // Also over an edit box, which would otherwise paste the file's address as text.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return QObject::eventFilter(watched, event);
        }
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> file = droppedFile(drop->mimeData());
        if (!file) {
            return false;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type == QEvent::Drop) {
            avatarBox_.setContent(*file);
        }
        return true;
    }

  private:
    toolkit::EditBox& avatarBox_;
};

}  // namespace

void chooseAvatar(toolkit::CommonDlg& dialog, toolkit::EditBox& avatarBox, QWidget* parent) {
    // The first pair is the classic one; the second lists every kind the card can draw.
    dialog.filter = QStringLiteral(
        "图片文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif|"
        "所有支持的图片(*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.ico;*.cur;*.pcx)|"
        "*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.ico;*.cur;*.pcx");
    dialog.dialogType = toolkit::FileDialogKind::Open;
    if (!dialog.open(parent)) {
        return;
    }
    avatarBox.setContent(dialog.fileName);
}

void saveCard(toolkit::CommonDlg& dialog, const toolkit::DrawPanel& preview, QWidget* parent) {
    dialog.filter = QStringLiteral("图片文件(*.bmp)|*.bmp|PNG 图片(*.png)|*.png");
    dialog.dialogType = toolkit::FileDialogKind::Save;
    dialog.defaultExtension = QStringLiteral("bmp");
    if (!dialog.open(parent)) {
        return;
    }
    // Taken after the dialog has closed; no redraw can run in between.
    const QByteArray bytes = savesAsPng(dialog) ? pictures::surfaceToPng(preview.buffer())
                                                : pictures::surfaceToBmp(preview.buffer());
    const files::WriteResult result =
        files::writeFileWithResult(QFile::encodeName(dialog.fileName).toStdString(),
                                   {std::string_view(bytes.constData(), bytes.size())});
    if (!result.written()) {
        showSaveFailure(parent, dialog.fileName, result);
    }
}

void showSaveFailure(QWidget* parent, const QString& fileName, const files::WriteResult& result) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("信息："),
                    QStringLiteral("名片没有保存。\n文件：%1\n原因：%2。")
                        .arg(QDir::toNativeSeparators(fileName), card::writeProblemText(result)),
                    QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(saveFailedBoxName));
    box.setWindowModality(Qt::ApplicationModal);
    // Enter, Esc and the close box all dismiss it as OK does.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

void copyCard(const toolkit::DrawPanel& preview) {
    QGuiApplication::clipboard()->setImage(preview.buffer());
}

void offerCardMenu(const toolkit::DrawPanel& preview) {
    QWidget* widget = preview.widget();
    // The drawing inside passes the right-click on to its frame, which asks for the menu.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        widget, &QWidget::customContextMenuRequested, widget, [&preview, widget](const QPoint& at) {
            auto* menu = new QMenu(widget);
            menu->setObjectName(QString::fromLatin1(cardMenuName));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(QStringLiteral("复制名片"), [&preview] { copyCard(preview); });
            menu->popup(widget->mapToGlobal(at));
        });
}

std::optional<QString> droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

void acceptAvatarDrops(std::initializer_list<QWidget*> areas, toolkit::EditBox& avatarBox) {
    if (areas.size() == 0) {
        return;
    }
    auto* target = new AvatarDropTarget(avatarBox, (*areas.begin())->window());
    for (QWidget* area : areas) {
        // Qt hands a drop to the innermost widget under the pointer that accepts drops, or to
        // its nearest ancestor that does: the area itself catches what its plain children do
        // not, and the filter on every child catches what edit boxes would take.
        area->setAcceptDrops(true);
        area->installEventFilter(target);
        for (QWidget* child : area->findChildren<QWidget*>()) {
            child->installEventFilter(target);
        }
    }
}

}  // namespace ui
