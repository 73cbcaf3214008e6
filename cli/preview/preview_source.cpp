/*
 * Reads the input's pictures and prepares layers from them at reduced sizes, keeping a few of both
 * in two maps keyed by frame, depth and denominator. Layer takes its picture from Full, so several
 * sizes of one frame need one read of the file while that picture is kept. The references both
 * return point into the maps and last only until a later call pushes their entry out.
 */
#include "preview/preview_source.h"

#include <algorithm>

#include "common/errors.h"
#include "render/frame_pattern.h"

namespace prismdrifter {
namespace {

// A frame at a few depths and its proxy; beyond that a new picture pushes the
// lowest key out (a 3840x2160 float picture alone is 133 MB), so scrubbing
// through a sequence holds little memory.
constexpr size_t kKeptFull = 3;
constexpr size_t kKeptLayers = 4;

// Call this before inserting, since the new entry may itself have the lowest key and would be
// erased at once. With three pictures kept and a limit of three, one goes and the new one makes
// three again.
template <class Map>
void MakeRoom(Map& map, size_t kept) {
  while (map.size() >= kept) map.erase(map.begin());
}

}  // namespace

PreviewSource::PreviewSource(const PreviewOptions& options) : options_(options) {
  if (options.input && HasFramePattern(*options.input, "input") && !options.frames) {
    throw UsageError("input " + *options.input +
                     " names a frame sequence; --frames says which frames the page offers");
  }
  // This fills the entry for the first frame at the file's own depth, so a request for the same
  // picture finds it already read.
  const SourceImage& first = Full(options.frames ? options.frames->first : 0, std::nullopt);
  width_ = first.world->width();
  height_ = first.world->height();
  ownDepth_ = static_cast<int>(first.world->depth());
}

// The frame is used as given, not clamped; Full and Layer pass it through ShownFrame first.
RenderOptions PreviewSource::BaseOptions(A_long frame, std::optional<int> depth,
                                         A_u_long den) const {
  RenderOptions render;
  if (options_.input) render.input = PathOfFrame(*options_.input, frame);
  render.depth = depth;
  render.downsampleX = render.downsampleY = PF_RationalScale{1, den};
  render.threads = options_.threads;
  render.maxPixels = options_.maxPixels;
  if (options_.frames) {
    render.sequence.frames = FrameRange{frame, frame, 1};
    render.sequence.rate = options_.rate;
  }
  return render;
}

A_long PreviewSource::ShownFrame(A_long frame) const {
  // A still is the same picture at every frame: read once, not per frame asked.
  if (!options_.frames) return 0;
  // With frames 10 to 20, a request for 25 shows 20 and one for 3 shows 10.
  return std::clamp(frame, options_.frames->first, options_.frames->last);
}

const SourceImage& PreviewSource::Full(A_long frame, std::optional<int> depth) {
  frame = ShownFrame(frame);
  // Depth 0 in the key means none was asked for, so a file's own depth and the same depth asked
  // for by number are separate entries.
  const Key key{frame, depth.value_or(0), 1};
  auto found = full_.find(key);
  if (found != full_.end()) return found->second;
  const RenderOptions render = BaseOptions(frame, depth, 1);
  std::vector<SourceImage> sources = ReadSources(render.input, render);
  if (sources.size() > 1) {
    throw UsageError("cannot read input " + *render.input + ": it holds " +
                     std::to_string(sources.size()) +
                     " subimages, and the preview shows one picture");
  }
  // Room is made only after the read has succeeded, so a read that throws pushes nothing out.
  MakeRoom(full_, kKeptFull);
  return full_.emplace(key, std::move(sources.front())).first->second;
}

LayerToRender& PreviewSource::Layer(A_long frame, std::optional<int> depth, A_u_long den) {
  frame = ShownFrame(frame);
  const Key key{frame, depth.value_or(0), den};
  auto found = layers_.find(key);
  if (found != layers_.end()) return found->second;
  const SourceImage& full = Full(frame, depth);
  // PrepareLayer gets a World of its own, made from the full one, which stays in full_ for other
  // sizes.
  LayerToRender prepared = PrepareLayer(std::make_unique<host_runtime::World>(*full.world),
                                        BaseOptions(frame, depth, den));
  MakeRoom(layers_, kKeptLayers);
  return layers_.emplace(key, std::move(prepared)).first->second;
}

}  // namespace prismdrifter
