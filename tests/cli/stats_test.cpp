// `render --stats`: one line on stderr with the render's time, speed,
// threads and peak memory; the same picture as without it.
#include <regex>

#include "cli_harness.h"
#include "test_images.h"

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

// The threads said are those the render ran on: a frame of one row runs on
// one whatever --threads asks, and so does a frame too small to share out
// when the host chooses.
TEST_F(StatsTest, SaysTheThreadsTheRenderRanOn) {
  cli_test::WriteImage(Path("row.png"), cli_test::MakeInput(40, 1, 4, OIIO::TypeDesc::UINT8));
  cli_test::WriteImage(Path("small.png"), cli_test::MakeInput(23, 17, 4, OIIO::TypeDesc::UINT8));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each line's end after "render ... Mpx/s, "
  } cases[] = {
      {"one row, two threads asked",
       {Path("row.png"), "-o", Path("a.png"), "--threads", "2"},
       {""}},
      {"a small frame, the host's choice", {Path("small.png"), "-o", Path("b.png")}, {""}},
      {"frames of one row",
       {Path("row.png"), "-o", Path("c.%d.png"), "--frames", "1-2", "--threads", "2", "-v"},
       {"frame 1: ", "frame 2: ", "2 frames: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"render", "--stats"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const cli_test::RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> said;
    const std::regex line("prismdrifter: stats: (.*)render [0-9.]+ s, [0-9.]+ Mpx/s, 1 thread,");
    for (std::sregex_iterator it(run.err.begin(), run.err.end(), line), end; it != end; ++it) {
      said.push_back((*it)[1]);
    }
    EXPECT_EQ(said, c.lines) << run.err;
  }
}

}  // namespace
