/*
 * Turns parameter settings, typed after --set or read from a JSON file, into the values and keys
 * the host takes for a frame. Both readers produce ParamSetting records holding either one
 * constant or a list of frames with value texts, sorted and without duplicate frames. Values stay
 * text until ResolveParams, which finds each name among the declared parameters and has StoreValue
 * convert the text by the declared type. The readers therefore report faults of form, while an
 * unknown name or a value out of range surfaces only on resolving.
 */
#include "module/param_keys.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/number_text.h"
#include "files/regular_file.h"
#include "module/param_values.h"

namespace prismdrifter {
namespace {

// Sorts the keys by frame and refuses two at one frame.
void OrderKeys(ParamSetting& setting) {
  std::stable_sort(setting.keys.begin(), setting.keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Sorting has put equal frames side by side, so comparing neighbours finds every duplicate: 24,
  // 1, 24 becomes 1, 24, 24 and is refused.
  for (size_t i = 1; i < setting.keys.size(); ++i) {
    if (setting.keys[i].first == setting.keys[i - 1].first) {
      throw UsageError(setting.origin + ": two keys at frame " +
                       std::to_string(setting.keys[i].first) + "; give each frame one value");
    }
  }
}

using Json = nlohmann::json;

// A value's JSON text for a message, cut to a line's worth.
std::string ShortJson(const Json& value) {
  constexpr size_t kShown = 60;
  // With the replace handler, bytes that are not valid UTF-8 come out as a substitute character;
  // the default handler would throw in the middle of building a message.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return text;
}

// A JSON value as the text --set would take for it.
std::string ValueText(const Json& value, const std::string& origin) {
  if (value.is_number()) return ShortestText(value.get<double>());
  if (value.is_string()) return value.get<std::string>();
  // [10, 20] becomes "10,20", the form a point takes after --set. Both members must be numbers;
  // percentages go in as one text, "50%,50%".
  if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number()) {
    return ShortestText(value[0].get<double>()) + "," + ShortestText(value[1].get<double>());
  }
  throw UsageError(origin +
                   ": a value is a number, a text, [X, Y] or an object of frame "
                   "numbers to values, not " +
                   ShortJson(value));
}

// The deepest a parameter file nests: the file's object, a parameter's
// object of keys, a key's [X, Y].
constexpr size_t kDeepestNesting = 3;

// Generous for keys at every frame of a long sequence, small beside memory.
constexpr size_t kLargestFile = size_t{64} << 20;

// No parameter name or value holds a control character; one (a NUL above
// all) would cut or garble the message that names it.
void RefuseControlCharacters(const std::string& text, const std::string& path) {
  for (const char c : text) {
    // Where char is signed, the bytes of a non-ASCII UTF-8 character are negative and would pass
    // for control characters below 0x20 without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      throw UsageError("parameter file " + path + ": a text holds the control character " + code +
                       ", which no parameter name or value takes");
    }
  }
}

// Parses a parameter file's text, refusing nesting past kDeepestNesting
// (before it is built: the library's dump and destruction recurse) and a
// name given twice in one object (the library keeps one silently).
Json ParseParams(const std::string& text, const std::string& path) {
  // A stack whose size is the current nesting depth. Arrays push an entry too, though they have no
  // names, so that each end event pops its own start.
  std::vector<std::vector<std::string>> names;  // of each open object or array
  auto check = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // Tested before the push: {"Anchor": {"1": [10, 20]}} reaches exactly three open levels,
        // and a fourth start is refused.
        if (names.size() == kDeepestNesting) {
          throw UsageError(
              "parameter file " + path + ": values nest " + std::to_string(kDeepestNesting) +
              " deep at most ({\"NAME\": {\"FRAME\": [X, Y]}}); this one nests deeper");
        }
        names.emplace_back();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!names.empty()) names.pop_back();
        break;
      case Json::parse_event_t::key: {
        // A key event comes only inside an open object, whose entry is on top, so back() has
        // something to return. The same name in another object is no duplicate.
        std::vector<std::string>& seen = names.back();
        const std::string& name = parsed.get_ref<const std::string&>();
        RefuseControlCharacters(name, path);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
          throw UsageError("parameter file " + path + ": \"" + name +
                           "\" is given twice in one object; give each parameter and each "
                           "frame once");
        }
        seen.push_back(name);
        break;
      }
      case Json::parse_event_t::value:
        if (parsed.is_string()) RefuseControlCharacters(parsed.get_ref<const std::string&>(), path);
        break;
    }
    // Returning false would make the library drop the value from the document.
    return true;
  };
  try {
    return Json::parse(text, check);
  } catch (const Json::exception& e) {
    // The library quotes the offending token whole, of any length.
    constexpr size_t kShown = 160;
    std::string reason = e.what();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    if (reason.size() > kShown) reason = reason.substr(0, kShown) + "...";
    throw UsageError("cannot read parameter file " + path + ": " + reason);
  }
}

}  // namespace

bool HasKeys(const ParamAssignment& assignment) {
  return assignment.value.find('@') != std::string::npos;
}

ParamSetting SettingOf(const ParamAssignment& assignment) {
  ParamSetting setting;
  setting.name = assignment.name;
  setting.origin = "--set " + assignment.name + "=" + assignment.value;
  const std::string& text = assignment.value;
  if (!HasKeys(assignment)) {
    setting.constant = text;
    return setting;
  }
  const std::string form =
      ": keys are VALUE@FRAME,VALUE@FRAME,... with whole frame numbers (a point's VALUE is X,Y)";
  size_t from = 0;
  // Traced for "10,20@1,30,40@24": the '@' at 5 and the comma at 7 give value "10,20" and frame 1;
  // the next round starts at 8 and gives "30,40" and frame 24. The `<=` lets a trailing comma
  // start one more round, which finds no '@' and is refused.
  while (from <= text.size()) {
    const size_t at = text.find('@', from);
    if (at == std::string::npos) throw UsageError(setting.origin + form);
    // Searching for the comma from the '@' onward leaves a point's own comma inside its value.
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::optional<A_long> frame =
        ReadFrameNumber(std::string_view(text).substr(at + 1, end - at - 1));
    // `at == from` is a key without a value, as in "@5".
    if (at == from || !frame) throw UsageError(setting.origin + form);
    setting.keys.emplace_back(*frame, text.substr(from, at - from));
    from = end + 1;
  }
  OrderKeys(setting);
  return setting;
}

std::vector<ParamSetting> ReadParamsFile(const std::string& path) {
  const Json document =
      ParseParams(ReadRegularFile(path, "cannot read parameter file " + path, kLargestFile), path);
  if (!document.is_object()) {
    throw UsageError("parameter file " + path +
                     ": the file holds one object of parameter names to values");
  }
  std::vector<ParamSetting> settings;
  for (const auto& [name, value] : document.items()) {
    ParamSetting setting;
    setting.name = name;
    setting.origin = path + ": " + name;
    if (!value.is_object()) {
      setting.constant = ValueText(value, setting.origin);
    } else {
      for (const auto& [frameText, keyValue] : value.items()) {
        std::optional<A_long> frame = ReadFrameNumber(frameText);
        if (!frame) {
          throw UsageError(setting.origin + ": keys are named by whole frame numbers, not '" +
                           frameText + "'");
        }
        // The nesting limit lets an object through at this place, but ValueText refuses it, so a
        // key cannot hold further keys.
        setting.keys.emplace_back(*frame, ValueText(keyValue, setting.origin));
      }
      if (setting.keys.empty()) throw UsageError(setting.origin + ": an object of keys is empty");
      // The library hands out members in text order, "10" before "2", so they need sorting by
      // number. Two names that differ as text but read as one frame are also caught here, which
      // the parser's comparison of names cannot do.
      OrderKeys(setting);
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

FrameParams ResolveParams(host_runtime::Host& host, const std::vector<ParamSetting>& settings,
                          const host_runtime::Frame& frame, const FrameRate& rate) {
  const std::vector<host_runtime::AddedParam>& params = host.AddedParams();
  FrameParams result{host.DefaultValues(frame), {}};
  for (const ParamSetting& setting : settings) {
    // The index counts from 1, and the same number addresses both result.values and result.keys.
    const size_t index = FindParam(params, setting.name, setting.origin);
    const A_long key = static_cast<A_long>(index);
    if (setting.constant) {
      StoreValue(params, index, *setting.constant, frame, result.values[index], setting.origin);
      // Drops the keys of an earlier setting for this parameter, so that the later constant
      // replaces them.
      result.keys.erase(key);
      continue;
    }
    std::vector<host_runtime::ParamKey> keys;
    for (const auto& [number, text] : setting.keys) {
      // Widened to 64 bits before multiplying, so the limit is tested on the true product. With a
      // timeStep of 1001, frame 24 lies at 24024, while frame 3000000 would lie at 3003000000 and
      // is refused.
      const int64_t time = static_cast<int64_t>(number) * rate.timeStep;
      if (time > INT32_MAX) {
        throw UsageError(setting.origin + ": frame " + std::to_string(number) +
                         " lies past the host's 32-bit time at this --fps");
      }
      // Each key starts as a copy of the parameter's current record; StoreValue then overwrites
      // just the value, and the other fields stay as they were.
      host_runtime::ParamKey parameterKey{{static_cast<A_long>(time), rate.timeScale},
                                          result.values[index]};
      StoreValue(params, index, text, frame, parameterKey.def,
                 setting.origin + " (frame " + std::to_string(number) + ")");
      keys.push_back(parameterKey);
    }
    // Replaces the whole list of an earlier setting instead of merging with it. A constant stored
    // earlier remains in result.values beside the keys.
    result.keys[key] = std::move(keys);
  }
  return result;
}

}  // namespace prismdrifter
