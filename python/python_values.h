// Python's parameter values and render options as the text the command's
// own readers take, so that names, units, checks and messages are the
// command's: `Weight_Red=150` reads as `--set "Weight Red=150"`.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "command_line/command_line.h"
#include "module/param_keys.h"

namespace prismdrifter_python {

// A keyword's name with `_` for spaces, as the module declared it.
std::string ParamNameOf(const std::string& keyword);

// A number, a text (a popup item), or an (X, Y) pair as --set's VALUE text.
// Throws TypeError naming `origin` for anything else.
std::string ValueText(pybind11::handle value, const std::string& origin);

// NAME=VALUE as a constant setting.
prismdrifter::ParamSetting ConstantSetting(const std::string& keyword, pybind11::handle value);

// A mapping of whole frame numbers to values as keys, as
// `--set NAME=VALUE@FRAME,...` would give them.
prismdrifter::ParamSetting KeysSetting(const std::string& keyword, pybind11::handle keys);

// The render options the keywords name, read by the command's readers.
// `None` leaves the command's default. Throws ValueError with the reader's
// message, its option named as the keyword.
struct RenderChoices {
  prismdrifter::RenderOptions options;  // depth, path, downsample, region, threads
  std::optional<A_long> frame;
  prismdrifter::FrameRate rate;
};
RenderChoices ReadChoices(pybind11::handle depth, pybind11::handle path,
                          pybind11::handle downsample, pybind11::handle region,
                          pybind11::handle threads, pybind11::handle frame = pybind11::none(),
                          pybind11::handle fps = pybind11::none(),
                          pybind11::handle maxPixels = pybind11::none());

// A str as UTF-8. Throws ValueError naming `origin` for a text that has no
// UTF-8 form (a lone surrogate) or holds a NUL.
std::string TextOf(pybind11::handle text, const std::string& origin);

}  // namespace prismdrifter_python
