/*
 * Turns each entry of a page's accept attribute into file name masks through one MIME database,
 * drops duplicates, and offers them as two filters: the page's types, then all files.
 */
#include "toolkit/web/UploadTypes.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace toolkit {

namespace {

// The name masks of one entry of the accept attribute.
QStringList masksFor(const QString& entry, const QMimeDatabase& types) {
    const QString accepted = entry.trimmed().toLower();
    // ".png" becomes "*.png"; a lone "." goes on to the type lookup.
    if (accepted.startsWith(u'.') && accepted.size() > 1) {
        return {u'*' + accepted};
    }
    if (accepted.endsWith(QStringLiteral("/*"))) {
        const QString family = accepted.chopped(1);
        QStringList masks;
        for (const QMimeType& type : types.allMimeTypes()) {
            if (type.name().startsWith(family)) {
                masks << type.globPatterns();
            }
        }
        return masks;
    }
    // An unknown name gives a type with no masks, so it adds nothing.
    return types.mimeTypeForName(accepted).globPatterns();
}

}  // namespace

QList<FileFilter> uploadFilters(const QStringList& accepted) {
    const QMimeDatabase types;
    QStringList masks;
    for (const QString& entry : accepted) {
        masks << masksFor(entry, types);
    }
    masks.removeDuplicates();
    if (masks.isEmpty()) {
        return {};
    }
    return {{QStringLiteral("网页接受的文件"), masks.join(u';')},
            {QStringLiteral("所有文件"), QStringLiteral("*")}};
}

}  // namespace toolkit
