// The plug-in's integer 16-bit conversions against the command's, for every
// value either way.
#include "levels16.h"

#include <gtest/gtest.h>

#include "images/depth_conversion.h"

namespace {

TEST(Levels16Test, EveryValueConvertsAsTheCommandConvertsIt) {
  int wrongIn = 0, wrongOut = 0;
  for (std::uint32_t v = 0; v <= 65535; ++v) {
    const auto value = static_cast<std::uint16_t>(v);
    wrongIn += prismdrifter_ofx::ModuleLevel(value) != prismdrifter::FileToHost16(value);
    wrongOut += prismdrifter_ofx::HostLevel(value) != prismdrifter::HostToFile16(value);
  }
  EXPECT_EQ(wrongIn, 0);
  EXPECT_EQ(wrongOut, 0);
}

}  // namespace
