// namecard-server --health-check URL: the probe a container platform runs inside the server's
// own image, which has no curl.
#pragma once

#include <chrono>
#include <string>

namespace server {

// Asks for URL (http://HOST:PORT/PATH, HOST a name or an address, [IPv6] in brackets) and
// gives 0 when it answers 200 within `bound`, 1 when it answers otherwise, cannot be reached
// or is too slow (saying why in `why`), 2 when URL is not such an address.
int checkHealth(const std::string& url, std::chrono::milliseconds bound, std::string& why);

}  // namespace server
