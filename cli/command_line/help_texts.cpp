/*
 * Keeps the examples and exit statuses as plain data and lays them out as the footers that close
 * the help output. The footer functions call the data functions and add only spacing and line
 * breaks. ManualPage reads the same data and escapes it for troff itself, so the strings here must
 * stay free of markup.
 */
#include "command_line/help_texts.h"

#include "common/errors.h"

namespace prismdrifter {
namespace {

// `text` broken into lines of at most `width` characters where it has
// spaces, every line after the first indented by `indent` spaces.
std::string Wrapped(const std::string& text, size_t indent, size_t width) {
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The indent counts on the first line too, because the caller has already filled those
    // columns. With indent 12 and width 79 a line holds at most 67 characters. A longer word is
    // not split: it stands alone on a line that runs over.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

}  // namespace

std::vector<HelpExample> RenderExamples() {
  return {
      {"prismdrifter render -o pattern.png --set Distance=12", "the built-in test pattern"},
      {"prismdrifter render photo.jpg -o drift.jpg --set Distance=20 --set \"Blend Method=Negative "
       "Add\"",
       "a photo, two parameters by name"},
      {"prismdrifter render plate.exr -o half.exr --downsample 1/2 --set Anchor=25%,50%",
       "at half resolution, the anchor in percent of the picture"},
      {"prismdrifter render shot.%04d.exr -o drift.%04d.exr --frames 1-48 --set Distance=0@1,40@48",
       "frames 1 to 48, Distance keyed from 0 to 40 pixels"},
  };
}

std::vector<ExitStatusMeaning> ExitStatuses() {
  return {
      {std::to_string(kExitSuccess), "success"},
      {std::to_string(kExitModuleError), "the module returned an error code; the message names it"},
      {std::to_string(kExitUsage),
       "a usage error or bad input (an unknown option or parameter, a value out of range, an "
       "unreadable input, a failed write), named in one line; no output file is left"},
      {"130, 143", "ended by Ctrl-C or SIGTERM, its temporary files removed"},
  };
}

std::string CommandHelpFooter() {
  std::string text = "Exit status:\n";
  for (const ExitStatusMeaning& status : ExitStatuses()) {
    // Two spaces plus a field of 10 make the 12 columns that Wrapped indents by, so "130, 143"
    // gets 2 spaces of padding. Codes must not exceed 10 characters, since the subtraction is
    // unsigned and would wrap around.
    text += "  " + status.codes + std::string(10 - status.codes.size(), ' ') +
            Wrapped(status.meaning, 12, 79) + "\n";
  }
  text += "\nprismdrifter COMMAND --help lists a command's options; man prismdrifter has them all.";
  return text;
}

std::string RenderHelpFooter() {
  std::string text = "Examples:\n";
  for (const HelpExample& example : RenderExamples()) {
    text += "  " + example.commandLine + "\n      " + example.purpose + "\n";
  }
  text += "\nParameter names, types and ranges: prismdrifter params.";
  return text;
}

}  // namespace prismdrifter
