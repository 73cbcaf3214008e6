/*
 * Turns the argument list into one CommandLine, or throws UsageError with a message for the user.
 * It works in two passes: CLI11 first sorts the words into flags and plain strings, then the Parse
 * functions here check those strings and convert them for the chosen command only. Options that
 * were not given are skipped in the second pass, so the defaults in the option structs stand.
 * Checks that need several options at once, such as those on standard input and output, come after
 * the values they compare are settled.
 */
#include "command_line/command_line.h"

#include <CLI/CLI.hpp>
#include <climits>

#include "command_line/colour_options.h"
#include "command_line/help_texts.h"
#include "command_line/manual_page.h"
#include "command_line/usage_messages.h"
#include "command_line/write_options.h"
#include "common/errors.h"
#include "common/number_text.h"
#include "files/standard_streams.h"

namespace prismdrifter {
namespace {

const char kDownsampleForm[] =
    "--downsample takes N/D or NX/DX,NY/DY with whole numbers 1 <= N <= D";

// Reads one axis, such as "1/2". `whole` is the full option text, so that an error in one half of
// "1/2,3/x" quotes what the user typed and not just the half.
PF_RationalScale ParseRatio(std::string_view text, const std::string& whole) {
  std::vector<std::string_view> parts = SplitAt(text, '/');
  if (parts.size() != 2) throw UsageError(std::string(kDownsampleForm) + ", not '" + whole + "'");
  std::optional<int64_t> num = ReadWholeNumber(parts[0]);
  std::optional<int64_t> den = ReadWholeNumber(parts[1]);
  // The host's downsampling never enlarges, so N is at most D; both fit its
  // signed 32-bit numerator.
  if (!num || !den || *num < 1 || *den < 1 || *num > *den || *den > INT32_MAX) {
    throw UsageError(std::string(kDownsampleForm) + ", not '" + whole + "'");
  }
  // The casts cannot overflow: the denominator was held to INT32_MAX above and the numerator is no
  // larger than the denominator.
  return PF_RationalScale{static_cast<A_long>(*num), static_cast<A_u_long>(*den)};
}

// The options that only mean something with "-" as INPUT or OUTPUT, and the
// options that cannot go together.
void ReadStreamOptions(const CLI::Option* inputFormatOption, const std::string& inputFormat,
                       const CLI::Option* outputFormatOption, const std::string& outputFormat,
                       RenderOptions& options) {
  // Needs options.input already reset when no INPUT was given, and options.output filled in;
  // ParseCommandLine therefore calls this last.
  const bool fromStdin = options.input && *options.input == kStandardStream;
  const bool toStdout = options.output == kStandardStream;
  if (inputFormatOption->count() > 0) {
    if (!fromStdin) {
      throw UsageError(
          "--input-format is for reading standard input (INPUT -); a file's format is "
          "told from the file");
    }
    options.inputFormat = ParseFormat("--input-format", inputFormat);
  }
  if (outputFormatOption->count() > 0) {
    if (!toStdout) {
      throw UsageError(
          "--output-format is for writing standard output (-o -); a file's format "
          "comes from its extension");
    }
    options.outputFormat = ParseFormat("--output-format", outputFormat);
  }
  // Standard output has no extension to tell the format from, so the format is compulsory here.
  // For standard input it stays optional.
  if (toStdout && !options.outputFormat) {
    throw UsageError(
        "-o - writes standard output and needs --output-format to name the format "
        "(png, tif, exr, jpg, ...)");
  }
  if (options.quiet && options.verbose) {
    throw UsageError("-q/--quiet and -v/--verbose cannot go together; choose one");
  }
}

}  // namespace

ParamAssignment ParseAssignment(const std::string& text) {
  // Splits at the first equals sign, so the value may contain more of them: "A=b=c" gives "A" and
  // "b=c". The name may not be empty, but an empty value passes. Units and "@FRAME" keys stay in
  // the value as text, and the name is not looked up here.
  size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw UsageError("--set takes NAME=VALUE, not '" + text + "'");
  }
  return ParamAssignment{text.substr(0, equals), text.substr(equals + 1)};
}

int ParseDepth(const std::string& text) {
  // Compares the exact text, so spellings such as "08" or "16bit" are refused.
  if (text == "8") return 8;
  if (text == "16") return 16;
  if (text == "32") return 32;
  throw UsageError("--depth takes 8, 16 or 32, not '" + text + "'");
}

RenderPath ParseRenderPath(const std::string& text) {
  if (text == "smart") return RenderPath::kSmart;
  if (text == "plain") return RenderPath::kPlain;
  throw UsageError("--path takes smart or plain, not '" + text + "'");
}

// One ratio serves both axes: "1/2" sets x and y to 1/2, while "1/2,1/4" sets them apart. If the
// second ratio is bad, x has already been written when the error is thrown.
void ParseDownsample(const std::string& text, PF_RationalScale& x, PF_RationalScale& y) {
  std::vector<std::string_view> axes = SplitAt(text, ',');
  if (axes.size() == 1) {
    x = y = ParseRatio(axes[0], text);
  } else if (axes.size() == 2) {
    x = ParseRatio(axes[0], text);
    y = ParseRatio(axes[1], text);
  } else {
    throw UsageError(std::string(kDownsampleForm) + ", not '" + text + "'");
  }
}

PF_LRect ParseRegion(const std::string& text) {
  const std::string form =
      "--region takes L,T,R,B: four whole render-pixel numbers with R > L and B > T";
  std::vector<std::string_view> parts = SplitAt(text, ',');
  A_long edges[4] = {};
  if (parts.size() != 4) throw UsageError(form + ", not '" + text + "'");
  for (int i = 0; i < 4; ++i) {
    std::optional<int64_t> edge = ReadWholeNumber(parts[i]);
    // The range check has to come before the cast to 32 bits, which would otherwise turn a huge
    // number into some other edge.
    if (!edge || *edge < INT32_MIN || *edge > INT32_MAX) {
      throw UsageError(form + ", not '" + text + "'");
    }
    edges[i] = static_cast<A_long>(*edge);
  }
  PF_LRect region{edges[0], edges[1], edges[2], edges[3]};
  // Right and bottom have to lie strictly beyond left and top. "10,20,10,40" has R equal to L and
  // is refused as empty, with a message of its own because the four numbers themselves are well
  // formed.
  if (region.right <= region.left || region.bottom <= region.top) {
    throw UsageError("--region " + text + " is empty: " + form);
  }
  return region;
}

// Returns 0 unchanged; here it means every core and is not a count, so callers have to resolve it
// before using it as one. Both render and preview read their threads through this.
int ParseThreads(const std::string& text) {
  std::optional<int64_t> threads = ReadWholeNumber(text);
  if (!threads || *threads < 0 || *threads > 1024) {
    throw UsageError("--threads takes a whole number from 1 to 1024, or 0 for every core, not '" +
                     text + "'");
  }
  return static_cast<int>(*threads);
}

int ParsePort(const std::string& text) {
  std::optional<int64_t> port = ReadWholeNumber(text);
  // 65535 is the highest TCP port number; 0 passes through as the request for any free port.
  if (!port || *port < 0 || *port > 65535) {
    throw UsageError("--port takes a whole number from 1 to 65535, or 0 for any free port, not '" +
                     text + "'");
  }
  return static_cast<int>(*port);
}

// Reduces the text to a bare lower-case extension: ".PNG" and "png" both give "png". `option` is
// used only to name the right option in the error, as input and output formats share this
// function.
std::string ParseFormat(const std::string& option, const std::string& text) {
  std::string format = !text.empty() && text[0] == '.' ? text.substr(1) : text;
  // Lower-cases ASCII letters by hand, so the result does not depend on the locale.
  for (char& c : format) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Only 1 to 16 letters and digits pass. One leading dot was dropped above, but a second dot, a
  // slash or a space is refused, so "tar.gz" is not a format.
  const bool plain =
      !format.empty() && format.size() <= 16 &&
      format.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
  if (!plain) {
    throw UsageError(option + " takes a file extension naming an image format (png, tif, exr, " +
                     "jpg, ...), not '" + text + "'");
  }
  return format;
}

// CLI11 keeps references to the variables its options are bound to, so `line` and the local
// strings have to stay in place until app.parse returns. When helpShown is set, the text has
// already been written and `command` has not been chosen. Otherwise only the options of the chosen
// command have been checked; those of the others are not to be read.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app{"QZ Prismdrifter: moves, scales and turns red, green and blue apart.",
               "prismdrifter"};
  app.require_subcommand(1);
  bool versionWanted = false;
  app.add_flag("--version", versionWanted, "Print the version of this command and of the module");
  // The build writes the manual page with it; not for users, so not listed.
  bool manualPageWanted = false;
  app.add_flag("--manual-page", manualPageWanted, "Print the manual page (troff)")->group("");

  CommandLine line;
  // These are bound as text, not numbers, so that the Parse functions decide what is valid and
  // word the errors.
  std::string depth, path, downsample, region, threads;
  std::vector<std::string> assignments;

  // All four commands store into the same modulePath, which is unambiguous since one command runs
  // at a time.
  auto addModuleOption = [&line](CLI::App* command) {
    command->add_option("--module", line.modulePath,
                        "Effect module to load (default: the one beside this command)");
  };

  CLI::App* describe =
      app.add_subcommand("describe", "Registration, about text, flags, parameters");
  describe->add_flag("--json", line.json, "Print one JSON object");
  addModuleOption(describe);

  CLI::App* params = app.add_subcommand("params", "The parameters as a table");
  addModuleOption(params);

  CLI::App* render = app.add_subcommand("render", "Render an image file (or the test pattern)");
  // The optional is filled with an empty string to give the parser something to bind to. After
  // parsing it is reset if no INPUT came, so that an empty optional means the test pattern.
  render->add_option("input", line.render.input.emplace(),
                     "Input image, - for standard input (default: the built-in test pattern)");
  render
      ->add_option("-o,--output", line.render.output,
                   "Output image, format from its extension; - for standard output")
      ->required();
  // An option that fills a vector would go on taking the words after it; with extra arguments off,
  // each --set takes one, and in "--set Scale=50% in.png" the file is still INPUT.
  render
      ->add_option("--set", assignments,
                   "NAME=VALUE, a parameter by its declared name; units as params prints them "
                   "may follow (Scale=50%, Direction=90deg); keys: NAME=VALUE@FRAME,...")
      ->allow_extra_args(false);
  CLI::Option* depthOption =
      render->add_option("--depth", depth, "8, 16 or 32 (default: the input's; pattern: 8)");
  CLI::Option* pathOption = render->add_option("--path", path, "smart (default) or plain");
  CLI::Option* downsampleOption =
      render->add_option("--downsample", downsample, "N/D or NX/DX,NY/DY");
  CLI::Option* regionOption =
      render->add_option("--region", region, "L,T,R,B in render pixels: the part to render");
  CLI::Option* threadsOption = render->add_option(
      "--threads", threads, "Iteration threads, 1 to 1024 (default and 0: every core)");
  render->add_flag("--stats", line.render.stats,
                   "Print render time, megapixels per second, threads and peak memory on stderr");
  std::string maxPixels;
  CLI::Option* maxPixelsOption = render->add_option(
      "--max-pixels", maxPixels,
      "Refuse inputs with more pixels (default " + std::to_string(kDefaultMaxPixels) + ")");
  render->add_flag("--force", line.render.force, "Let the output replace the input file");
  render->add_flag("-n,--no-clobber", line.render.noClobber,
                   "Never replace an existing output file: stop with an error (exit 2) instead");
  std::string inputFormat, outputFormat;
  CLI::Option* inputFormatOption = render->add_option(
      "--input-format", inputFormat,
      "Format of standard input (png, tif, exr, jpg, ...; default: told from its first bytes)");
  CLI::Option* outputFormatOption =
      render->add_option("--output-format", outputFormat,
                         "Format written to standard output with -o - (png, exr, ...)");
  render->add_flag("-q,--quiet", line.render.quiet, "No notes and no progress; errors still shown");
  render->add_flag("-v,--verbose", line.render.verbose,
                   "Print the time of each phase (load, read, render, write) on stderr");
  addModuleOption(render);
  SequenceOptionTexts sequenceTexts;
  AddSequenceOptions(*render, sequenceTexts);
  WriteOptionTexts writeTexts;
  AddWriteOptions(*render, writeTexts);
  ColourOptionTexts colourTexts;
  AddColourOptions(*render, colourTexts);

  CLI::App* preview = app.add_subcommand(
      "preview", "Tune the effect in a browser: a page on 127.0.0.1 until Ctrl-C");
  preview->add_option("input", line.preview.input.emplace(),
                      "Input image, %04d for a sequence (default: the built-in test pattern)");
  std::string port, previewFrames, previewFps, previewThreads, previewMaxPixels;
  CLI::Option* portOption = preview->add_option("--port", port, "Port (default: any free one)");
  preview->add_flag("--open", line.preview.open, "Open the page in the desktop's browser");
  CLI::Option* previewFramesOption =
      preview->add_option("--frames", previewFrames, "N or A-B: the frames of a %04d input");
  CLI::Option* previewFpsOption = preview->add_option(
      "--fps", previewFps, "Frames per second, N, N/D or a decimal taken exactly (default 24)");
  CLI::Option* previewThreadsOption = preview->add_option(
      "--threads", previewThreads, "Iteration threads, 1 to 1024 (default and 0: every core)");
  CLI::Option* previewMaxPixelsOption =
      preview->add_option("--max-pixels", previewMaxPixels, "Refuse inputs with more pixels");
  addModuleOption(preview);

  // Set after the commands, which would otherwise take it over as their own.
  app.footer(CommandHelpFooter());
  render->footer(RenderHelpFooter());

  // Has to run before the parse. The list repeats the names given to add_subcommand above, so a
  // new command belongs in both places.
  CheckCommandWord(argc, argv, {"describe", "params", "render", "preview"});
  // The order of the handlers matters: help and missing requirements are both kinds of ParseError,
  // and the general handler would catch them if it came first.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Once a command has been named, app.help() gives that command's help, so "render --help"
    // shows the options of render.
    WriteToStandardOutput(app.help());
    line.helpShown = true;
    return line;
  } catch (const CLI::RequiredError& e) {
    // --version needs no command; the parser checks for one first.
    if (!versionWanted && !manualPageWanted) throw UsageError(UsageMessage(e, app));
  } catch (const CLI::ParseError& e) {
    throw UsageError(UsageMessage(e, app));
  }

  // The page is made from `app` itself, so the options and footers have to be in place by now. It
  // is tested before --version and wins if both are given.
  if (manualPageWanted) {
    WriteToStandardOutput(ManualPage(app, PRISMDRIFTER_VERSION));
    line.helpShown = true;
    return line;
  }
  if (versionWanted) {
    line.command = Command::kVersion;
  } else if (describe->parsed()) {
    line.command = Command::kDescribe;
  } else if (params->parsed()) {
    line.command = Command::kParams;
  } else if (preview->parsed()) {
    line.command = Command::kPreview;
    PreviewOptions& options = line.preview;
    // Undoes the emplace above when no INPUT was given, before the check for standard input below
    // looks at it.
    if (preview->get_option("input")->count() == 0) options.input.reset();
    // The tests ask whether an option was given, not whether its text is empty: "--port ''"
    // reaches ParsePort and is refused, where a test on the text would quietly fall back to the
    // default.
    if (portOption->count() > 0) options.port = ParsePort(port);
    if (previewFramesOption->count() > 0) {
      options.frames = ParseFrames(previewFrames);
      // The page's frame slider offers every frame from A to B.
      if (options.frames->step != 1) {
        throw UsageError(
            "--frames takes N or A-B for preview, whose slider offers every frame "
            "between, not '" +
            previewFrames + "'");
      }
    }
    if (previewFpsOption->count() > 0) {
      options.rate = ParseFrameRate(previewFps);
      // Made from both the typed text and the parsed rate, so it has to follow the line above.
      options.rateNote = FrameRateNote(previewFps, options.rate);
    }
    if (previewThreadsOption->count() > 0) options.threads = ParseThreads(previewThreads);
    if (previewMaxPixelsOption->count() > 0) options.maxPixels = ParseMaxPixels(previewMaxPixels);
    if (options.input && *options.input == kStandardStream) {
      throw UsageError("preview reads a file it can read again; - (standard input) is not one");
    }
  } else {
    // Only render is left: without --version or --manual-page a missing command has already
    // thrown, and the other three were tested above.
    line.command = Command::kRender;
    RenderOptions& options = line.render;
    if (render->get_option("input")->count() == 0) options.input.reset();
    if (options.input && options.input->empty()) {
      throw UsageError("INPUT is an empty name; name an image file, or - to read standard input");
    }
    // required() makes sure that -o is present, but "-o ''" satisfies it with an empty name.
    if (options.output.empty()) {
      throw UsageError("-o names no file; name the output image, or - for standard output");
    }
    // Keeps the assignments in the order they were typed.
    for (const std::string& text : assignments)
      options.assignments.push_back(ParseAssignment(text));
    if (depthOption->count() > 0) options.depth = ParseDepth(depth);
    if (pathOption->count() > 0) options.path = ParseRenderPath(path);
    if (downsampleOption->count() > 0) {
      ParseDownsample(downsample, options.downsampleX, options.downsampleY);
    }
    if (regionOption->count() > 0) options.region = ParseRegion(region);
    if (threadsOption->count() > 0) options.threads = ParseThreads(threads);
    if (maxPixelsOption->count() > 0) options.maxPixels = ParseMaxPixels(maxPixels);
    // The three groups of options kept in their own headers are read from the texts the parser
    // filled, each through the function that pairs with its Add call.
    options.sequence = ReadSequenceOptions(*render, sequenceTexts);
    options.write = ReadWriteOptions(*render, writeTexts);
    options.colour = ReadColourOptions(*render, colourTexts);
    ReadStreamOptions(inputFormatOption, inputFormat, outputFormatOption, outputFormat, options);
  }
  return line;
}

}  // namespace prismdrifter
