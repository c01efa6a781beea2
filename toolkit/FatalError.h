// Fatal errors: a failed check in the program's logic ends it at once.
#pragma once

#include <QString>
#include <functional>

namespace toolkit {

// Switches event delivery off, shows one modal report naming the error (its number, when it
// has one, and its description), and ends the process with exit status -1 (255) without the
// closing sequence: no handler runs and no shutdown hook.
[[noreturn]] void raiseFatalError(int number, const QString& description);

// What the program's frame set up at start-up and must release even after a fatal error (a
// private folder, say): run once the report has been dismissed, just before the process ends.
// Empty: nothing.
void setFatalErrorRelease(std::function<void()> release);

}  // namespace toolkit
