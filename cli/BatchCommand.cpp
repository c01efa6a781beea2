// namecard-cli batch TABLE.csv: one card per row of a CSV table, made on every core at once.
#include <unistd.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "cli/BatchRunner.h"
#include "cli/BatchShard.h"
#include "cli/BatchTable.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/RunCommand.h"

namespace cli {

namespace {

// The command's name, used in every failure report, in the progress line and in the summary.
const QString command = QStringLiteral("batch");

// More threads than this gain nothing on any machine we expect, and each one costs memory.
constexpr int maxJobs = 256;
// A table larger than this is no member list.
constexpr qint64 maxTableBytes = 64 * 1024 * 1024;

// The default "." is made absolute in requestFrom, so the summary names the real folder.
const QCommandLineOption outDirOption(
    {QStringLiteral("d"), QStringLiteral("out-dir")},
    QStringLiteral("The folder the cards go to, made if missing (default: the current folder). "
                   "The output column's names are relative to it."),
    QStringLiteral("folder"), QStringLiteral("."));
// No default value here: requestFrom uses QThread::idealThreadCount when the option is absent.
const QCommandLineOption jobsOption(
    {QStringLiteral("j"), QStringLiteral("jobs")},
    QStringLiteral("How many cards to make at once (default: one per processor core)."),
    QStringLiteral("n"));
const QCommandLineOption formatOption(
    {QStringLiteral("f"), QStringLiteral("format")},
    QStringLiteral("bmp or png: the format of the cards of rows without an output (default bmp, "
                   "as the window saves)."),
    QStringLiteral("format"), QStringLiteral("bmp"));
// Parsed by shardFromText only when given; otherwise the request keeps its default BatchShard.
const QCommandLineOption shardOption(
    QStringLiteral("shard"),
    QStringLiteral("Make only the rows whose position in the table (from 0, the header left "
                   "out) modulo N is K, as one job of N that split the table between them."),
    QStringLiteral("K/N"));
const QCommandLineOption pngOption(
    QStringLiteral("png"),
    QStringLiteral("small or fast: the PNG encoding (default small, the window's and render's; "
                   "fast is about 90 times quicker for a file a third larger)."),
    QStringLiteral("encoding"), QStringLiteral("small"));
// A flag with no value: only whether it is present goes into the settings.
const QCommandLineOption avatarOptionalOption(
    QStringLiteral("avatar-optional"),
    QStringLiteral("An avatar that gives no picture is drawn as the window does (an empty box, "
                   "or the default avatar for a name that does not exist) instead of failing "
                   "its row."));

// Sets the help text and registers every option and the single positional table argument.
void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Makes one name card per row of a CSV table (UTF-8, RFC 4180 quoting).\n"
        "\n"
        "The first row names the columns, any of these in any order:\n"
        "  nickname, forum, title, qq, signature\n"
        "             the card's rows; a missing column is blank\n"
        "  template   1 to 4 (default 1)\n"
        "  avatar     a picture file, relative to the table's folder (blank: the default\n"
        "             avatar)\n"
        "  output     a .bmp or .png file name, relative to --out-dir (blank: the row\n"
        "             number and the nickname, such as 0002-小明.bmp)\n"
        "Rows are numbered as a spreadsheet shows them, the header being row 1. A row\n"
        "that fails is reported with its number and the reason, and the others go on;\n"
        "the exit status is then 1."));
    parser.addOption(outDirOption);
    parser.addOption(jobsOption);
    parser.addOption(formatOption);
    parser.addOption(pngOption);
    parser.addOption(shardOption);
    parser.addOption(avatarOptionalOption);
    parser.addPositionalArgument(QStringLiteral("table"), QStringLiteral("The CSV file."),
                                 QStringLiteral("TABLE.csv"));
}

// Everything one run needs, built by requestFrom and then read by batch and makeCards.
struct BatchRequest {
    QString table;
    BatchSettings settings;
    int jobs = 1;
    BatchShard shard;  // the whole table unless --shard
};

// The checks run in this order: table argument, format, PNG encoding, shard, jobs. The first one
// that fails sets `error` and ends the parse with no request.
std::optional<BatchRequest> requestFrom(const QCommandLineParser& parser, QString& error) {
    const auto files = positionalArguments(parser, 1, QStringLiteral("no table given"), error);
    if (!files) {
        return std::nullopt;
    }
    BatchRequest request;
    request.table = files->front();
    // Avatar names in the table are relative to this folder, so it is taken from the table's own
    // path and made absolute.
    request.settings.tableFolder = QFileInfo(request.table).absolutePath();
    request.settings.outputFolder = QDir(parser.value(outDirOption)).absolutePath();
    request.settings.avatarOptional = parser.isSet(avatarOptionalOption);
    const auto format = formatFromOption(parser.value(formatOption), error);
    if (!format) {
        return std::nullopt;
    }
    request.settings.defaultFormat = *format;
    const auto png = pngEncodingFromOption(parser.value(pngOption), error);
    if (!png) {
        return std::nullopt;
    }
    request.settings.png = *png;
    if (parser.isSet(shardOption)) {
        const auto shard = shardFromText(parser.value(shardOption), error);
        if (!shard) {
            return std::nullopt;
        }
        request.shard = *shard;
    }
    request.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        request.jobs = parser.value(jobsOption).toInt(&ok);
        // A non-number fails toInt and leaves ok false. "0" and "300" parse but fall outside 1 to
        // 256. Each case reports the text exactly as typed.
        if (!ok || request.jobs < 1 || request.jobs > maxJobs) {
            error = QStringLiteral("--jobs must be a number from 1 to %1, not \"%2\"")
                        .arg(maxJobs)
                        .arg(parser.value(jobsOption));
            return std::nullopt;
        }
    }
    return request;
}

std::optional<QByteArray> readTable(const QString& name, QString& error) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
        return std::nullopt;
    }
    // Checked on the open file before reading, so an oversized table is refused without being
    // loaded; maxTableBytes >> 20 prints as 64.
    if (file.size() > maxTableBytes) {
        error = QStringLiteral("%1 is larger than %2 MiB").arg(name).arg(maxTableBytes >> 20);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns only bytes, so a read failure is found by asking the device for its error
    // afterwards.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

// "n of m cards" on a terminal, redrawn at most ten times a second on one line.
class ProgressLine {
  public:
    // Drawn only when standard error is a terminal, so redirected output gets no carriage returns.
    explicit ProgressLine(size_t total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {
        timer_.start();
    }

    void update(size_t done) {
        // Redraws at most once every 100 ms, but always when done reaches total, so the final
        // count shows. The timer starts in the constructor, so updates in the first 100 ms are
        // skipped.
        if (!shown_ || (done < total_ && timer_.elapsed() < 100)) {
            return;
        }
        timer_.restart();
        printError(QStringLiteral("\r%1 %2: %3 of %4 cards")
                       .arg(programName, command)
                       .arg(done)
                       .arg(total_));
    }

    // Before other text goes to the terminal.
    void clear() {
        if (shown_) {
            // A carriage return and the erase-to-end-of-line escape, leaving the cursor at the
            // start of an empty line.
            printError(QStringLiteral("\r\x1b[K"));
        }
    }

  private:
    size_t total_;
    bool shown_;
    QElapsedTimer timer_;
};

// rows and errors are parallel, with errors[i] empty when rows[i] succeeded. The result lists
// spreadsheet row numbers, such as "3, 7".
QString failedRowList(const std::vector<BatchRow>& rows, const std::vector<QString>& errors) {
    QStringList numbers;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!errors[i].isEmpty()) {
            numbers.push_back(QString::number(rows[i].row));
        }
    }
    return numbers.join(QStringLiteral(", "));
}

int makeCards(const BatchRequest& request, const std::vector<BatchRow>& rows) {
    ProgressLine progress(rows.size());
    size_t done = 0;
    // A temporary renderer, made here on the calling thread as CardRenderer's constructor
    // requires; it lives until runBatchRows returns.
    const std::vector<QString> errors = runBatchRows(
        card::CardRenderer(), rows, request.jobs, [&](size_t index, const QString& error) {
            // The progress line is wiped first so the failure starts on a clean line; the next
            // update draws it again.
            if (!error.isEmpty()) {
                progress.clear();
                reportFailure(command,
                              QStringLiteral("row %1: %2").arg(rows[index].row).arg(error));
            }
            progress.update(++done);
        });
    progress.clear();
    // Success is reported only for cards that are on the disk.
    if (const auto failure = syncWrittenCards(rows, errors)) {
        reportFailure(command, *failure);
        return exitFailed;
    }
    const auto failed = static_cast<size_t>(
        std::count_if(errors.begin(), errors.end(), [](const QString& e) { return !e.isEmpty(); }));
    // With 10 rows of which rows 3 and 7 failed, this reads "8 of 10 cards written to …; 2 failed:
    // rows 3, 7".
    QString summary = QStringLiteral("%1 %2: %3 of %4 cards written to %5")
                          .arg(programName, command)
                          .arg(rows.size() - failed)
                          .arg(rows.size())
                          .arg(QDir::toNativeSeparators(request.settings.outputFolder));
    if (failed > 0) {
        summary += QStringLiteral("; %1 failed: %2 %3")
                       .arg(failed)
                       .arg(failed == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                       .arg(failedRowList(rows, errors));
    }
    printOut(summary + u'\n');
    // Any failed row makes the exit status exitFailed, as the help text describes.
    return failed == 0 ? exitDone : exitFailed;
}

// Reads the file, parses it with the settings, makes the output folder, then keeps the shard's
// rows. Any failure before the cards are made ends the run with exitFailed.
int batch(const BatchRequest& request) {
    QString error;
    const auto bytes = readTable(request.table, error);
    if (!bytes) {
        reportFailure(command, error);
        return exitFailed;
    }
    auto rows = readBatchTable(*bytes, request.settings, error);
    if (!rows) {
        reportFailure(command, request.table + QStringLiteral(": ") + error);
        return exitFailed;
    }
    // mkpath also succeeds when the folder already exists, so an existing --out-dir passes.
    if (!QDir().mkpath(request.settings.outputFolder)) {
        reportFailure(
            command,
            QStringLiteral("cannot make the folder %1").arg(request.settings.outputFolder));
        return exitFailed;
    }
    // The shard is taken from the parsed rows, so positions count data rows only, with the header
    // left out.
    return makeCards(request, rowsOfShard(std::move(*rows), request.shard));
}

}  // namespace

int runBatch(const QStringList& arguments) {
    // The steps runCommand drives: the name, the help, the parse and the run, with the request
    // passed from requestFrom to batch.
    const CommandSteps<BatchRequest> steps{command, describe, requestFrom, batch, true};
    return runCommand(steps, arguments);
}

}  // namespace cli
