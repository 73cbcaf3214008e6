// The picture the preview renders: the one input opened at start (a still, a
// %04d sequence's frames, or the test pattern), read at each depth the page
// asks for as `render` reads it, and kept at each resolution asked for.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "command_line/command_line.h"
#include "images/image_file.h"
#include "render/frame_making.h"

namespace prismdrifter {

class PreviewSource {
 public:
  // Reads the first picture to check it. Throws UsageError as `render` does
  // for an input it cannot read, and for a %04d input without --frames.
  explicit PreviewSource(const PreviewOptions& options);

  // The frame whose picture is shown for `frame`: clamped into the range of a
  // sequence; 0 for a still.
  A_long ShownFrame(A_long frame) const;
  // The source picture (with its description) at `frame` and `depth` (none:
  // the file's own), for the frame shown.
  const SourceImage& Full(A_long frame, std::optional<int> depth);
  // The same at 1/den of its size on both axes, as the host hands it over.
  LayerToRender& Layer(A_long frame, std::optional<int> depth, A_u_long den);

  A_long width() const { return width_; }
  A_long height() const { return height_; }
  int ownDepth() const { return ownDepth_; }
  bool sequence() const { return options_.frames.has_value(); }
  // The options that `render` would be given for this source.
  RenderOptions BaseOptions(A_long frame, std::optional<int> depth, A_u_long den) const;

 private:
  using Key = std::tuple<A_long, int, A_u_long>;  // frame, depth (0: own), den
  PreviewOptions options_;
  std::map<Key, SourceImage> full_;
  std::map<Key, LayerToRender> layers_;
  A_long width_ = 0, height_ = 0;
  int ownDepth_ = 8;
};

}  // namespace prismdrifter
