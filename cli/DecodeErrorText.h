// Why a picture file gave none, as the command line says it.
#pragma once

#include <QString>

#include "pictures/decoders/DecodeError.h"

namespace cli {

// The decoder's words and its name for the error: "the data end too early (Truncated)".
QString decodeErrorText(pictures::DecodeError error);

}  // namespace cli
