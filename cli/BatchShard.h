// One part of a batch table, for a job array that splits the table across machines (a
// Kubernetes Indexed Job, a Slurm array, GNU parallel over hosts): every job reads the whole
// table and makes the cards of its own rows, and together they make every card once.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "cli/BatchTable.h"

namespace cli {

struct BatchShard {
    int index = 0;  // K: from 0
    int count = 1;  // N
};

// "K/N" with 0 <= K < N; none otherwise, with `error` saying why.
std::optional<BatchShard> shardFromText(const QString& text, QString& error);

// The rows, in table order, whose position among the table's rows (from 0) modulo
// shard.count is shard.index. Their row numbers, and so their default file names, stay those
// of the whole table.
std::vector<BatchRow> rowsOfShard(std::vector<BatchRow> rows, BatchShard shard);

}  // namespace cli
