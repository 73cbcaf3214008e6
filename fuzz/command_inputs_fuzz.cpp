// Fuzz target: what a user hands the command. The first byte picks the input:
//   0: image file bytes (the second byte picks the extension and depth), read
//      by the command's own ReadImage from a scratch file
//   1, 2, 3: the text of --set NAME=VALUE, --region or --downsample
//   4: a whole command line, arguments separated by NUL bytes
// Only UsageError may come back; anything else escaping is a finding.
#include <OpenImageIO/imageio.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "common/errors.h"
#include "host_runtime/host.h"
#include "images/image_file.h"
#include "module/param_values.h"

namespace {

using prismdrifter::UsageError;

// Small enough that an accepted claim stays far below the fuzzer's memory limit.
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 20;

const char* const kExtensions[] = {".png", ".tif", ".exr", ".jpg", ".img"};

// A scratch directory for the process's life, removed at exit.
const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/prismdrifter-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  static const bool removedAtExit = std::atexit([] { rmdir(ScratchDirectory().c_str()); }) == 0;
  (void)removedAtExit;
  return directory;
}

void ReadImageBytes(FuzzedDataProvider& data) {
  const uint8_t choice = data.ConsumeIntegral<uint8_t>();
  const std::string path = ScratchDirectory() + "/input" + kExtensions[choice % 5];
  std::optional<host_runtime::Depth> depth;
  switch ((choice / 5) % 4) {
    case 1:
      depth = host_runtime::Depth::k8;
      break;
    case 2:
      depth = host_runtime::Depth::k16;
      break;
    case 3:
      depth = host_runtime::Depth::k32;
      break;
    default:
      break;
  }
  const std::vector<uint8_t> bytes = data.ConsumeRemainingBytes<uint8_t>();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  try {
    std::unique_ptr<host_runtime::World> world =
        prismdrifter::ReadImage(path, depth, kFuzzMaxPixels);
    if (world->width() < 1 || world->height() < 1) std::abort();
  } catch (const UsageError&) {
  }
  std::remove(path.c_str());
}

void ApplySetText(FuzzedDataProvider& data) {
  static host_runtime::Host host(PRISMDRIFTER_MODULE_PATH);
  static const bool setUp = [] {
    PF_OutData out{};
    return host.ParamsSetup(out) == PF_Err_NONE;
  }();
  if (!setUp) std::abort();
  host_runtime::Frame frame;
  frame.fullWidth = data.ConsumeIntegralInRange<A_long>(0, 1 << 16);
  frame.fullHeight = data.ConsumeIntegralInRange<A_long>(0, 1 << 16);
  frame.downsampleX = {data.ConsumeIntegralInRange<A_long>(1, 4), 4};
  frame.downsampleY = {data.ConsumeIntegralInRange<A_long>(1, 4), 4};
  host_runtime::ParamValues values = host.DefaultValues(frame);
  const std::string text = data.ConsumeRemainingBytesAsString();
  try {
    prismdrifter::ApplyAssignments(host.AddedParams(), {prismdrifter::ParseAssignment(text)}, frame,
                                   values);
  } catch (const UsageError&) {
  }
}

void ParseArguments(FuzzedDataProvider& data) {
  std::vector<std::string> args = {"prismdrifter"};
  std::string current;
  for (const char c : data.ConsumeRemainingBytesAsString()) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  args.push_back(current);
  // Help would print the whole usage on every run.
  for (const std::string& arg : args) {
    if (arg.rfind("-h", 0) == 0 || arg.rfind("--h", 0) == 0) return;
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    prismdrifter::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  } catch (const UsageError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OIIO::attribute("threads", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  switch (data.ConsumeIntegral<uint8_t>() % 5) {
    case 0:
      ReadImageBytes(data);
      break;
    case 1:
      ApplySetText(data);
      break;
    case 2:
      try {
        prismdrifter::ParseRegion(data.ConsumeRemainingBytesAsString());
      } catch (const UsageError&) {
      }
      break;
    case 3:
      try {
        PF_RationalScale x{}, y{};
        prismdrifter::ParseDownsample(data.ConsumeRemainingBytesAsString(), x, y);
        if (x.num < 1 || y.num < 1 || static_cast<A_u_long>(x.num) > x.den ||
            static_cast<A_u_long>(y.num) > y.den)
          std::abort();
      } catch (const UsageError&) {
      }
      break;
    default:
      ParseArguments(data);
      break;
  }
  return 0;
}
