// Pixel worlds owned by the host runtime.
#include "host_runtime/world.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "host_state.h"
#include "live_objects.h"

namespace host_runtime {
namespace {

// Live worlds, so that a layer def's reserved0 can be trusted only when it
// names one of them.
LiveObjects<const World>& Registry() {
  // A function-local static is built on first use, so worlds created during static initialisation
  // find it ready.
  static Lasting<LiveObjects<const World>> worlds;
  return worlds.get();
}
void Register(const World* world) { Registry().Add(world); }
void Unregister(const World* world) { Registry().Remove(world); }

template <class Component>
Component ToInteger(double v) {
  constexpr double kMax = std::numeric_limits<Component>::max();
  if (!(v > 0)) return 0;  // NaN too
  if (v >= kMax) return static_cast<Component>(kMax);
  return static_cast<Component>(v);
}

float ToFloat(double v) {
  // A finite double beyond float's range has no defined conversion.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Each pixel has four equal components, so this gives 1, 2 or 4 bytes.
int ComponentBytes(Depth depth) { return PixelBytes(depth) / 4; }

}  // namespace

// A copied layer def still leads to its world, because the copy carries the same reserved0. The
// pointer is only looked up here, not followed.
const World* FindWorld(const PF_LayerDef* def) {
  if (!def || !def->reserved0) return nullptr;
  return Registry().Find(static_cast<const World*>(def->reserved0));
}

PF_PixelFormat PixelFormatOf(Depth depth) {
  switch (depth) {
    case Depth::k16:
      return PF_PixelFormat_ARGB64;
    case Depth::k32:
      return PF_PixelFormat_ARGB128;
    case Depth::k8:
      break;
  }
  return PF_PixelFormat_ARGB32;
}

int PixelBytes(Depth depth) {
  switch (depth) {
    case Depth::k16:
      return sizeof(PF_Pixel16);
    case Depth::k32:
      return sizeof(PF_PixelFloat);
    case Depth::k8:
      break;
  }
  return sizeof(PF_Pixel);
}

bool Argb::operator==(const Argb& other) const {
  return alpha == other.alpha && red == other.red && green == other.green && blue == other.blue;
}

// Checks every size before allocating, then describes the buffer in def_ and registers the world
// last, when nothing more can be refused.
World::World(A_long width, A_long height, Depth depth, A_long paddingBytes, bool bottomUp)
    : depth_(depth) {
  if (width < 0 || height < 0 || paddingBytes < 0)
    throw std::invalid_argument("world size or padding is negative");
  // Two bytes of padding suit 16-bit components but would start the second row of a float world in
  // the middle of a component.
  if (paddingBytes % ComponentBytes(depth) != 0)
    throw std::invalid_argument("padding would misalign the components of later rows");
  // Widened before multiplying, since width times pixel size can exceed 32 bits. The limit below
  // also lets the negated stride fit rowbytes.
  const long long stride = static_cast<long long>(width) * PixelBytes(depth) + paddingBytes;
  if (stride > std::numeric_limits<A_long>::max())
    throw std::invalid_argument("world rows are too long for rowbytes");
  const long long bytes = stride * height;  // both below 2^31: no overflow
  if (static_cast<unsigned long long>(bytes) > storage_.max_size())
    throw std::invalid_argument("world is too large");
  storage_ = WorldBytes(static_cast<size_t>(bytes));  // zeroed

  def_.reserved0 = this;
  def_.world_flags = PF_WorldFlag_WRITEABLE | (depth == Depth::k16 ? PF_WorldFlag_DEEP : 0);
  def_.width = width;
  def_.height = height;
  def_.rowbytes = static_cast<A_long>(bottomUp ? -stride : stride);
  if (!storage_.empty()) {
    // Bottom-up worlds point data at the last stored row and step backwards. With a stride of 16
    // and 3 rows, row 0 is at byte 32, rowbytes is -16 and row 2 is at byte 0. An empty world must
    // skip this, as a height of 0 would give a negative offset.
    const size_t firstRow = bottomUp ? static_cast<size_t>(stride * (height - 1)) : 0;
    def_.data = reinterpret_cast<PF_Pixel*>(storage_.data() + firstRow);
  }
  def_.extent_hint = {0, 0, width, height};
  def_.pix_aspect_ratio = {1, 1};
  Register(this);
}

World::World(const World& other)
    : depth_(other.depth_), storage_(other.storage_), def_(other.def_) {
  // The copied def_ still points into the other world's buffer. Carrying over the offset instead
  // of using the buffer's start keeps a bottom-up copy on its proper first row.
  if (other.def_.data) {
    const ptrdiff_t firstRow =
        reinterpret_cast<const unsigned char*>(other.def_.data) - other.storage_.data();
    def_.data = reinterpret_cast<PF_Pixel*>(storage_.data() + firstRow);
  }
  // The def must name its own world, or FindWorld would answer with the source of the copy.
  def_.reserved0 = this;
  Register(this);
}

World::World(World&& other) noexcept : depth_(other.depth_), def_(other.def_) {
  // A moved vector keeps its buffer, so data stays valid.
  storage_ = std::move(other.storage_);
  def_.reserved0 = this;
  // The source stays registered until it is destroyed, so it is left as an empty world: with
  // height 0, Row refuses every y.
  other.def_.data = nullptr;
  other.def_.width = other.def_.height = other.def_.rowbytes = 0;
  Register(this);
}

World& World::operator=(const World& other) {
  if (this != &other) {
    // The copy is made first, so a failed allocation leaves this world unchanged.
    World copy(other);
    *this = std::move(copy);
  }
  return *this;
}

World& World::operator=(World&& other) noexcept {
  if (this != &other) {
    depth_ = other.depth_;
    storage_ = std::move(other.storage_);
    def_ = other.def_;
    // Neither object changes its address, so the registry needs no update, but the def copied from
    // the other world must name this one again.
    def_.reserved0 = this;
    other.def_.data = nullptr;
    other.def_.width = other.def_.height = other.def_.rowbytes = 0;
  }
  return *this;
}

// Ends the address's entry, so that a def outliving its world is no longer matched to it.
World::~World() { Unregister(this); }

void* World::Row(A_long y) { return const_cast<void*>(static_cast<const World*>(this)->Row(y)); }

const void* World::Row(A_long y) const {
  if (y < 0 || y >= def_.height) throw std::out_of_range("row outside the world");
  // The signed, widened product allows negative rowbytes and large worlds: 40000 rows of 64000
  // bytes pass the 32-bit limit.
  return reinterpret_cast<const unsigned char*>(def_.data) +
         static_cast<ptrdiff_t>(y) * def_.rowbytes;
}

// Components come back in the depth's own units, not normalised, so equal colours at different
// depths give different numbers.
Argb World::Get(A_long x, A_long y) const {
  if (x < 0 || x >= def_.width) throw std::out_of_range("column outside the world");
  switch (depth_) {
    case Depth::k16: {
      const PF_Pixel16& p = At<PF_Pixel16>(x, y);
      return {double(p.alpha), double(p.red), double(p.green), double(p.blue)};
    }
    case Depth::k32: {
      const PF_PixelFloat& p = At<PF_PixelFloat>(x, y);
      return {double(p.alpha), double(p.red), double(p.green), double(p.blue)};
    }
    case Depth::k8:
      break;
  }
  const PF_Pixel& p = At<PF_Pixel>(x, y);
  return {double(p.alpha), double(p.red), double(p.green), double(p.blue)};
}

// Values are fitted to the depth: integer components are clamped and truncated, while float ones
// keep negatives and values above 1.
void World::Set(A_long x, A_long y, const Argb& v) {
  if (x < 0 || x >= def_.width) throw std::out_of_range("column outside the world");
  switch (depth_) {
    case Depth::k16:
      At<PF_Pixel16>(x, y) = {ToInteger<A_u_short>(v.alpha), ToInteger<A_u_short>(v.red),
                              ToInteger<A_u_short>(v.green), ToInteger<A_u_short>(v.blue)};
      return;
    case Depth::k32:
      At<PF_PixelFloat>(x, y) = {ToFloat(v.alpha), ToFloat(v.red), ToFloat(v.green),
                                 ToFloat(v.blue)};
      return;
    case Depth::k8:
      break;
  }
  At<PF_Pixel>(x, y) = {ToInteger<A_u_char>(v.alpha), ToInteger<A_u_char>(v.red),
                        ToInteger<A_u_char>(v.green), ToInteger<A_u_char>(v.blue)};
}

void World::Fill(const Argb& v) {
  for (A_long y = 0; y < def_.height; ++y)
    for (A_long x = 0; x < def_.width; ++x) Set(x, y, v);
}

// Compares stored bytes row by row through Row, so padding and row direction do not matter. For
// floats this is stricter than ==: 0.0 and -0.0 differ, while NaNs with the same bits match.
bool World::SamePixels(const World& other) const {
  if (depth_ != other.depth_ || width() != other.width() || height() != other.height())
    return false;
  const size_t rowBytes = static_cast<size_t>(width()) * PixelBytes(depth_);
  for (A_long y = 0; y < height(); ++y)
    if (rowBytes && std::memcmp(Row(y), other.Row(y), rowBytes) != 0) return false;
  return true;
}

}  // namespace host_runtime
