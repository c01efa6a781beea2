#include "cli/DecodeErrorText.h"

#include <string_view>

namespace cli {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Turns a decoder error into command-line text: the decoder's UTF-8 message, then its error name
// in brackets.
QString decodeErrorText(pictures::DecodeError error) {
    return QStringLiteral("%1 (%2)").arg(fromView(pictures::decodeErrorMessage(error)),
                                         fromView(pictures::decodeErrorName(error)));
}

}  // namespace cli
