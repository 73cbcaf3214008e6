// A host and a world kept by a static object made before the runtime's own
// registries were first used, as a plug-in's record is: they are destroyed
// after those registries would be, at the program's end, and must still find
// them (the address sanitizer sees any use after they went).
#include <gtest/gtest.h>

#include <memory>

#include "host_runtime/host.h"

namespace {

struct Keeper {
  std::unique_ptr<host_runtime::Host> host;
  std::unique_ptr<host_runtime::World> world;
};

// Made before main, so before any host or world exists.
Keeper& Kept() {
  static Keeper keeper;
  return keeper;
}
const bool kKeptFirst = (Kept(), true);

TEST(StaticLifetime, AHostAndAWorldKeptByAnEarlierStaticOutliveNothingTheyNeed) {
  ASSERT_TRUE(kKeptFirst);
  Kept().host = std::make_unique<host_runtime::Host>();
  Kept().world = std::make_unique<host_runtime::World>(4, 4, host_runtime::Depth::k8);
}

}  // namespace
