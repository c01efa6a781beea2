// The commands of namecard-cli. Each takes its own arguments, its name first, and returns the
// exit status (ExitStatus). They need a QGuiApplication, which no display: the offscreen
// platform draws the cards.
#pragma once

#include <QStringList>

namespace cli {

int runRender(const QStringList& arguments);
int runBatch(const QStringList& arguments);
int runDecode(const QStringList& arguments);

}  // namespace cli
