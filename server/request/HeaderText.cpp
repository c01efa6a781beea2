/*
 * Strips only spaces and tabs from both ends; text of nothing else gives an empty view.
 */
#include "server/request/HeaderText.h"

namespace server {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace server
