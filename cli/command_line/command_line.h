// The command line of `prismdrifter`, parsed and checked into one record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line/sequence_options.h"
#include "host/effect_api.h"
#include "images/colour_request.h"
#include "images/image_limits.h"
#include "images/write_settings.h"

namespace prismdrifter {

enum class Command { kDescribe, kParams, kRender, kVersion, kPreview };
enum class RenderPath { kSmart, kPlain };

struct ParamAssignment {
  std::string name;   // as typed; matched case-insensitively
  std::string value;  // still text: its meaning depends on the parameter's type
};

struct RenderOptions {
  std::optional<std::string> input;  // none: the built-in test pattern
  std::string output;
  std::vector<ParamAssignment> assignments;
  std::optional<int> depth;  // 8, 16 or 32; none: the input's depth
  RenderPath path = RenderPath::kSmart;
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
  std::optional<PF_LRect> region;           // render pixels, right and bottom exclusive
  int threads = 0;                          // 0: every core
  bool stats = false;                       // --stats: render time, speed, threads, peak memory
  int64_t maxPixels = kDefaultMaxPixels;    // largest input image read
  bool force = false;                       // the output may replace the input
  SequenceOptions sequence;                 // --frames and the options of frame ranges
  WriteSettings write;                      // --compression and --quality
  ColourRequest colour;                     // --input/--working/--output-colorspace
  bool noClobber = false;                   // -n: never replace an existing output file
  std::optional<std::string> inputFormat;   // input "-": the format of standard input
  std::optional<std::string> outputFormat;  // output "-": the format to write to standard output
  bool quiet = false;                       // -q: no notes, no progress; errors still shown
  bool verbose = false;                     // -v: the time of each phase on stderr
};

// "-" as INPUT or OUTPUT: standard input or output.
constexpr const char* kStandardStream = "-";

// `prismdrifter preview`: the page that tunes the effect in a browser.
struct PreviewOptions {
  std::optional<std::string> input;  // none: the built-in test pattern
  int port = 0;                      // 0: a free port the system picks
  bool open = false;                 // --open: hand the address to the desktop's browser
  std::optional<FrameRange> frames;  // a %04d input's frames: the page gets a frame slider
  FrameRate rate;
  std::optional<std::string> rateNote;  // a decimal --fps near video's N x 1000/1001
  int threads = 0;
  int64_t maxPixels = kDefaultMaxPixels;
};

struct CommandLine {
  Command command = Command::kDescribe;
  bool json = false;       // describe --json
  std::string modulePath;  // empty: the module beside the executable
  RenderOptions render;
  PreviewOptions preview;
  bool helpShown = false;  // --help was answered; nothing else to do
};

// Throws UsageError with a one-line message for anything malformed.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The pieces of the option values, exposed for their own checks.
ParamAssignment ParseAssignment(const std::string& text);
int ParseDepth(const std::string& text);
RenderPath ParseRenderPath(const std::string& text);
void ParseDownsample(const std::string& text, PF_RationalScale& x, PF_RationalScale& y);
PF_LRect ParseRegion(const std::string& text);
int ParseThreads(const std::string& text);
// A TCP port, 0 to 65535 (0: any free one).
int ParsePort(const std::string& text);
// "png", ".png" or "PNG": the extension naming an image format, as "png".
std::string ParseFormat(const std::string& option, const std::string& text);

}  // namespace prismdrifter
