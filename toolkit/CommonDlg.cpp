/*
 * Turns the file dialog component's settings into options for showFileDialog and copies its result
 * back. parseFilterList splits the filter text into description and pattern pairs, dialogOptions
 * packs every setting, and open shows the dialog. Only a confirmed choice changes fileName and
 * chosenFilterIndex, and, unless keepCurrentDirectory is set, the process's current directory.
 */
#include "toolkit/CommonDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace toolkit {

namespace {

bool isTrailingSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Only trailing whitespace is removed; leading spaces stay part of the first description.
QString withoutTrailingSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isTrailingSpace(text.at(end - 1))) {
        --end;
    }
    return text.left(end);
}

}  // namespace

QList<FileFilter> parseFilterList(const QString& filter) {
    QString text = withoutTrailingSpace(filter);
    if (text.isEmpty()) {
        return {};
    }
    // The list is closed by an empty description, which a closing "||" always provides.
    if (!text.endsWith(QStringLiteral("||"))) {
        // For example, "A|*.a|B" becomes "A|*.a|B||" and splits into A, *.a, B, an empty part and
        // another empty part. That yields the pairs (A, *.a) and (B, empty pattern); the walk then
        // stops because no part is left after the last one.
        text += QStringLiteral("||");
    }
    const QStringList parts = text.split(u'|');
    QList<FileFilter> pairs;
    // An empty description ends the list even when more parts follow, so "A|*.a||C|*.c" gives only
    // (A, *.a).
    for (qsizetype i = 0; i + 1 < parts.size() && !parts.at(i).isEmpty(); i += 2) {
        pairs.append({parts.at(i), parts.at(i + 1)});
    }
    return pairs;
}

FileDialogOptions CommonDlg::dialogOptions() const {
    FileDialogOptions options;
    options.kind = dialogType;
    options.caption = title;
    options.filters = parseFilterList(filter);
    options.selectedFilter = initialFilterIndex;
    options.initialName = fileName;
    options.initialFolder = initialDirectory;
    options.defaultExtension = defaultExtension;
    options.createPrompt = createPrompt;
    options.fileMustExist = fileMustExist;
    options.overwritePrompt = overwritePrompt;
    options.pathMustExist = pathMustExist;
    return options;
}

bool CommonDlg::open(QWidget* parent) {
    const std::optional<FileDialogChoice> chosen = showFileDialog(parent, dialogOptions());
    if (!chosen) {
        return false;
    }
    fileName = chosen->path;
    chosenFilterIndex = chosen->filterIndex;
    if (!keepCurrentDirectory) {
        // absolutePath of the chosen file is its folder, which becomes the process's current
        // directory.
        QDir::setCurrent(QFileInfo(fileName).absolutePath());
    }
    return true;
}

}  // namespace toolkit
