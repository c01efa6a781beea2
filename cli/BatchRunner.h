// Making the cards of many rows at once, on several threads.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "card/CardRenderer.h"
#include "cli/BatchTable.h"

namespace cli {

// Called on the calling thread each time a row is done, in the order rows finish: the row's
// place in the list and why it failed (empty when its card was written).
using RowFinished = std::function<void(size_t index, const QString& error)>;

// Makes and writes the card of every row with `jobs` threads working at once, each taking the
// next row not yet taken. Returns each row's failure, empty for the rows whose card was
// written; one row's failure stops no other.
std::vector<QString> runBatchRows(const card::CardRenderer& renderer,
                                  const std::vector<BatchRow>& rows, int jobs,
                                  const RowFinished& finished);

}  // namespace cli
