// The ETag of a card: the same on every replica for the same inputs, avatar file and program,
// so that a forum's proxy and the browsers can ask "still this one?" of any of them.
#pragma once

#include <string>
#include <string_view>

#include "server/request/CardFields.h"

namespace server {

// A strong tag, quotes included, from the fields, the format, what identifies the avatar file
// (or that there is none) and `programVersion` (which covers the templates, the default avatar
// and the encoders built into the program).
std::string cardEntityTag(const CardFields& fields, CardFormat format,
                          std::string_view avatarIdentity, std::string_view programVersion);

// Whether an If-None-Match header's list holds `tag` or is "*" (weak comparison, as the header
// asks for).
bool ifNoneMatchHolds(std::string_view header, std::string_view tag);

}  // namespace server
