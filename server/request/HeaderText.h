// Small pieces of the text of HTTP headers that several readers share.
#pragma once

#include <string_view>

namespace server {

// `text` without the spaces and tabs around it (HTTP's optional white space).
std::string_view trimmed(std::string_view text);

}  // namespace server
