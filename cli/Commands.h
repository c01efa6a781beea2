// The commands of namecard-cli. Each takes its own arguments, its name first, and returns the
// exit status (ExitStatus). They need a QGuiApplication on the offscreen platform, which needs
// no display.
#pragma once

#include <QStringList>

namespace cli {

int runRender(const QStringList& arguments);
int runBatch(const QStringList& arguments);
int runDecode(const QStringList& arguments);

}  // namespace cli
