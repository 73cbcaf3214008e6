// The secret that every request to the preview must carry: made fresh at each
// start, printed only in the address, so another local user or a web page in
// the user's browser cannot drive the server.
#pragma once

#include <string>

namespace prismdrifter {

// 32 hexadecimal digits from the system's random source (128 bits).
std::string MakeAccessToken();

// Compares in time that does not depend on where the texts differ.
bool SameToken(const std::string& expected, const std::string& given);

}  // namespace prismdrifter
