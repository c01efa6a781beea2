/*
 * Reads CSV text in one forward pass. read() collects records until the text ends or an error is
 * set. readRecord alternates fields and commas, and each field is taken by readQuoted or
 * readPlain. All of these share the position at_ and the line counter line_, and line_ also counts
 * line breaks inside quoted fields, so each record's line is the line where it starts. A record
 * cut short by an error is still appended, holding the fields read before it.
 */
#include "cli/CsvTable.h"

namespace cli {

namespace {

class CsvReader {
  public:
    explicit CsvReader(QStringView text) : text_(text) {}

    CsvTable read() {
        CsvTable table;
        // Testing the position here means a final line break starts no empty record, and empty
        // text gives no records at all.
        while (at_ < text_.size() && table.error.isEmpty()) {
            CsvRecord record;
            record.line = line_;
            readRecord(record.fields, table);
            table.records.push_back(std::move(record));
        }
        return table;
    }

  private:
    bool atEnd() const { return at_ >= text_.size(); }
    // Assumes !atEnd(); every caller checks the end first.
    QChar peek() const { return text_[at_]; }

    // A line break ends the record: LF, or CR LF. A lone CR is text.
    bool takeLineBreak() {
        if (peek() == u'\n') {
            ++at_;
            ++line_;
            return true;
        }
        // Only CR followed by LF counts as a break; a CR with anything else after it stays in the
        // field's text.
        if (peek() == u'\r' && at_ + 1 < text_.size() && text_[at_ + 1] == u'\n') {
            at_ += 2;
            ++line_;
            return true;
        }
        return false;
    }

    void readRecord(QStringList& fields, CsvTable& table) {
        while (true) {
            QString field;
            if (!atEnd() && peek() == u'"') {
                if (!readQuoted(field, table)) {
                    return;
                }
            } else {
                readPlain(field);
            }
            fields.push_back(field);
            // A record ends at the end of the text or at a line break. Anything else here is a
            // comma, since both field readers stop only at a comma, a line break or the end.
            if (atEnd() || takeLineBreak()) {
                return;
            }
            // After a trailing comma, as in "a,", the next pass reads an empty plain field and the
            // record becomes ["a", ""].
            ++at_;  // the comma
        }
    }

    void readPlain(QString& field) {
        const qsizetype start = at_;
        while (!atEnd() && peek() != u',' && !startsLineBreak()) {
            ++at_;
        }
        field = text_.mid(start, at_ - start).toString();
    }

    // Only called when !atEnd(), which the short-circuits in readPlain and readQuoted guarantee.
    bool startsLineBreak() const {
        return peek() == u'\n' ||
               (peek() == u'\r' && at_ + 1 < text_.size() && text_[at_ + 1] == u'\n');
    }

    bool readQuoted(QString& field, CsvTable& table) {
        // Kept so that an unclosed quote is reported at the line where it opened, not at the end
        // of the text.
        const int startLine = line_;
        ++at_;  // the opening quote
        while (true) {
            if (atEnd()) {
                fail(table, startLine, QStringLiteral("a quoted field is never closed"));
                return false;
            }
            const QChar c = peek();
            ++at_;
            if (c == u'"') {
                // A doubled quote inside a quoted field stands for one quote, so "say ""hi"""
                // gives say "hi".
                if (!atEnd() && peek() == u'"') {
                    field += u'"';
                    ++at_;
                    continue;
                }
                break;
            }
            // Counting only LF means a CR LF inside quotes advances the line once, the same as
            // outside quotes.
            if (c == u'\n') {
                ++line_;
            }
            field += c;
        }
        // After the closing quote only a comma, a line break or the end may follow; "a"b fails on
        // the line where the quote closed.
        if (!atEnd() && peek() != u',' && !startsLineBreak()) {
            fail(table, line_, QStringLiteral("text after the closing quote of a field"));
            return false;
        }
        return true;
    }

    void fail(CsvTable& table, int line, const QString& what) {
        table.error = what;
        table.errorLine = line;
    }

    QStringView text_;
    qsizetype at_ = 0;
    int line_ = 1;
};

}  // namespace

CsvTable readCsv(QStringView text) {
    return CsvReader(text).read();
}

}  // namespace cli
