// Making the cards of many rows at once, on several threads.
#pragma once

#include <QString>
#include <functional>
#include <optional>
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
// Each card is a complete file or none as soon as its row is done, but reaches the disk only
// with syncWrittenCards: one sync for the whole table instead of one per card.
std::vector<QString> runBatchRows(const card::CardRenderer& renderer,
                                  const std::vector<BatchRow>& rows, int jobs,
                                  const RowFinished& finished);

// Makes the cards written for `rows` (those without an error in `errors`) durable, with one
// sync per file system that holds them. None when done; otherwise why not.
std::optional<QString> syncWrittenCards(const std::vector<BatchRow>& rows,
                                        const std::vector<QString>& errors);

}  // namespace cli
