/*
 * Lists the page files compiled into the program as byte arrays, each seen as text under its name
 * in server/page/. The table is built on the first call and kept for every later one.
 */
#include "server/PageFiles.h"

#include "server/PageBytes.h"

namespace server {

namespace {

std::string_view text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::span<const PageFile> embeddedPageFiles() {
    static const PageFile files[] = {
        {"index.html", text(page_bytes::indexHtml)},
        {"page.css", text(page_bytes::pageCss)},
        {"page.js", text(page_bytes::pageJs)},
        {"icon-32.png", text(page_bytes::icon32Png)},
    };
    return files;
}

}  // namespace server
