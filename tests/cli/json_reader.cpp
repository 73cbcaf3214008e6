/*
 * Parses a complete JSON text by recursive descent, moving one cursor, at_, through it and filling
 * a Json tree. ParseJson starts a Reader on the text, and Value picks the method for the next
 * value from its first character; Array and Object call Value again for what they hold. A failed
 * step returns false, its callers pass that straight up, and ParseJson then drops the partly
 * filled tree.
 */
#include "json_reader.h"

#include <cstdlib>

namespace cli_test {
namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // White space may follow the value but nothing else: "1 2" fails because the cursor stops at the
  // 2.
  bool Document(Json& value) { return Value(value) && (Space(), at_ == text_.size()); }

 private:
  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  // Skips white space first; on a mismatch the cursor stays on the next token, so a caller can try
  // another character.
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool Word(const char* word) {
    std::string w(word);
    // compare stops at the end of the text, so a cut-off "tru" simply differs from "true".
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  bool Value(Json& value) {
    Space();
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '{') return Object(value);
    if (c == '[') return Array(value);
    if (c == '"') return value.kind = Json::Kind::kString, String(value.text);
    if (Word("true")) return value.kind = Json::Kind::kBool, value.boolean = true, true;
    if (Word("false")) return value.kind = Json::Kind::kBool, true;
    // Nothing is set because a new Json is already kNull; callers must therefore pass a fresh
    // value, as "false" above also relies on.
    if (Word("null")) return true;
    return Number(value);
  }

  bool Number(Json& value) {
    size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    size_t digits = at_;
    while (at_ < text_.size() &&
           std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos) {
      ++at_;
    }
    // Catches a lone "-" and any character that starts no value, such as the ']' after the comma
    // in "[1,]".
    if (at_ == digits) return false;
    std::string number = text_.substr(start, at_ - start);
    char* end = nullptr;
    value.number = std::strtod(number.c_str(), &end);
    value.kind = Json::Kind::kNumber;
    // The loop only gathers allowed characters; strtod must use them all, so "1-2" fails when it
    // stops after the 1.
    return end == number.c_str() + number.size();
  }

  bool String(std::string& out) {
    ++at_;  // opening quote
    while (at_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      char e = text_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return false;
          unsigned code =
              static_cast<unsigned>(std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16));
          at_ += 4;
          if (code >= 0x80) return false;  // the command's output needs no more
          out += static_cast<char>(code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool Array(Json& value) {
    value.kind = Json::Kind::kArray;
    ++at_;
    if (Take(']')) return true;
    do {
      value.items.emplace_back();
      if (!Value(value.items.back())) return false;
    } while (Take(','));
    return Take(']');
  }

  bool Object(Json& value) {
    value.kind = Json::Kind::kObject;
    ++at_;
    if (Take('}')) return true;
    do {
      std::string key;
      Space();
      if (at_ >= text_.size() || text_[at_] != '"' || !String(key) || !Take(':')) return false;
      value.members.emplace_back(key, Json{});
      if (!Value(value.members.back().second)) return false;
    } while (Take(','));
    return Take('}');
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<Json> ParseJson(const std::string& text) {
  Json value;
  if (!Reader(text).Document(value)) return std::nullopt;
  return value;
}

}  // namespace cli_test
