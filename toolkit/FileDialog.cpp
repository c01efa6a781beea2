#include "toolkit/FileDialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "toolkit/DesktopOpen.h"

namespace toolkit {

namespace {

// The home folder the user started the program with. The process's own HOME may name another:
// the program's private one, whose entries are links to the user's.
QString usersHome() {
    return QDir::cleanPath(desktopEnvironment().value(QStringLiteral("HOME")));
}

// `path` with the process's home replaced by the user's: the same file through the links, or
// the one the user meant by "~/" when it is new. Other paths stay as they are.
QString inUsersHome(const QString& path) {
    const QString processHome = QDir::homePath();
    const QString userHome = usersHome();
    if (userHome.isEmpty() || userHome == processHome) {
        return path;
    }
    if (path == processHome) {
        return userHome;
    }
    if (path.startsWith(processHome + u'/')) {
        return userHome + path.mid(processHome.size());
    }
    return path;
}

// QFileDialog in AnyFile mode accepts a name in a folder that does not exist, and it has no
// question before a new file is named; both checks come in here, before its own.
class CheckingFileDialog : public QFileDialog {
  public:
    CheckingFileDialog(QWidget* parent, bool pathMustExist, bool createPrompt)
        : QFileDialog(parent), pathMustExist_(pathMustExist), createPrompt_(createPrompt) {}

    void accept() override {
        QStringList files = selectedFiles();
        if (files.isEmpty()) {
            return;
        }
        // Qt reads a typed "~" as the process's home: the name box names the user's file
        // instead, so that Qt's own checks (the overwrite question) look at that one. (A box
        // that names several files names them in quotes, each in the folder shown.)
        const QString usersFile = inUsersHome(files.first());
        auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (usersFile != files.first() && nameBox && files.size() == 1) {
            nameBox->setText(usersFile);
            files = selectedFiles();
        }
        if (!files.isEmpty() && !refuses(QFileInfo(files.first()))) {
            QFileDialog::accept();
        }
    }

  private:
    bool refuses(const QFileInfo& chosen) {
        if (chosen.isDir()) {
            return false;  // QFileDialog opens the folder instead of accepting it
        }
        if (pathMustExist_ && !chosen.dir().exists()) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("%1\nPath not found.\nPlease verify the correct path was given.")
                    .arg(chosen.filePath()));
            return true;
        }
        if (createPrompt_ && !chosen.exists()) {
            const auto answer =
                QMessageBox::question(this, windowTitle(),
                                      tr("%1\nThis file does not exist.\nDo you want to create it?")
                                          .arg(chosen.fileName()),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            return answer != QMessageBox::Yes;
        }
        return false;
    }

    const bool pathMustExist_;
    const bool createPrompt_;
};

// Qt reads the masks of a type from the last parentheses of its text, separated by spaces, and
// with HideNameFilterDetails shows only what comes before them: so the description is shown
// exactly as given, parentheses of its own included.
QString qtNameFilter(const FileFilter& filter) {
    QStringList masks = filter.pattern.split(u';', Qt::SkipEmptyParts);
    for (QString& mask : masks) {
        mask = mask.trimmed();
        if (mask == u"*.*") {
            mask = QStringLiteral("*");  // all files, also those without a dot in their name
        }
    }
    return filter.description + QStringLiteral(" (") + masks.join(u' ') + u')';
}

QFileDialog::FileMode fileModeFor(const FileDialogOptions& options) {
    if (options.kind == FileDialogKind::Open && options.severalFiles) {
        return QFileDialog::ExistingFiles;
    }
    // An open dialog that must not accept new names; the create question needs them let through.
    const bool existingOnly =
        options.kind == FileDialogKind::Open && options.fileMustExist && !options.createPrompt;
    return existingOnly ? QFileDialog::ExistingFile : QFileDialog::AnyFile;
}

QStringList qtNameFilters(const FileDialogOptions& options) {
    QStringList names;
    for (const FileFilter& filter : options.filters) {
        names << qtNameFilter(filter);
    }
    return names;
}

void setFilters(QFileDialog& dialog, const QStringList& names, int selected) {
    if (names.isEmpty()) {
        return;
    }
    dialog.setNameFilters(names);
    const bool inRange = selected >= 0 && selected < names.size();
    dialog.selectNameFilter(names.at(inRange ? selected : 0));
}

// Which type a text of the dialog's names: Qt gives the type's full filter or, with
// HideNameFilterDetails, the shown text, which is our description.
qsizetype typeIndexOf(const QString& text, const FileDialogOptions& options,
                      const QStringList& names) {
    const qsizetype exact = names.indexOf(text);
    if (exact >= 0) {
        return exact;
    }
    for (qsizetype i = 0; i < options.filters.size(); ++i) {
        if (options.filters.at(i).description == text) {
            return i;
        }
    }
    return -1;
}

// The extension a type stands for: that of its first mask, when it names one ("*.png"), else
// none ("*", "card*").
QString extensionOf(const FileFilter& filter) {
    const QString first = filter.pattern.section(u';', 0, 0).trimmed();
    if (!first.startsWith(QStringLiteral("*."))) {
        return {};
    }
    const QString extension = first.mid(2);
    const bool concrete = !extension.isEmpty() && !extension.contains(u'*') &&
                          !extension.contains(u'?') && !extension.contains(u'[');
    return concrete ? extension : QString();
}

// Qt's dialog keeps one default suffix whatever type is picked; the system dialogs of Windows
// add the extension of the picked type instead, so a name typed with the PNG type selected
// becomes a .png file.
void followTypeWithExtension(QFileDialog& dialog, const FileDialogOptions& options,
                             const QStringList& names) {
    if (options.defaultExtension.isEmpty()) {
        return;
    }
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, &options, names](const QString& name) {
            const qsizetype index = typeIndexOf(name, options, names);
            const QString extension =
                index >= 0 ? extensionOf(options.filters.at(index)) : QString();
            dialog.setDefaultSuffix(extension.isEmpty() ? options.defaultExtension : extension);
        });
}

void setStartingPlace(QFileDialog& dialog, const FileDialogOptions& options) {
    // Without a folder of our own, Qt would reopen the folder of an earlier run.
    dialog.setDirectory(options.initialFolder.isEmpty() ? defaultStartingFolder()
                                                        : inUsersHome(options.initialFolder));
    // A full path as initial name wins over the initial folder (selectFile opens its folder).
    const QString initialName = options.initialName.left(maxFileDialogPath);
    if (!initialName.isEmpty()) {
        dialog.selectFile(initialName);
    }
}

// Qt's dialog offers the process's home in its side bar and goes there for "~": it shows the
// user's home in both places instead.
void showUsersHome(QFileDialog& dialog) {
    dialog.setSidebarUrls(
        {QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(inUsersHome(QDir::homePath()))});
    auto* folders = dialog.findChild<QFileSystemModel*>();
    if (!folders) {
        return;
    }
    // After Qt has finished entering the folder: a change of folder in the middle of its own
    // would be undone.
    QObject::connect(
        folders, &QFileSystemModel::rootPathChanged, &dialog,
        [&dialog](const QString& folder) {
            const QString usersFolder = inUsersHome(folder);
            if (usersFolder != folder) {
                dialog.setDirectory(usersFolder);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

QString defaultStartingFolder() {
    // The effective user's rights, as the save itself will have them.
    if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0) {
        return QDir::currentPath();
    }
    const QString pictures =
        inUsersHome(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) {
        return pictures;
    }
    return inUsersHome(QDir::homePath());
}

std::optional<FileDialogChoice> showFileDialog(QWidget* parent, const FileDialogOptions& options) {
    CheckingFileDialog dialog(parent, options.pathMustExist, options.createPrompt);
    dialog.setObjectName(QString::fromLatin1(fileDialogObjectName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    dialog.setAcceptMode(options.kind == FileDialogKind::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    dialog.setFileMode(fileModeFor(options));
    dialog.setSizeGripEnabled(true);
    if (!options.caption.isEmpty()) {
        dialog.setWindowTitle(options.caption);
    }
    if (!options.defaultExtension.isEmpty()) {
        dialog.setDefaultSuffix(options.defaultExtension);
    }
    // The types before the name: choosing a type in a save dialog rewrites the extension of the
    // name already shown, and the initial name must stay as given.
    const QStringList names = qtNameFilters(options);
    setFilters(dialog, names, options.selectedFilter);
    followTypeWithExtension(dialog, options, names);
    setStartingPlace(dialog, options);
    showUsersHome(dialog);

    // Qt tests a typed relative name against the process's current directory in places (whether
    // it names a folder, before the default extension is added): keep that at the folder shown
    // while the dialog is open, and give the caller's back afterwards.
    const QString callersDirectory = QDir::currentPath();
    QDir::setCurrent(dialog.directory().absolutePath());
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [](const QString& folder) { QDir::setCurrent(folder); });

    QStringList chosen;
    QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog,
                     [&chosen](const QStringList& files) { chosen = files; });
    const int result = dialog.exec();
    const qsizetype selectedType = typeIndexOf(dialog.selectedNameFilter(), options, names);
    QDir::setCurrent(callersDirectory);
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
        return std::nullopt;
    }
    for (QString& path : chosen) {
        path = inUsersHome(QDir::cleanPath(path));
        if (path.size() > options.longestPath) {
            return std::nullopt;
        }
    }
    return FileDialogChoice{chosen.first(), static_cast<int>(qMax(qsizetype{0}, selectedType)),
                            chosen};
}

}  // namespace toolkit
