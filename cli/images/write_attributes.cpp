/*
 * Checks the compression, quality and chroma options against a table of what six output formats
 * take, then turns them into attributes for OpenImageIO's writers. Both public functions look the
 * format up in the same table and read the method with the same parser. They differ in how they
 * fail: the check throws UsageError, while applying silently leaves out a compression it cannot
 * read. The check therefore has to run first, on a target of the same format.
 */
#include "images/write_attributes.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/number_text.h"

namespace prismdrifter {
namespace {

// A compression method and the levels it takes after a colon (none: 0, 0).
struct Method {
  std::string_view name;
  int minLevel = 0;
  // Zero also means that the method takes no level at all. PNG's zip can still accept level 0
  // because only the maximum is tested for this.
  int maxLevel = 0;
};

// What each writer honours. OpenImageIO answers an unknown method by silently
// writing its default, so every name is checked here first.
struct FormatRules {
  // Compared exactly with the writer's format_name(), so the spelling and lower case matter.
  std::string_view format;  // OpenImageIO's name
  std::string_view shown;   // in messages
  // An empty list, as for JPEG, makes --compression an error for the format.
  std::vector<Method> methods;
  bool quality = false;
};

// Built on the first call and never changed afterwards, so the pointers RulesOf hands out into
// this vector stay valid until the program exits.
const std::vector<FormatRules>& AllRules() {
  static const std::vector<FormatRules> rules = {
      {"png", "PNG", {{"none"}, {"zip", 0, 9}}, false},
      {"tiff", "TIFF", {{"none"}, {"lzw"}, {"zip", 1, 9}, {"packbits"}}, false},
      {"openexr",
       "OpenEXR",
       {{"none"},
        {"rle"},
        {"zip", 1, 9},
        {"zips", 1, 9},
        {"piz"},
        {"pxr24"},
        {"b44"},
        {"b44a"},
        {"dwaa", 1, 1000},
        {"dwab", 1, 1000}},
       false},
      {"targa", "Targa", {{"none"}, {"rle"}}, false},
      {"jpeg", "JPEG", {}, true},
      {"webp", "WebP", {{"lossless"}}, true},
  };
  return rules;
}

const FormatRules* RulesOf(const std::string& format) {
  for (const FormatRules& rules : AllRules()) {
    if (rules.format == format) return &rules;
  }
  // Null is an ordinary answer here: both callers must handle a format outside the table.
  return nullptr;
}

// "A, B and C".
std::string ListOfFormats(bool quality) {
  std::vector<std::string_view> names;
  for (const FormatRules& rules : AllRules()) {
    // With `quality` false this gives "PNG, TIFF, OpenEXR, Targa and WebP", and with true "JPEG
    // and WebP".
    if (quality ? rules.quality : !rules.methods.empty()) names.push_back(rules.shown);
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

// A method with levels is listed bare and as a range, since both forms are accepted: TIFF gives
// "none, lzw, zip, zip:1 to zip:9, packbits".
std::string ListOfMethods(const FormatRules& rules) {
  std::string list;
  for (const Method& method : rules.methods) {
    if (!list.empty()) list += ", ";
    list += method.name;
    if (method.maxLevel > 0) {
      const std::string name(method.name);
      list += ", " + name + ":" + std::to_string(method.minLevel) + " to " + name + ":" +
              std::to_string(method.maxLevel);
    }
  }
  return list;
}

std::string Lowercase(std::string text) {
  // The inner cast matters: std::tolower is undefined for a negative char, which bytes above 0x7F
  // can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The method's canonical name and its level, if given.
struct Compression {
  std::string method;
  std::optional<int> level;
};

// Nothing when `text` is not one the format takes.
std::optional<Compression> ReadCompression(const FormatRules& rules, const std::string& text) {
  const std::string lower = Lowercase(text);
  const size_t colon = lower.find(':');
  // Without a colon `colon` is npos, and substr then takes the whole text as the name.
  const std::string name = lower.substr(0, colon);
  for (const Method& method : rules.methods) {
    if (method.name != name) continue;
    if (colon == std::string::npos) return Compression{name, std::nullopt};
    // A level on a method without levels, such as "lzw:5", is refused rather than ignored.
    if (method.maxLevel == 0) return std::nullopt;
    std::optional<int64_t> level = ReadWholeNumber(std::string_view(lower).substr(colon + 1));
    // The range is tested on the 64-bit number, so the narrowing to int below cannot overflow. For
    // TIFF "zip:9" passes and "zip:12" does not.
    if (!level || *level < method.minLevel || *level > method.maxLevel) return std::nullopt;
    return Compression{name, static_cast<int>(*level)};
  }
  return std::nullopt;
}

}  // namespace

void CheckWriteSettings(const WriteSettings& settings, const std::string& target) {
  if (!settings.compression && !settings.quality && !settings.subsampling) return;
  // Created only to learn which format the target's name selects; no file is opened through it.
  std::unique_ptr<OIIO::ImageOutput> writer = OIIO::ImageOutput::create(target);
  if (!writer) {
    // Fetching the message also clears it from OpenImageIO's pending error.
    OIIO::geterror();  // the writable-format check says it
    return;
  }
  const std::string format = writer->format_name();
  const FormatRules* rules = RulesOf(format);
  std::string shown = rules ? std::string(rules->shown) : format;
  if (!rules) {
    // A format outside the table has no display name, so its own is shown in capitals: "bmp"
    // becomes "BMP".
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (settings.compression) {
    if (!rules || rules->methods.empty()) {
      throw UsageError("--compression applies to " + ListOfFormats(false) + " output, not " +
                       shown + " ('" + target + "')");
    }
    if (!ReadCompression(*rules, *settings.compression)) {
      throw UsageError("--compression takes " + ListOfMethods(*rules) + " for " + shown +
                       " output, not '" + *settings.compression + "'");
    }
  }
  // Chroma subsampling has no column in the table, so JPEG is tested by name.
  if (settings.subsampling && format != "jpeg") {
    throw UsageError("--subsampling applies to JPEG output, not " + shown + " ('" + target + "')");
  }
  if (settings.quality && (!rules || !rules->quality)) {
    throw UsageError("--quality applies to " + ListOfFormats(true) + " output, not " + shown +
                     " ('" + target + "')");
  }
}

void ApplyWriteSettings(OIIO::ImageSpec& spec, const WriteSettings& settings,
                        const std::string& format, const std::string& sourceSubsampling) {
  const FormatRules* rules = RulesOf(format);
  std::optional<Compression> compression;
  // Stays empty for a format outside the table, whatever the settings hold.
  if (rules && settings.compression) compression = ReadCompression(*rules, *settings.compression);

  if (format == "png") {
    // The PNG writer takes its zlib level from an attribute of its own.
    int level = kDefaultPngLevel;
    // "none" becomes level 0, which is zlib without compression; "zip" alone keeps the default of
    // 4, and "zip:9" gives 9.
    if (compression) level = compression->method == "none" ? 0 : compression->level.value_or(level);
    spec.attribute("png:compressionLevel", level);
    return;
  }
  if (compression) {
    // Written from the parsed parts, so "ZIP:6" as typed reaches the writer as "zip:6".
    spec.attribute("compression", compression->level ? compression->method + ":" +
                                                           std::to_string(*compression->level)
                                                     : compression->method);
  }
  if (settings.quality) {
    spec.attribute("CompressionQuality", *settings.quality);
  } else if (format == "jpeg") {
    // Only JPEG gets a default quality; for other formats the attribute is left unset.
    spec.attribute("CompressionQuality", kDefaultJpegQuality);
  }
  if (format == "jpeg") {
    // libjpeg's own default, 4:2:0, would halve the colour fringes' resolution.
    std::string subsampling = "4:4:4";
    // The setting wins over the source. An empty source value, or one outside the three known ones
    // such as 4:1:1, leaves 4:4:4 in place.
    if (settings.subsampling) {
      subsampling = *settings.subsampling;
    } else if (IsJpegSubsampling(sourceSubsampling)) {
      subsampling = sourceSubsampling;
    }
    spec.attribute("jpeg:subsampling", subsampling);
  }
}

}  // namespace prismdrifter
