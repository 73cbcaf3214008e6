#include "preview/request_number.h"

#include <algorithm>

#include "common/errors.h"

namespace prismdrifter {

long long ReadRequestNumber(const std::string& text, std::chrono::system_clock::time_point now) {
  // 16 digits hold every number a page makes (it counts in doubles, exact
  // below 2^53) and keep the sum below overflow.
  const bool digits =
      !text.empty() && text.size() <= 16 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits)
    throw UsageError("seq takes the page's request number (decimal digits), not '" + text + "'");
  const long long number = std::stoll(text);
  const long long nowMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const long long hourMicros = 3600LL * 1000 * 1000;
  if (number > nowMicros + hourMicros) {
    throw UsageError("seq " + text +
                     " is ahead of this computer's clock, which no page's is; reload the page");
  }
  return number;
}

}  // namespace prismdrifter
