/*
 * Parses a K/N shard option and keeps every N-th row starting at position K, so N jobs given the
 * same table split its rows between them without overlap.
 */
#include "cli/BatchShard.h"

#include <QStringList>

namespace cli {

namespace {

// A job array larger than this is a typing mistake.
constexpr int maxShards = 1'000'000;

}  // namespace

std::optional<BatchShard> shardFromText(const QString& text, QString& error) {
    const QStringList parts = text.split(u'/');
    bool indexOk = false;
    bool countOk = false;
    const int index = parts.size() == 2 ? parts[0].toInt(&indexOk) : 0;
    const int count = parts.size() == 2 ? parts[1].toInt(&countOk) : 0;
    // A text without exactly one slash leaves both flags false. The trimmed comparisons reject
    // spaces around K or N, such as " 1/4".
    if (!indexOk || !countOk || count < 1 || count > maxShards || index < 0 || index >= count ||
        parts[0].trimmed() != parts[0] || parts[1].trimmed() != parts[1]) {
        error = QStringLiteral("--shard must be K/N with 0 <= K < N <= %1, not \"%2\"")
                    .arg(maxShards)
                    .arg(text);
        return std::nullopt;
    }
    return BatchShard{index, count};
}

std::vector<BatchRow> rowsOfShard(std::vector<BatchRow> rows, BatchShard shard) {
    std::vector<BatchRow> kept;
    // With shard 1/3 and 7 rows, positions 1 and 4 are kept.
    for (std::size_t position = shard.index; position < rows.size(); position += shard.count) {
        kept.push_back(std::move(rows[position]));
    }
    return kept;
}

}  // namespace cli
