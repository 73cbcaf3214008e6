/*
 * Checks the pixel buffer that stands for a layer: where its rows lie, how doubles become stored
 * components, and what copying, comparing and bad arguments do. A World owns its bytes and shows
 * them through a PF_LayerDef, whose data points at the top row and whose signed rowbytes leads to
 * the next one down. The definition's reserved0 points back at the World, so a copy or move has to
 * renew it. Set and Get carry Argb doubles at each depth.
 */
#include "host_runtime/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

using host_runtime::Argb;
using host_runtime::Depth;
using host_runtime::World;

struct Layout {
  Depth depth;
  A_long padding;
  bool bottomUp;
};

// The paddings 3, 6 and 12 are multiples of the component sizes 1, 2 and 4 bytes; a padding that
// breaks this is refused, as the last test shows.
const Layout kLayouts[] = {
    {Depth::k8, 0, false},  {Depth::k8, 3, true},   {Depth::k16, 0, true},
    {Depth::k16, 6, false}, {Depth::k32, 12, true}, {Depth::k32, 0, false},
};

TEST(World, RowsLieWhereRowbytesSays) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(testing::Message() << int(l.depth) << " bits, padding " << l.padding
                                    << (l.bottomUp ? ", bottom up" : ""));
    const A_long width = 5, height = 4;
    World world(width, height, l.depth, l.padding, l.bottomUp);
    const PF_LayerDef& def = *world.def();
    // At 8 bits with padding 3 this is 5 * 4 + 3 = 23, so the bottom-up world reports rowbytes
    // -23.
    const A_long stride = width * host_runtime::PixelBytes(l.depth) + l.padding;
    EXPECT_EQ(def.rowbytes, l.bottomUp ? -stride : stride);
    EXPECT_EQ(world.Bytes().size(), size_t(stride) * height);
    EXPECT_EQ(def.reserved0, &world);
    EXPECT_EQ(def.world_flags & PF_WorldFlag_DEEP, l.depth == Depth::k16 ? PF_WorldFlag_DEEP : 0);
    const unsigned char* base = world.Bytes().data();
    for (A_long y = 0; y < height; ++y) {
      // Bottom up, the top row is stored last: with a stride of 23, row 0 starts at byte 69 and
      // row 3 at byte 0.
      const A_long stored = l.bottomUp ? height - 1 - y : y;
      EXPECT_EQ(world.Row(y), base + size_t(stored) * stride);
      EXPECT_EQ(world.Row(y),
                reinterpret_cast<const unsigned char*>(def.data) + ptrdiff_t(y) * def.rowbytes);
    }
    // Every pixel keeps its own value; padding is never written.
    for (A_long y = 0; y < height; ++y)
      for (A_long x = 0; x < width; ++x) world.Set(x, y, {double(x), double(y), 7, double(x + y)});
    // Read in a second pass, so that a write landing on another pixel shows. The values stay at or
    // below 7, which each depth stores exactly.
    for (A_long y = 0; y < height; ++y)
      for (A_long x = 0; x < width; ++x)
        EXPECT_EQ(world.Get(x, y), (Argb{double(x), double(y), 7, double(x + y)}));
    for (A_long row = 0; row < height; ++row)
      for (A_long b = stride - l.padding; b < stride; ++b) EXPECT_EQ(base[row * stride + b], 0);
  }
}

TEST(World, SetCastsToTheComponentWithoutUndefinedConversions) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  World w8(1, 1, Depth::k8), w16(1, 1, Depth::k16), w32(1, 1, Depth::k32);
  // 300 is held at 255, -4 and NaN become 0, and 127.9 is cut to 127, not rounded.
  w8.Set(0, 0, {300, -4, nan, 127.9});
  EXPECT_EQ(w8.Get(0, 0), (Argb{255, 0, 0, 127}));
  // Values above 32768 are kept up to 65535, the limit of the 16-bit component.
  w16.Set(0, 0, {1e9, 32768, nan, 65535.5});
  EXPECT_EQ(w16.Get(0, 0), (Argb{65535, 32768, 0, 65535}));
  // 1e300 exceeds the float range and becomes infinity; 0.1 comes back as its nearest float.
  w32.Set(0, 0, {1e300, -inf, 0.1, -2.5});
  const Argb got = w32.Get(0, 0);
  EXPECT_EQ(got.alpha, inf);
  EXPECT_EQ(got.red, -inf);
  EXPECT_EQ(got.green, double(0.1f));
  EXPECT_EQ(got.blue, -2.5);
}

TEST(World, CopiesAndMovesPointAtThemselves) {
  World original(3, 2, Depth::k16, 2, true);
  original.Fill({1, 2, 3, 4});
  World copy(original);
  EXPECT_EQ(copy.def()->reserved0, &copy);
  EXPECT_NE(copy.def()->data, original.def()->data);
  EXPECT_TRUE(copy.SamePixels(original));
  copy.Set(2, 1, {9, 9, 9, 9});
  EXPECT_FALSE(copy.SamePixels(original)) << "copies own their pixels";

  // A move that took the definition over unchanged would leave reserved0 pointing at the emptied
  // source.
  World moved(std::move(copy));
  EXPECT_EQ(moved.def()->reserved0, &moved);
  EXPECT_EQ(moved.Get(2, 1), (Argb{9, 9, 9, 9}));
  EXPECT_EQ(moved.Get(0, 0), (Argb{1, 2, 3, 4}));

  World assigned(1, 1, Depth::k8);
  assigned = original;
  EXPECT_EQ(assigned.def()->reserved0, &assigned);
  EXPECT_EQ(assigned.depth(), Depth::k16);
  EXPECT_TRUE(assigned.SamePixels(original));
}

TEST(World, SamePixelsIgnoresPaddingAndRowOrder) {
  // Rows of 64 bytes top down against rows of 72 bytes bottom up: comparing the raw buffers would
  // not do.
  World a(4, 3, Depth::k32), b(4, 3, Depth::k32, 8, true);
  a.Fill({1, 0.5, 0.25, 0});
  b.Fill({1, 0.5, 0.25, 0});
  EXPECT_TRUE(a.SamePixels(b));
  // 1e-30 is still distinct from 0 as a float, so the comparison has no tolerance.
  b.Set(3, 2, {1, 0.5, 0.25, 1e-30});
  EXPECT_FALSE(a.SamePixels(b));
  EXPECT_FALSE(a.SamePixels(World(4, 3, Depth::k16)));
  EXPECT_FALSE(a.SamePixels(World(4, 2, Depth::k32)));
}

TEST(World, RejectsImpossibleSizesAndOutsideAccess) {
  const A_long big = std::numeric_limits<A_long>::max();
  EXPECT_THROW(World(-1, 1, Depth::k8), std::invalid_argument);
  EXPECT_THROW(World(1, -1, Depth::k8), std::invalid_argument);
  EXPECT_THROW(World(1, 1, Depth::k8, -4), std::invalid_argument);
  // 268435455 pixels of 16 bytes need about 4.29e9 bytes a row, twice what A_long holds.
  EXPECT_THROW(World(big / 8, 1, Depth::k32), std::invalid_argument) << "rowbytes overflow";
  EXPECT_THROW(World(1, 1, Depth::k8, big), std::invalid_argument) << "rowbytes overflow";
  EXPECT_THROW(World(1, 1, Depth::k32, 2), std::invalid_argument) << "misaligned rows";
  // A size of 0 is allowed, unlike a negative one, and leaves no pixel data to point at.
  World empty(0, 0, Depth::k16);
  EXPECT_EQ(empty.def()->data, nullptr);
  World w(2, 2, Depth::k8);
  EXPECT_THROW(w.Row(2), std::out_of_range);
  EXPECT_THROW(w.Row(-1), std::out_of_range);
  EXPECT_THROW(w.Get(2, 0), std::out_of_range);
  EXPECT_THROW(w.Set(-1, 0, {}), std::out_of_range);
}

}  // namespace
