// The card maker page's files (HTML, CSS, script), compiled into the program from server/page/.
#pragma once

#include <span>
#include <string_view>

namespace server {

struct PageFile {
    std::string_view name;  // the file name in server/page/, e.g. "page.js"
    std::string_view bytes;
};

std::span<const PageFile> embeddedPageFiles();

}  // namespace server
