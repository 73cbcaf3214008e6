// A small strict JSON reader for checking the command's output: objects keep
// their keys in order, numbers are doubles, anything malformed fails.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli_test {

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;                            // array
  std::vector<std::pair<std::string, Json>> members;  // object, in order

  const Json* Find(const std::string& key) const {
    for (const auto& member : members) {
      if (member.first == key) return &member.second;
    }
    return nullptr;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& member : members) keys.push_back(member.first);
    return keys;
  }
  bool operator==(const Json& o) const {
    return kind == o.kind && boolean == o.boolean && number == o.number && text == o.text &&
           items == o.items && members == o.members;
  }
};

// The whole of `text` as one JSON value, or nothing when it is not JSON.
std::optional<Json> ParseJson(const std::string& text);

}  // namespace cli_test
