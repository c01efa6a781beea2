/*
 * Makes each row's card on a pool of worker threads and reports every finished row on the calling
 * thread. Workers claim rows from a shared atomic counter. Each worker stores the row's result in
 * that row's slot of the errors vector, then pushes the row's index onto FinishedQueue. The caller
 * blocks in takeAll and calls the callback for each index it drains, until every row has been
 * reported. Cards are written with Durability::bySyncFileSystem, so syncWrittenCards must run
 * afterwards for them to reach the disk; it syncs once per device holding the written cards.
 */
#include "cli/BatchRunner.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "card/WriteProblemText.h"

namespace cli {

namespace {

// A row that already failed while the table was read is returned as is, with nothing rendered.
// Otherwise the first failure of rendering, encoding or writing becomes the row's error, and an
// empty string means the card file is in place.
QString makeRowCard(const card::CardRenderer& renderer, const BatchRow& row) {
    if (!row.error.isEmpty()) {
        return row.error;
    }
    const CardBytes card = makeCard(renderer, row.card, row.format);
    if (!card.error.isEmpty()) {
        return card.error;
    }
    return writeOutput(row.output, card.bytes, files::Durability::bySyncFileSystem)
        .value_or(QString());
}

// Rows done by the workers and not yet handed to the caller.
class FinishedQueue {
  public:
    void push(size_t index) {
        {
            const std::lock_guard lock(mutex_);
            indexes_.push_back(index);
        }
        ready_.notify_one();
    }

    // Blocks until at least one index is queued, then swaps out the whole deque, so workers can
    // keep pushing while the caller reports. It never returns an empty deque.
    std::deque<size_t> takeAll() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !indexes_.empty(); });
        return std::exchange(indexes_, {});
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<size_t> indexes_;
};

}  // namespace

std::vector<QString> runBatchRows(const card::CardRenderer& renderer,
                                  const std::vector<BatchRow>& rows, int jobs,
                                  const RowFinished& finished) {
    std::vector<QString> errors(rows.size());
    std::atomic<size_t> next = 0;
    FinishedQueue queue;
    const auto work = [&] {
        // next++ hands each index to exactly one worker, and a worker stops once its index reaches
        // rows.size(). So every row is made once.
        for (size_t index = next++; index < rows.size(); index = next++) {
            // Each worker writes only its own rows' entries; the queue hands them over.
            errors[index] = makeRowCard(renderer, rows[index]);
            queue.push(index);
        }
    };
    std::vector<std::jthread> workers;
    // At least one worker and no more than there are rows: jobs of 0 or less gives 1, and 3 rows
    // with jobs 8 gives 3 threads. With no rows, no thread starts and the reporting loop does not
    // run.
    const size_t workerCount = std::min(rows.size(), static_cast<size_t>(std::max(jobs, 1)));
    for (size_t i = 0; i < workerCount; ++i) {
        workers.emplace_back(work);
    }
    // Ends only after rows.size() reports. Reading errors[index] here comes after the worker's
    // write, because both sides pass through the queue's mutex. The jthreads join when this
    // function returns, once each has found no row left.
    for (size_t reported = 0; reported < rows.size();) {
        for (const size_t index : queue.takeAll()) {
            finished(index, errors[index]);
            ++reported;
        }
    }
    return errors;
}

std::optional<QString> syncWrittenCards(const std::vector<BatchRow>& rows,
                                        const std::vector<QString>& errors) {
    QSet<QString> folders;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (errors[i].isEmpty()) {
            folders.insert(QFileInfo(rows[i].output).absolutePath());
        }
    }
    // Devices already synced are remembered by st_dev, so two folders on one device cost one sync.
    // The first failed sync ends the loop and names its folder.
    QSet<dev_t> synced;
    for (const QString& folder : folders) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) == 0 &&
            synced.contains(info.st_dev)) {
            continue;
        }
        const files::WriteResult result =
            files::syncFileSystem(QFile::encodeName(folder).toStdString());
        if (!result.written()) {
            return QStringLiteral("cannot make the cards in %1 durable: %2")
                .arg(folder, card::writeProblemText(result));
        }
        synced.insert(info.st_dev);
    }
    return std::nullopt;
}

}  // namespace cli
