// The number a page gives each render request, so that a proxy a newer
// request overtook is skipped. A page numbers its requests from the time it
// was opened, in microseconds since 1970, one up for each change; so a number
// is never far ahead of the clock, and one that is would block every later
// request until the preview restarts.
#pragma once

#include <chrono>
#include <string>

namespace prismdrifter {

// Throws UsageError for anything but decimal digits, and for a number more
// than an hour ahead of `now`.
long long ReadRequestNumber(const std::string& text, std::chrono::system_clock::time_point now);

}  // namespace prismdrifter
