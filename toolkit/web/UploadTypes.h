// The types a page's upload field accepts (its accept attribute) as the file dialog's types.
#pragma once

#include <QList>
#include <QStringList>

#include "toolkit/FileDialog.h"

namespace toolkit {

// The dialog's types for a field that accepts `accepted`: file name extensions (".png"), media
// types ("image/png") and media type families ("image/*"), as the browser hands them over.
// The files of those types first, then all files, since the attribute is only a hint to the
// browser; no types at all when nothing known is named (every file is shown then).
QList<FileFilter> uploadFilters(const QStringList& accepted);

}  // namespace toolkit
