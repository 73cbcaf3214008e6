/*
 * Folds a request's query into one settings value, item by item in query order. The set items pile
 * up, while a later depth, proxy or frame replaces an earlier one. Names it does not know are
 * passed over without an error, and a bad proxy or frame number throws, which abandons the
 * settings built so far.
 */
#include "preview/request_settings.h"

#include <cstdint>

#include "common/errors.h"
#include "common/number_text.h"

namespace prismdrifter {

PreviewSettings ReadRequestSettings(const std::vector<QueryValue>& query) {
  PreviewSettings settings;
  for (const QueryValue& item : query) {
    if (item.name == "set") {
      settings.assignments.push_back(ParseAssignment(item.value));
    } else if (item.name == "depth" && !item.value.empty()) {
      settings.depth = ParseDepth(item.value);
    } else if (item.name == "proxy") {
      std::optional<int64_t> den = ReadWholeNumber(item.value);
      // Hosts' viewers offer halves down to small fractions; 1/64 already
      // makes a 4K picture 60 pixels wide.
      if (!den || *den < 1 || *den > 64) {
        throw UsageError("proxy takes a whole number from 1 to 64 (the host's 1/D), not '" +
                         item.value + "'");
      }
      settings.proxyDen = static_cast<A_u_long>(*den);
    } else if (item.name == "frame") {
      std::optional<int64_t> frame = ReadWholeNumber(item.value);
      // The upper bound lets the cast below keep the value: 2147483647 passes, 2147483648 is
      // refused.
      if (!frame || *frame < 0 || *frame > INT32_MAX) {
        throw UsageError("frame takes a whole frame number, not '" + item.value + "'");
      }
      settings.frame = static_cast<A_long>(*frame);
    }
  }
  return settings;
}

}  // namespace prismdrifter
