// Set-up before the application object exists: what the embedded browser needs, and a start
// that prints only what a user must act on.
#pragma once

namespace app {

// Informational messages of Qt and the browser engine stay unprinted, and no D-Bus session bus
// is started that would outlive the program.
void prepareQuietStart();
void prepareEmbeddedBrowser();

}  // namespace app
