// The table that batch reads: a UTF-8 CSV file whose header row names its columns, one card
// per row after it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cli/CardJob.h"
#include "cli/CardOutput.h"

namespace cli {

// The columns batch knows, in card row order and then the rest.
const QStringList& batchColumns();

// One row's card. Rows are numbered as a spreadsheet shows them: the header is row 1.
struct BatchRow {
    int row = 0;
    CardRequest card;
    QString output;  // the file to write, with the folders it was given
    ImageFormat format = ImageFormat::Bmp;
    QString error;  // set when the row cannot make a card
};

struct BatchSettings {
    QString tableFolder;  // avatars are named relative to it
    QString outputFolder;
    ImageFormat defaultFormat = ImageFormat::Bmp;  // for rows without an output
    bool avatarOptional = false;
    pictures::PngEncoding png = pictures::PngEncoding::Small;
};

// The rows of the CSV `bytes`, blank lines left out; none when the file as a whole cannot be
// read (not UTF-8, broken quoting, an unknown or repeated column name), and `error` says why.
std::optional<std::vector<BatchRow>> readBatchTable(const QByteArray& bytes,
                                                    const BatchSettings& settings, QString& error);

// The file name a row without an output gets: its number, padded to `digits`, then as much of
// the nickname as is safe in a file name.
QString defaultOutputName(int row, int digits, const QString& nickname, ImageFormat format);

}  // namespace cli
