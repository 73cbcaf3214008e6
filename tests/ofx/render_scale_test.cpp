// A host's render scale as the ratio the module reads: the usual proxy
// scales exactly (a third stays 1/3, not 21845/65536, so Distance scales as
// the command's --downsample 1/3 does), and nothing outside (0, 64].
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_geometry.h"

namespace {

TEST(RenderScaleTest, ProxyScalesBecomeTheirExactRatios) {
  struct Case {
    double scale;
    A_long num;
    A_u_long den;  // 0: refused
  };
  const Case cases[] = {
      {1.0, 1, 1},
      {0.5, 1, 2},
      {0.25, 1, 4},
      {1.0 / 3, 1, 3},
      {2.0 / 3, 2, 3},
      {0.7, 7, 10},
      {0.125, 1, 8},
      {64.0, 64, 1},
      {0.0, 0, 0},
      {-0.5, 0, 0},
      {64.5, 0, 0},
      {1e-9, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {std::numeric_limits<double>::infinity(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const std::optional<PF_RationalScale> ratio = prismdrifter_ofx::ScaleAsRatio(c.scale);
    if (c.den == 0) {
      EXPECT_FALSE(ratio.has_value());
      continue;
    }
    ASSERT_TRUE(ratio.has_value());
    EXPECT_EQ(ratio->num, c.num);
    EXPECT_EQ(ratio->den, c.den);
  }
}

}  // namespace
