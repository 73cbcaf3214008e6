/*
 * Turns Python objects into the text the command's parsers read, and parse failures into Python
 * exceptions. Parameter values go through ValueText, which ConstantSetting calls once and
 * KeysSetting once per key. ReadChoices writes each render option as text and mostly hands it to a
 * parser inside AsKeyword, which rewords the error. No state is kept between calls, but the caller
 * must hold the interpreter lock.
 */
#include "python_values.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "command_line/sequence_options.h"
#include "common/errors.h"
#include "common/number_text.h"
#include "images/image_limits.h"

namespace py = pybind11;

namespace prismdrifter_python {
namespace {

// bool is refused first because it has __index__, and True would otherwise read as 1.
bool IsNumber(py::handle value) {
  if (py::isinstance<py::bool_>(value) || py::isinstance<py::str>(value)) return false;
  return py::hasattr(value, "__index__") || py::hasattr(value, "__float__");
}

std::string NumberText(py::handle value) {
  // Whole numbers take this branch so that they don't pass through a double: 9007199254740993
  // keeps its last digit, which a double would lose.
  if (py::hasattr(value, "__index__")) {
    return py::str(py::module_::import("operator").attr("index")(value)).cast<std::string>();
  }
  return prismdrifter::ShortestText(
      py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
}

// The command's readers name their option ("--depth takes ..."); here it is a keyword.
template <class Read>
auto AsKeyword(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const prismdrifter::UsageError& e) {
    // A message opening "--max-pixels takes" becomes "max_pixels takes". Hyphens change only
    // before the first space, so a minus sign later in the message stays.
    std::string message = e.what();
    if (message.rfind("--", 0) == 0) {
      message.erase(0, 2);
      std::replace(message.begin(), message.begin() + message.find(' '), '-', '_');
    }
    throw py::value_error(message);
  }
}

// A Fraction, an int or a text as "N/D" or "N".
std::string RatioText(py::handle value) {
  // An int has both attributes too, so 24 gives "24/1"; a float lacks them, and 0.5 falls through
  // to "0.5".
  if (py::hasattr(value, "numerator") && py::hasattr(value, "denominator") &&
      !py::isinstance<py::bool_>(value)) {
    return NumberText(value.attr("numerator")) + "/" + NumberText(value.attr("denominator"));
  }
  return py::str(value).cast<std::string>();
}

// backslashreplace keeps a repr with lone surrogates from failing to encode, so an error message
// can still show the value.
std::string ReprOf(py::handle value) {
  return py::repr(value).attr("encode")("utf-8", "backslashreplace").cast<std::string>();
}

}  // namespace

std::string TextOf(py::handle text, const std::string& origin) {
  py::object bytes;
  try {
    bytes = text.attr("encode")("utf-8");
  } catch (const py::error_already_set&) {
    throw py::value_error(origin + ": a text must be encodable as UTF-8 (no lone surrogates)");
  }
  std::string utf8 = bytes.cast<std::string>();
  if (utf8.find('\0') != std::string::npos) {
    throw py::value_error(origin + ": a text holds a NUL character, which no name or value takes");
  }
  return utf8;
}

std::string ParamNameOf(const std::string& keyword) {
  std::string name = keyword;
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

std::string ValueText(py::handle value, const std::string& origin) {
  // Texts come first because a str is a sequence too: "50" would otherwise be taken apart as the
  // point "5,0".
  if (py::isinstance<py::str>(value)) return TextOf(value, origin);
  if (IsNumber(value)) return NumberText(value);
  if (py::isinstance<py::sequence>(value) && py::len(value) == 2) {
    // A point: each axis a number or a text ("50%").
    py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
    auto axis = [&](py::handle v) -> std::optional<std::string> {
      if (py::isinstance<py::str>(v)) return TextOf(v, origin);
      if (IsNumber(v)) return NumberText(v);
      return std::nullopt;
    };
    std::optional<std::string> x = axis(pair[0]), y = axis(pair[1]);
    // A pair with an axis of another kind falls through to the TypeError, which shows the whole
    // value.
    if (x && y) return *x + "," + *y;
  }
  throw py::type_error(origin + ": a value is a number, a text (a popup item) or (X, Y), not " +
                       ReprOf(value));
}

prismdrifter::ParamSetting ConstantSetting(const std::string& keyword, py::handle value) {
  prismdrifter::ParamSetting setting;
  setting.name = ParamNameOf(keyword);
  // The repr names the value if ValueText throws; the stored origin uses the converted text
  // instead.
  const std::string text = ValueText(value, keyword + "=" + ReprOf(value));
  setting.origin = keyword + "=" + text;
  setting.constant = text;
  return setting;
}

prismdrifter::ParamSetting KeysSetting(const std::string& keyword, py::handle keys) {
  const std::string shown = "set_keys(" + ReprOf(py::str(keyword)) + ", " + ReprOf(keys) + ")";
  if (!py::hasattr(keys, "items")) {
    throw py::type_error(shown + ": keys are a dict of whole frame numbers to values");
  }
  prismdrifter::ParamSetting setting;
  setting.name = ParamNameOf(keyword);
  for (py::handle item : keys.attr("items")()) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    py::handle frame = pair[0];
    // Stays -1 for every refused frame: not a number, without __index__ (such as 1.0), or out of
    // range.
    long long number = -1;
    if (IsNumber(frame) && py::hasattr(frame, "__index__")) {
      py::int_ whole = py::module_::import("operator").attr("index")(frame);
      // Compared as Python ints, which have no size limit, so a huge frame is refused before the
      // cast to long long could fail.
      if (whole >= py::int_(0) && whole <= py::int_(INT32_MAX)) number = whole.cast<long long>();
    }
    if (number < 0) {
      throw py::value_error(shown + ": keys are named by whole frame numbers from 0 to " +
                            std::to_string(INT32_MAX) + ", not " + ReprOf(frame));
    }
    setting.keys.emplace_back(static_cast<A_long>(number), ValueText(pair[1], shown));
  }
  if (setting.keys.empty()) throw py::value_error(shown + ": give at least one key");
  // Pairs compare by frame first, so {10: 5, 0: 1} is shown as 1@0,5@10 whatever the mapping's
  // order.
  std::sort(setting.keys.begin(), setting.keys.end());
  // Shown as --set shows keys: NAME=VALUE@FRAME,...
  setting.origin = keyword + "=";
  for (size_t i = 0; i < setting.keys.size(); ++i) {
    setting.origin +=
        (i ? "," : "") + setting.keys[i].second + "@" + std::to_string(setting.keys[i].first);
  }
  return setting;
}

RenderChoices ReadChoices(py::handle depth, py::handle path, py::handle downsample,
                          py::handle region, py::handle threads, py::handle frame, py::handle fps,
                          py::handle maxPixels) {
  RenderChoices choices;
  prismdrifter::RenderOptions& options = choices.options;
  if (!maxPixels.is_none()) {
    // Anything but a number goes in as its repr, so the str "100" reaches the parser with its
    // quotes.
    const std::string text = IsNumber(maxPixels) ? NumberText(maxPixels) : ReprOf(maxPixels);
    options.maxPixels = AsKeyword([&] { return prismdrifter::ParseMaxPixels(text); });
  }
  if (!depth.is_none()) {
    const std::string text = py::str(depth);
    options.depth = AsKeyword([&] { return prismdrifter::ParseDepth(text); });
  }
  if (!path.is_none()) {
    const std::string text = py::str(path);
    options.path = AsKeyword([&] { return prismdrifter::ParseRenderPath(text); });
  }
  if (!downsample.is_none()) {
    std::string text;
    // Only a tuple of two sets the axes apart: (Fraction(1, 2), Fraction(1, 3)) becomes "1/2,1/3".
    if (py::isinstance<py::tuple>(downsample) && py::len(downsample) == 2) {
      py::tuple axes = py::reinterpret_borrow<py::tuple>(downsample);
      text = RatioText(axes[0]) + "," + RatioText(axes[1]);
    } else {
      text = RatioText(downsample);
    }
    AsKeyword([&] {
      prismdrifter::ParseDownsample(text, options.downsampleX, options.downsampleY);
      return 0;
    });
  }
  if (!region.is_none()) {
    std::string text;
    // A str must be tested before the sequence branch, which would put commas between its
    // characters. There (0, 0, 10, 20) becomes "0,0,10,20"; the number of edges is left to
    // ParseRegion.
    if (py::isinstance<py::str>(region)) {
      text = region.cast<std::string>();
    } else if (py::isinstance<py::sequence>(region)) {
      for (py::handle edge : region) {
        text += (text.empty() ? "" : ",") + py::str(edge).cast<std::string>();
      }
    } else {
      text = py::str(region);
    }
    options.region = AsKeyword([&] { return prismdrifter::ParseRegion(text); });
  }
  if (!threads.is_none()) {
    const std::string text = py::str(threads);
    options.threads = AsKeyword([&] { return prismdrifter::ParseThreads(text); });
  }
  if (!frame.is_none()) {
    const std::string text = py::str(frame);
    // IsNumber refuses the text "5" and True before the reader sees them. Failure here is an empty
    // optional, not a UsageError, so the message is written here.
    std::optional<int32_t> number =
        IsNumber(frame) ? prismdrifter::ReadFrameNumber(text) : std::nullopt;
    if (!number) {
      throw py::value_error("frame takes a whole number from 0 to " + std::to_string(INT32_MAX) +
                            ", not " + ReprOf(frame));
    }
    choices.frame = *number;
  }
  if (!fps.is_none()) {
    const std::string text = RatioText(fps);
    choices.rate = AsKeyword([&] { return prismdrifter::ParseFrameRate(text); });
  }
  return choices;
}

}  // namespace prismdrifter_python
