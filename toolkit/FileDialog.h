// The open-file and save-file dialogs: Qt's own (non-native) file dialog, so that it looks and
// behaves the same on every desktop and tests can drive it as an ordinary top-level window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace toolkit {

enum class FileDialogKind { Open, Save };

// One entry of the dialog's type list: a description and one or more masks joined by ";".
struct FileFilter {
    QString description;
    QString pattern;

    bool operator==(const FileFilter&) const = default;
};

// The longest path the component's dialog can hand back (FileDialogOptions::longestPath).
inline constexpr int maxFileDialogPath = 259;

struct FileDialogOptions {
    FileDialogKind kind = FileDialogKind::Open;
    QString caption;  // empty: Qt's own caption for the kind
    QList<FileFilter> filters;
    int selectedFilter = 0;  // 0-based; out of range selects the first
    QString initialName;     // a full path or a bare name; only its first 259 characters count
    QString initialFolder;   // empty: the current directory, or where the user can write
    // Without its dot, added to a typed name that has no extension. Once the user picks another
    // type, that type's extension is added instead, as the system dialogs of Windows do.
    QString defaultExtension;
    bool createPrompt = false;
    bool fileMustExist = true;
    bool overwritePrompt = true;
    bool pathMustExist = true;
    // Open only: the user may pick several existing files at once (FileDialogChoice::paths).
    bool severalFiles = false;
    // A longer choice counts as a failed dialog: the component's dialog hands back no more than
    // its fixed buffer holds, a page's upload field takes any path of the system.
    int longestPath = maxFileDialogPath;
};

// What the user confirmed: the file's full path and the 0-based type that was selected (0 when
// the dialog had no types). With several files, `path` is the first of `paths`.
struct FileDialogChoice {
    QString path;
    int filterIndex = 0;
    QStringList paths;
};

// The objectName of every file dialog, for tests that look for it among the top-level widgets.
inline constexpr char fileDialogObjectName[] = "fileDialog";

// Shows the dialog modal over parent (which may be null) and waits until it closes. Yields the
// confirmed choice, or nothing when the user cancels or the path is too long.
std::optional<FileDialogChoice> showFileDialog(QWidget* parent, const FileDialogOptions& options);

// Where a dialog without an initial folder starts: the current directory when the user may
// write there, else the user's Pictures folder when it exists, else the home folder. (Started
// from a program folder that belongs to the system, a save would otherwise first be refused.)
QString defaultStartingFolder();

}  // namespace toolkit
