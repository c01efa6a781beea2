// The kinds of picture the decoders read, as the help texts, the manual pages and the README
// name them: one list, so that a kind added to the decoders is added everywhere it is named.
#pragma once

#include <string_view>

namespace pictures {

inline constexpr std::string_view readablePictureKinds = "JPEG, PNG, BMP, ICO, CUR, GIF or PCX";

}  // namespace pictures
