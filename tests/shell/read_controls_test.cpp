// The control values read out of the host's parameter array at render time.
// Indices are written as numbers here: they are what hosts and saved
// projects rely on, so a change in the table must fail this test.
#include "shell/read_controls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ReadControls, EachValueComesFromItsIndex) {
  PF_InData in;
  std::memset(&in, 0, sizeof in);
  in.downsample_x = {1, 2};
  in.downsample_y = {2, 3};
  PF_ParamDef defs[16];
  std::memset(defs, 0, sizeof defs);
  PF_ParamDef* params[16] = {};  // index 0, the input layer, is not read
  for (int i = 1; i < 16; ++i) params[i] = &defs[i];
  defs[2].u.td.x_value = 11 << 16;
  defs[2].u.td.y_value = 12 << 16;
  defs[3].u.fs_d.value = 3.5;
  defs[4].u.ad.value = 44 << 16;
  defs[5].u.fs_d.value = 55.0;
  defs[6].u.ad.value = 66 << 16;
  defs[9].u.fs_d.value = 9.0;
  defs[10].u.fs_d.value = 10.0;
  defs[11].u.fs_d.value = -11.0;
  defs[13].u.ad.value = 133 << 16;
  defs[14].u.pd.value = 2;
  defs[15].u.pd.value = 4;

  const RenderControls c = ReadRenderControls(&in, params);
  EXPECT_EQ(c.anchorX, 11 << 16);
  EXPECT_EQ(c.anchorY, 12 << 16);
  EXPECT_EQ(c.distance, 3.5);
  EXPECT_EQ(c.direction, 44 << 16);
  EXPECT_EQ(c.scale, 55.0);
  EXPECT_EQ(c.rotation, 66 << 16);
  EXPECT_EQ(c.weights[0], 9.0);
  EXPECT_EQ(c.weights[1], 10.0);
  EXPECT_EQ(c.weights[2], -11.0);
  EXPECT_EQ(c.hueShift, 133 << 16);
  EXPECT_EQ(c.blendMethod, 2);
  EXPECT_EQ(c.tiling, 4);
  EXPECT_EQ(c.downsampleX.num, 1);
  EXPECT_EQ(c.downsampleX.den, 2u);
  EXPECT_EQ(c.downsampleY.num, 2);
  EXPECT_EQ(c.downsampleY.den, 3u);
}

}  // namespace
