// `render --stats`: one line on stderr with the render's time, speed,
// threads and peak memory; the same picture as without it.
#include <regex>

#include "cli_harness.h"

namespace {

using cli_test::CliTest;

class StatsTest : public CliTest {};

TEST_F(StatsTest, PrintsOneLineOfRenderStatisticsAndTheSamePicture) {
  const cli_test::RunResult plain = Run({"render", "-o", Path("plain.png")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const cli_test::RunResult stats =
      Run({"render", "-o", Path("stats.png"), "--stats", "--threads", "2"});
  ASSERT_EQ(stats.exitCode, 0) << stats.err;
  EXPECT_TRUE(std::regex_match(
      stats.err, std::regex("prismdrifter: stats: render [0-9]+\\.[0-9]{3} s, [0-9]+\\.[0-9]{2} "
                            "Mpx/s, 2 threads, peak resident memory [1-9][0-9]*\\.[0-9] MiB\n")))
      << stats.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(cli_test::FileBytes(Path("plain.png")), cli_test::FileBytes(Path("stats.png")));
}

}  // namespace
