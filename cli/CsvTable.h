// Reading a CSV table as RFC 4180 writes it: fields separated by commas, records by line
// breaks (CRLF or LF); a field in double quotes may hold commas, line breaks and doubled
// quotes ("") that stand for one.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace cli {

struct CsvRecord {
    int line = 0;  // the line of the file where the record starts, from 1
    QStringList fields;
};

struct CsvTable {
    std::vector<CsvRecord> records;
    QString error;  // empty when the whole text was read
    int errorLine = 0;
};

// Every record of `text`, in order, a line break after the last one being optional. Stops at
// the first mistake: a quote that is never closed, or text after a closing quote.
CsvTable readCsv(QStringView text);

}  // namespace cli
