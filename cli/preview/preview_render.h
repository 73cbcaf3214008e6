// One render the page asks for, made the way `render` makes it: the same
// reading, parameter values (keys included), downsampled layer and render
// path, so the download is the file the shown command writes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "common/errors.h"
#include "host_runtime/host.h"
#include "preview/preview_source.h"

namespace prismdrifter {

struct PreviewSettings {
  std::vector<ParamAssignment> assignments;  // `--set` texts, keys included
  std::optional<int> depth;                  // none: the input's own
  A_u_long proxyDen = 1;                     // 1: full resolution; else the host's 1/den
  A_long frame = 0;                          // sequences only
};

// A value the module does not take: the command's one-line message and the
// parameter it names (empty when it names none).
struct BadSetting : UsageError {
  BadSetting(const std::string& message, std::string param)
      : UsageError(message), param(std::move(param)) {}
  std::string param;
};

struct PreviewImage {
  std::unique_ptr<host_runtime::World> image;
  FileDescription description;  // for writing, as `render` writes it
  bool fromFile = false;        // false: the test pattern, written without a source
  double renderMilliseconds = 0;
};

// Throws BadSetting for a parameter value, UsageError/ModuleError otherwise.
PreviewImage RenderPreview(host_runtime::Host& host, PreviewSource& source,
                           const PreviewSettings& settings);

// The picture as 8-bit straight RGBA rows for the page's canvas: 16-bit host
// values scaled from 32768, float clamped to 0..1, both rounded.
std::string DisplayBytes(const host_runtime::World& image);

// The PNG file `render -o NAME.png` writes of `rendered`.
std::string PngBytes(const PreviewImage& rendered);

}  // namespace prismdrifter
