// The query of a request target, read as a browser's URLSearchParams writes
// it: NAME=VALUE items split at '&', each split at its first '=' only (a
// value may hold more), '+' for a space and %XX for any byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prismdrifter {

// One query parameter, repeated ones in order.
struct QueryValue {
  std::string name;
  std::string value;
};

struct SplitTarget {
  std::string_view path;   // as sent, before any '?'
  std::string_view query;  // after the first '?', empty without one
};
SplitTarget SplitRequestTarget(std::string_view target);

// None when a '%' is not followed by two hexadecimal digits.
std::optional<std::vector<QueryValue>> ReadQuery(std::string_view query);

// The first value of `name`, if the query has one.
std::optional<std::string> FirstValue(const std::vector<QueryValue>& query, std::string_view name);

}  // namespace prismdrifter
