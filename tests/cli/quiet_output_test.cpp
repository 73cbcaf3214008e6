// What reaches stderr: nothing of the image library's debugging, our own
// words when --threads asks for more cores than there are, and --stats for a
// frame range (per frame too with -v), reporting the threads that ran.
#include <OpenImageIO/imagebuf.h>
#include <sched.h>

#include <regex>
#include <string>

#include "cli_harness.h"

namespace cli_test {
namespace {

using QuietOutputTest = CliTest;

int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::string Threads(int n) { return std::to_string(n) + (n == 1 ? " thread" : " threads"); }

TEST_F(QuietOutputTest, StderrSaysOnlyOurOwnLines) {
  // GPS in a JPEG: OpenImageIO's OpenEXR writer prints a debug line about it.
  OIIO::ImageBuf photo(OIIO::ImageSpec(24, 16, 3, OIIO::TypeDesc::UINT8));
  const float latitude[3] = {55.0f, 58.0f, 30.0f};
  photo.specmod().attribute("GPS:Latitude", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 3), latitude);
  ASSERT_TRUE(photo.write(Path("gps.jpg"))) << photo.geterror();

  const int cores = Cores();
  const std::string stats = "prismdrifter: stats: ";
  const auto figuresOn = [](const std::string& threads) {
    return "render [0-9]+\\.[0-9]{3} s, [0-9]+\\.[0-9]{2} Mpx/s, " + threads +
           ", peak resident memory [0-9]+\\.[0-9] MiB\n";
  };
  const std::string figures = figuresOn(Threads(cores));
  // Left to the host, a frame runs on as many as its work is worth.
  const std::string framesFigures = figuresOn("[1-9][0-9]* threads?");
  const std::string frames = "-o " + Path("f.%04d.png") + " --frames 1-3";
  const struct {
    std::string args;  // after "render", split at spaces
    std::string err;   // the whole of stderr, as a regular expression
  } rows[] = {
      {Path("gps.jpg") + " -o " + Path("gps.exr") + " -q", ""},
      {"-o " + Path("t.png") + " --threads 1024 --stats",
       "prismdrifter: note: --threads 1024: this machine gives [0-9]+ cores? to this process; "
       "rendering on " +
           Threads(cores) + "\n" + stats + figures},
      {"-o " + Path("t.png") + " --threads 1024 -q --stats", stats + figures},
      {frames + " --stats", stats + "3 frames: " + framesFigures},
      // Frames are read on several threads, so they may be rendered out of order.
      {frames + " --stats -v", "(" + stats + "frame [123]: " + framesFigures + "){3}" + stats +
                                   "3 frames: " + framesFigures + "prismdrifter: times: [^\n]*\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    std::vector<std::string> args{"render"};
    for (size_t at = 0, end = 0; at < row.args.size(); at = end + 1) {
      end = row.args.find(' ', at);
      if (end == std::string::npos) end = row.args.size();
      args.push_back(row.args.substr(at, end - at));
    }
    RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(row.err))) << run.err;
  }
}

}  // namespace
}  // namespace cli_test
