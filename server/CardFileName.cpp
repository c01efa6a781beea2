/*
 * Turns a nickname into the name a card is downloaded under, and into the Content-Disposition
 * header that carries that name. cardFileName trims the nickname, replaces reserved characters,
 * drops leading dots, then keeps whole graphemes within a byte budget. cardDisposition calls it
 * and pairs an ASCII name with the percent-encoded UTF-8 one.
 */
#include "server/CardFileName.h"

#include <QString>
#include <QTextBoundaryFinder>

#include "server/request/CardQuery.h"

namespace server {

namespace {

// JavaScript's String.prototype.trim: white space and the byte order mark.
bool isTrimmed(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

// Scans inward from both ends, so inner spaces stay: " a b " gives "a b", and an all-space text
// gives an empty string.
QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start])) {
        ++start;
    }
    while (end > start && isTrimmed(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

std::string extensionOf(CardFormat format) {
    return format == CardFormat::Png ? ".png" : ".bmp";
}

bool isPlainAscii(std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || byte == '%') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string cardFileName(std::string_view nickname, CardFormat format) {
    QString name =
        trimmed(QString::fromUtf8(nickname.data(), static_cast<qsizetype>(nickname.size())));
    for (QChar& c : name) {
        if (QStringView(u"\\/:*?\"<>|").contains(c)) {
            c = u'_';
        }
    }
    // Counted after the replacements, so "..a" gives "a", and a name of dots only becomes empty
    // and later falls back.
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == u'.') {
        ++dots;
    }
    name.remove(0, dots);

    const std::string extension = extensionOf(format);
    // With 255 less 11 bytes of ".crdownload" that is 244, so ".png" leaves 240 bytes for the
    // name.
    const std::size_t room = maxCardFileNameBytes - extension.size();
    std::string kept;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    // toNextBoundary gives -1 past the end, which stops the loop. Each step adds one whole
    // grapheme's UTF-8 bytes, so the cut never splits a cluster and drops everything after the
    // first one that does not fit.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const std::string character = name.mid(start, end - start).toStdString();
        if (kept.size() + character.size() > room) {
            break;
        }
        kept += character;
        start = end;
    }
    // The cut can leave a trailing space, as when the last grapheme kept was a space, so trimming
    // runs again.
    kept = trimmed(QString::fromStdString(kept)).toStdString();
    return (kept.empty() ? std::string("名片") : kept) + extension;
}

std::string cardDisposition(std::string_view nickname, CardFormat format) {
    const std::string name = cardFileName(nickname, format);
    const std::string plain = isPlainAscii(name) ? name : "card" + extensionOf(format);
    // The quoted name holds neither '"' nor '\': cardFileName made them '_'.
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + percentEncode(name);
}

}  // namespace server
