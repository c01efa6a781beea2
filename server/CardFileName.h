// The name a card is offered under when it is downloaded: the page's script and the plain
// form's answer give the same one.
#pragma once

#include <string>
#include <string_view>

#include "server/request/CardFields.h"

namespace server {

// File systems take names of at most 255 bytes, and a browser writes a download under a longer
// name until it is done (Chromium adds ".crdownload", Firefox ".part"): the name with its
// extension stays within 255 bytes less ".crdownload".
inline constexpr std::size_t maxCardFileNameBytes = 255 - std::string_view(".crdownload").size();

// The nickname (UTF-8) made a file name: trimmed, each of \ / : * ? " < > | made '_', leading
// dots dropped, cut before the first character (as a reader sees one: a letter with its accent,
// an emoji with its skin tone) that would pass the limit, trimmed again, "名片" when nothing is
// left, then ".bmp" or ".png". The page's script (savedName in page.js) follows the same rule.
std::string cardFileName(std::string_view nickname, CardFormat format);

// The Content-Disposition of a card offered as a download under cardFileName: the name in UTF-8
// (filename*) and, for clients that read only the plain parameter, an ASCII one: the same name
// when it is printable ASCII without '%', else "card" and the extension.
std::string cardDisposition(std::string_view nickname, CardFormat format);

}  // namespace server
