/*
 * Drives the suites a test host lends to a module through the same C function pointers a module
 * would use. A test opens a CallScope for its host, takes the basic suite from MakeInData,
 * acquires a suite by name and version and casts the result to that suite's struct. The scope ties
 * the callbacks to a host, so an acquire outside one is refused. The host counts and logs what is
 * taken and given back, and faults set on it change what its callbacks answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host_runtime/host.h"

namespace {

using host_runtime::CallScope;
using host_runtime::Depth;
using host_runtime::Host;
using host_runtime::World;

// A marker that is compared but not dereferenced; unlike null, it also shows a refused call that
// cleared the out pointer.
const void* const kUntouched = reinterpret_cast<const void*>(0x1234);

TEST(BasicSuite, CountsWhatIsHeldAndRefusesWithoutTouchingTheOutPointer) {
  Host host;
  host.faults.refusedSuites.insert(kPFWorldSuite);
  host.faults.refusedSuites.insert(kPFIterateFloatSuite);
  CallScope scope(host);
  const SPBasicSuite* basic = host.MakeInData().pica_basicP;
  ASSERT_NE(basic, nullptr);

  struct Refused {
    const char* name;
    A_long version;
  };
  // Three grounds for refusal: the first two suites are in the fault plan, version 2 of the ANSI
  // suite is not offered, and the last two names are unknown, since names are matched with their
  // case.
  for (const Refused& r :
       {Refused{kPFWorldSuite, 2}, Refused{kPFIterateFloatSuite, 1}, Refused{kPFANSISuite, 2},
        Refused{"PF Unknown Suite", 1}, Refused{"pf ansi suite", 1}}) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.version));
    const void* suite = kUntouched;
    EXPECT_EQ(basic->AcquireSuite(r.name, r.version, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, kUntouched);
  }
  EXPECT_EQ(host.SuitesHeld(), 0);
  EXPECT_TRUE(host.SuiteLog().empty());

  const void* ansi = nullptr;
  const void* ansiAgain = nullptr;
  const void* iterate16 = nullptr;
  ASSERT_EQ(basic->AcquireSuite(kPFANSISuite, 1, &ansi), kSPNoError);
  ASSERT_EQ(basic->AcquireSuite(kPFANSISuite, 1, &ansiAgain), kSPNoError);
  ASSERT_EQ(basic->AcquireSuite(kPFIterate16Suite, 2, &iterate16), kSPNoError);
  EXPECT_NE(ansi, nullptr);
  // Both acquires give the same pointer yet count as two holds, so two releases are due.
  EXPECT_EQ(ansi, ansiAgain);
  EXPECT_EQ(host.SuitesHeld(), 3);
  EXPECT_EQ(host.SuitesHeldByName(),
            (std::map<std::string, int>{{kPFANSISuite, 2}, {kPFIterate16Suite, 1}}));

  EXPECT_EQ(basic->ReleaseSuite(kPFANSISuite, 1), kSPNoError);
  EXPECT_EQ(basic->ReleaseSuite(kPFIterate16Suite, 2), kSPNoError);
  // A name whose count returns to 0 leaves the map, as the iterate16 suite does here.
  EXPECT_EQ(host.SuitesHeldByName(), (std::map<std::string, int>{{kPFANSISuite, 1}}));
  EXPECT_EQ(basic->ReleaseSuite(kPFANSISuite, 1), kSPNoError);
  EXPECT_EQ(host.SuitesHeld(), 0);
  // One release too many stays visible.
  EXPECT_NE(basic->ReleaseSuite(kPFANSISuite, 1), kSPNoError);
  // The count went from 1 to 0 and now to -1: the surplus release returns an error but is still
  // counted, and it is the last line of the log below.
  EXPECT_EQ(host.SuitesHeldByName(), (std::map<std::string, int>{{kPFANSISuite, -1}}));

  EXPECT_EQ(host.SuiteLog(),
            (std::vector<std::string>{"acquire PF ANSI Suite 1", "acquire PF ANSI Suite 1",
                                      "acquire PF iterate16 Suite 2", "release PF ANSI Suite 1",
                                      "release PF iterate16 Suite 2", "release PF ANSI Suite 1",
                                      "release PF ANSI Suite 1"}));
}

TEST(BasicSuite, ServesOnlyTheHostOfTheCallingThread) {
  Host first, second;
  // Fetching the pointer needs no scope, but using it does. The pointer taken from the first host
  // also serves the second, because the open scope decides which host answers.
  const SPBasicSuite* basic = first.MakeInData().pica_basicP;
  const void* suite = kUntouched;
  EXPECT_EQ(basic->AcquireSuite(kPFANSISuite, 1, &suite), kSPSuiteNotFoundError)
      << "no host serves this thread";
  EXPECT_EQ(suite, kUntouched);
  {
    CallScope outer(first);
    {
      // Scopes nest: this one puts the second host in charge, and its end hands the thread back to
      // the first, so each ends up with one hold.
      CallScope inner(second);
      ASSERT_EQ(basic->AcquireSuite(kPFANSISuite, 1, &suite), kSPNoError);
    }
    ASSERT_EQ(basic->AcquireSuite(kPFANSISuite, 1, &suite), kSPNoError);
  }
  EXPECT_EQ(first.SuitesHeld(), 1);
  EXPECT_EQ(second.SuitesHeld(), 1);
  first.faults.nullBasicSuite = true;
  EXPECT_EQ(first.MakeInData().pica_basicP, nullptr);
}

TEST(AnsiSuite, SprintfNeverWritesPastTheMessageBuffer) {
  Host host;
  CallScope scope(host);
  const void* suite = nullptr;
  ASSERT_EQ(host.MakeInData().pica_basicP->AcquireSuite(kPFANSISuite, 1, &suite), kSPNoError);
  const auto* ansi = static_cast<const PF_ANSICallbacksSuite1*>(suite);

  char buffer[400];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ansi->sprintf(buffer, "v%d.%d.%d - %s", 1, 0, 0, "x"), 10);
  EXPECT_STREQ(buffer, "v1.0.0 - x");

  const std::string longText(300, 'a');
  std::memset(buffer, '#', sizeof buffer);
  // Of 300 characters 255 are kept, with the terminator at index 255, so the marks must be intact
  // from index 256 on. The result is the stored length, not the 300 that snprintf would return.
  EXPECT_EQ(ansi->sprintf(buffer, "%s", longText.c_str()), 255);
  EXPECT_EQ(std::string(buffer), longText.substr(0, 255));
  for (size_t i = 256; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
  EXPECT_EQ(ansi->pow(2, 10), 1024);
  EXPECT_EQ(ansi->atan2(0, -1), std::atan2(0.0, -1.0));
}

TEST(WorldSuite, ReportsTheFormatOfStandInWorldsOnly) {
  Host host;
  CallScope scope(host);
  const void* suite = nullptr;
  ASSERT_EQ(host.MakeInData().pica_basicP->AcquireSuite(kPFWorldSuite, 2, &suite), kSPNoError);
  const auto* worlds = static_cast<const PF_WorldSuite2*>(suite);

  for (const Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
    World world(2, 2, depth, 0, true);
    // The copy lies at another address, but its reserved0 still points to the World, and that must
    // be enough to find the format.
    PF_LayerDef lent = *world.def();  // as a layer parameter hands it on
    PF_PixelFormat format = 0;
    EXPECT_EQ(worlds->PF_GetPixelFormat(&lent, &format), PF_Err_NONE);
    EXPECT_EQ(format, host_runtime::PixelFormatOf(depth));
  }
  PF_LayerDef foreign;
  std::memset(&foreign, 0, sizeof foreign);
  // Not null, yet not a World either: a mere null check would accept it.
  foreign.reserved0 = &foreign;
  PF_PixelFormat format = 42;
  EXPECT_EQ(worlds->PF_GetPixelFormat(&foreign, &format), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(format, 42);

  World world(1, 1, Depth::k32);
  host.faults.reportedPixelFormat = 0x12345678;
  EXPECT_EQ(worlds->PF_GetPixelFormat(world.def(), &format), PF_Err_NONE);
  EXPECT_EQ(format, 0x12345678);

  host_runtime::CallFault fault;
  fault.call = "PF_GetPixelFormat";
  fault.code = PF_Err_INTERNAL_STRUCT_DAMAGED;
  host.faults.calls.push_back(fault);
  format = 42;
  // The planned error wins over the reported format, which is still set, and leaves the out value
  // at 42.
  EXPECT_EQ(worlds->PF_GetPixelFormat(world.def(), &format), PF_Err_INTERNAL_STRUCT_DAMAGED);
  EXPECT_EQ(format, 42);
  // Three depths, the foreign layer, the overridden format and the planned error make six: failed
  // calls are logged too.
  EXPECT_EQ(host.Calls().size(), 6u);
}

}  // namespace
