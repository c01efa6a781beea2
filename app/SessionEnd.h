// The end of a session: SIGTERM, SIGINT and SIGHUP close the program as its close box would,
// so that its private folder goes with it.
#pragma once

#include <functional>

namespace app {

// Catches SIGTERM, SIGINT and SIGHUP from now on and runs `close` in the event loop at each
// (a signal that came before the loop runs, once it runs). Call once, after the application
// object exists.
void closeOnSessionEnd(std::function<void()> close);

}  // namespace app
