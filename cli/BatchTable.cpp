/*
 * Turns the bytes of a CSV batch table into one BatchRow for each non-blank record. It checks that
 * the whole input is UTF-8, drops a leading byte order mark, parses the CSV and maps the header's
 * names to the known columns. RowReader then fills each row's texts, template, avatar path and
 * output file. A problem confined to one row goes into that row's error; only encoding, CSV,
 * empty-file and header problems fail the table. Last, rows that would write the same file as an
 * earlier row are failed.
 */
#include "cli/BatchTable.h"

#include <QDir>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>

#include "cli/CsvTable.h"
#include "cli/TemplateNumbers.h"

namespace cli {

namespace {

enum Column { nickname, forum, title, qq, signature, templateNumber, avatar, output, columnCount };
// Text columns share their index with the card's text rows, so RowReader copies column text into
// texts[text].
static_assert(signature == card::rowCount - 1, "the text columns come first, in row order");

// A nickname's share of a default file name: enough to tell the cards apart, well within the
// 255 bytes a name may have with three bytes a character.
constexpr int maxNicknameInName = 48;

// Which column of the table each known column is, or -1.
using ColumnPlaces = std::array<int, columnCount>;

// The line of the first byte sequence that is not UTF-8, or 0 when all of it is.
int firstNonUtf8Line(const QByteArray& bytes) {
    // Each line is checked by a fresh stateless decoder, so the reported number is the 1-based
    // physical line: bytes "a\nb\xff" give 2.
    int line = 1;
    for (const QByteArray& text : bytes.split('\n')) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(text);  // converts only when assigned
        if (decoder.hasError()) {
            return line;
        }
        ++line;
    }
    return 0;
}

std::optional<ColumnPlaces> placesOf(const QStringList& header, QString& error) {
    // Every known column starts absent (-1). Names match after trimming and lowering, so " Title "
    // fills title.
    ColumnPlaces places;
    places.fill(-1);
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header[i].trimmed().toLower();
        if (name.isEmpty()) {
            continue;  // spreadsheets write empty names for empty columns
        }
        const qsizetype known = batchColumns().indexOf(name);
        if (known < 0) {
            error = QStringLiteral("unknown column \"%1\" (the columns are %2)")
                        .arg(header[i].trimmed(), batchColumns().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        // A name seen twice fails the whole header, rather than letting one cell quietly win.
        if (places[known] >= 0) {
            error = QStringLiteral("column \"%1\" is named twice").arg(name);
            return std::nullopt;
        }
        places[known] = i;
    }
    return places;
}

// Only a record of exactly one empty field counts as blank, so a line of commas still becomes a
// row.
bool isBlankRecord(const QStringList& fields) {
    return fields.size() == 1 && fields[0].isEmpty();
}

// Relative names are taken from folder and absolute ones are kept. cleanPath folds "." and "..",
// so "a/../b.png" and "b.png" give the same path, which failRepeatedOutputs relies on.
QString resolved(const QString& folder, const QString& name) {
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}

class RowReader {
  public:
    RowReader(const BatchSettings& settings, const ColumnPlaces& places, qsizetype headerWidth,
              int rowDigits)
        : settings_(settings), places_(places), headerWidth_(headerWidth), rowDigits_(rowDigits) {}

    // The settings are copied in first, so a row that fails early still carries them. A row wider
    // than the header fails only when an extra cell holds text; trailing empty cells are allowed.
    BatchRow read(int row, const QStringList& fields) const {
        BatchRow result;
        result.row = row;
        result.card.avatarOptional = settings_.avatarOptional;
        result.card.png = settings_.png;
        for (qsizetype i = headerWidth_; i < fields.size(); ++i) {
            if (!fields[i].isEmpty()) {
                result.error =
                    QStringLiteral("%1 fields where the header has %2 (a comma outside quotes?)")
                        .arg(fields.size())
                        .arg(headerWidth_);
                return result;
            }
        }
        for (int text = 0; text < card::rowCount; ++text) {
            result.card.texts[text] = field(fields, text);
        }
        const QString number = field(fields, templateNumber);
        // A blank template cell keeps CardRequest's default template. A non-blank one that
        // templateNumberOf rejects fails the row with templateNumberRule's message.
        if (!number.trimmed().isEmpty()) {
            const auto parsed = templateNumberOf(number);
            if (!parsed) {
                result.error = templateNumberRule(number);
                return result;
            }
            result.card.templateNumber = *parsed;
        }
        const QString avatarName = field(fields, avatar);
        if (!avatarName.isEmpty()) {
            result.card.avatarPath = resolved(settings_.tableFolder, avatarName);
        }
        readOutput(result, field(fields, output));
        return result;
    }

  private:
    // Columns missing from the header, and cells past the end of a short record, read as empty,
    // since QStringList::value returns an empty string out of range.
    QString field(const QStringList& fields, int column) const {
        const int place = places_[static_cast<size_t>(column)];
        return place >= 0 ? fields.value(place) : QString();
    }

    // An empty cell gets the default name in the output folder and the default format. A given
    // name must end in .bmp or .png, which also sets the format.
    void readOutput(BatchRow& result, const QString& name) const {
        if (name.isEmpty()) {
            result.format = settings_.defaultFormat;
            result.output = resolved(settings_.outputFolder,
                                     defaultOutputName(result.row, rowDigits_,
                                                       result.card.texts[nickname], result.format));
            return;
        }
        const auto format = formatFromExtension(name);
        if (!format) {
            result.error = QStringLiteral("the output name must end in .bmp or .png: %1").arg(name);
            return;
        }
        result.format = *format;
        result.output = resolved(settings_.outputFolder, name);
    }

    // Both are references, so a RowReader must not outlive the settings and places it was built
    // with.
    const BatchSettings& settings_;
    const ColumnPlaces& places_;
    qsizetype headerWidth_;
    int rowDigits_;
};

// Two rows writing one file would race each other: the later row fails instead.
void failRepeatedOutputs(std::vector<BatchRow>& rows) {
    // Keys are resolved paths, compared exactly. Rows already in error are skipped, so they
    // neither fail nor hide a later row. With rows 2 and 5 both writing out/a.png, row 5 fails
    // naming row 2.
    QHash<QString, int> firstRow;
    for (BatchRow& row : rows) {
        if (!row.error.isEmpty()) {
            continue;
        }
        const auto earlier = firstRow.constFind(row.output);
        if (earlier != firstRow.constEnd()) {
            row.error = QStringLiteral("row %1 writes the same file, %2")
                            .arg(earlier.value())
                            .arg(QDir::toNativeSeparators(row.output));
            continue;
        }
        firstRow.insert(row.output, row.row);
    }
}

}  // namespace

const QStringList& batchColumns() {
    static const QStringList columns = {
        QStringLiteral("nickname"), QStringLiteral("forum"),     QStringLiteral("title"),
        QStringLiteral("qq"),       QStringLiteral("signature"), QStringLiteral("template"),
        QStringLiteral("avatar"),   QStringLiteral("output"),
    };
    return columns;
}

QString defaultOutputName(int row, int digits, const QString& nickname, ImageFormat format) {
    QString safe;
    // Runs of other characters become one underscore, and leading ones are dropped: "  Ann  Lee!"
    // gives "Ann_Lee" once the trailing underscore is chopped.
    for (const QChar c : nickname) {
        const bool kept = c.isLetterOrNumber() || c == u'-' || c == u'_';
        if (kept) {
            safe += c;
        } else if (!safe.isEmpty() && !safe.endsWith(u'_')) {
            safe += u'_';
        }
        // Stops at 48 kept characters; the trim below may shorten the result further.
        if (safe.size() >= maxNicknameInName) {
            break;
        }
    }
    while (safe.endsWith(u'_')) {
        safe.chop(1);
    }
    // Row 7 with 3 digits and nickname "Ann" gives "007-Ann.png" for PNG.
    QString name = QStringLiteral("%1").arg(row, digits, 10, QLatin1Char('0'));
    if (!safe.isEmpty()) {
        name += u'-' + safe;
    }
    return name + u'.' + formatName(format);
}

std::optional<std::vector<BatchRow>> readBatchTable(const QByteArray& bytes,
                                                    const BatchSettings& settings, QString& error) {
    // Checked before conversion, because fromUtf8 replaces bad bytes without any error, and the
    // message would lose its line number.
    if (const int line = firstNonUtf8Line(bytes)) {
        error = QStringLiteral("line %1: not UTF-8 text").arg(line);
        return std::nullopt;
    }
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);  // the byte order mark some spreadsheets write
    }
    const CsvTable table = readCsv(text);
    if (!table.error.isEmpty()) {
        error = QStringLiteral("line %1: %2").arg(table.errorLine).arg(table.error);
        return std::nullopt;
    }
    if (table.records.empty()) {
        error = QStringLiteral("no header row");
        return std::nullopt;
    }
    const auto places = placesOf(table.records.front().fields, error);
    if (!places) {
        error = QStringLiteral("line 1: ") + error;
        return std::nullopt;
    }
    // The digits come from the record count. A header and 120 rows make 121 records, so names are
    // padded to 3 digits, from 002 to 121.
    const int lastRow = static_cast<int>(table.records.size());
    const RowReader reader(settings, *places, table.records.front().fields.size(),
                           static_cast<int>(QString::number(lastRow).size()));
    std::vector<BatchRow> rows;
    for (int i = 1; i < lastRow; ++i) {
        const QStringList& fields = table.records[static_cast<size_t>(i)].fields;
        if (!isBlankRecord(fields)) {
            // Rows are numbered by record position, with the header as 1, so skipped blank records
            // still advance the numbering.
            rows.push_back(reader.read(i + 1, fields));
        }
    }
    // Runs after every row is read, so the earliest row keeps the file.
    failRepeatedOutputs(rows);
    return rows;
}

}  // namespace cli
