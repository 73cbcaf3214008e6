/*
 * Builds a troff manual page as one string by walking the CLI11 declarations of the app and its
 * subcommands. ManualPage writes the sections in order and takes usage lines and option lists from
 * Usage and OptionList, which skip hidden options. Text from outside passes through Escaped,
 * directly or by way of Bold and Italic, while the literal troff written here does not.
 */
#include "command_line/manual_page.h"

#include <CLI/CLI.hpp>

#include "command_line/help_texts.h"

namespace prismdrifter {
namespace {

// Text set in troff: backslashes and hyphens escaped, and a line that would
// start with a control character guarded.
std::string Escaped(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // The zero-width \& keeps troff from reading the line as a request: ".exr" at a line start
    // becomes "\&.exr". A newline inside the text arms the guard again for the character after it.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// Escaping happens before the font codes are added, so callers pass raw text. Text that is already
// marked up would have its own backslashes escaped and printed.
std::string Bold(const std::string& text) { return "\\fB" + Escaped(text) + "\\fR"; }
std::string Italic(const std::string& text) { return "\\fI" + Escaped(text) + "\\fR"; }

// CLI11 leaves an option with an empty group name out of its help, and the page follows the same
// rule.
bool Hidden(const CLI::Option& option) { return option.get_group().empty(); }

// "-o, --output VALUE" with the names bold and the value italic.
std::string OptionTag(const CLI::Option& option) {
  std::string tag;
  for (const std::string& name : option.get_snames()) {
    tag += (tag.empty() ? "" : ", ") + Bold("-" + name);
  }
  for (const std::string& name : option.get_lnames()) {
    tag += (tag.empty() ? "" : ", ") + Bold("--" + name);
  }
  // A flag expects no items, so its maximum is 0 and no VALUE is shown after its names.
  if (option.get_items_expected_max() > 0) tag += " " + Italic("VALUE");
  return tag;
}

std::string OptionList(const CLI::App& command) {
  std::string out;
  for (const CLI::Option* option : command.get_options()) {
    if (Hidden(*option)) continue;
    // troff takes the line after .TP as the tag and the text after that as the indented body, so
    // the tag and the description need separate lines.
    out += ".TP\n";
    out += option->nonpositional() ? OptionTag(*option) : Italic(option->get_name());
    out += "\n" + Escaped(option->get_description());
    if (option->get_required()) out += " (required)";
    out += "\n";
  }
  return out;
}

std::string Usage(const CLI::App& command) {
  std::string line = Bold("prismdrifter " + command.get_name());
  bool hasOptions = false;
  // Positionals are gathered apart so that [OPTIONS] comes before them, whatever the order of
  // declaration.
  std::string positionals;
  for (const CLI::Option* option : command.get_options()) {
    if (Hidden(*option)) continue;
    if (option->nonpositional()) {
      hasOptions = true;
    } else {
      positionals += " [" + Italic(option->get_name()) + "]";
    }
  }
  if (hasOptions) line += " [" + Italic("OPTIONS") + "]";
  return line + positionals;
}

}  // namespace

std::string ManualPage(const CLI::App& app, const std::string& version) {
  // With a filter CLI11 returns the declared subcommands that match it; without one it returns
  // only those parsed, and the page must not depend on what was typed.
  const std::vector<const CLI::App*> commands =
      app.get_subcommands([](const CLI::App*) { return true; });
  std::string page;
  page += ".TH PRISMDRIFTER 1 \"\" \"prismdrifter " + Escaped(version) + "\" \"User Commands\"\n";
  // Option names and command lines are not to be broken at hyphens.
  page += ".nh\n";
  page += ".SH NAME\nprismdrifter \\- render and tune the QZ Prismdrifter video effect\n";
  page += ".SH SYNOPSIS\n";
  for (const CLI::App* command : commands) page += Usage(*command) + "\n.br\n";
  page += Bold("prismdrifter --version") + "\n";
  page += ".SH DESCRIPTION\n" + Escaped(app.get_description()) + "\n";
  page +=
      ".PP\nThe command loads the effect module through its own host runtime, as a "
      "compositing host would, and drives it: it describes the module, renders image files, "
      "frame sequences and the built-in test pattern, and serves a page to tune the effect "
      "in a browser.\n";
  page += ".SH OPTIONS\n" + OptionList(app);
  page += ".SH COMMANDS\n";
  for (const CLI::App* command : commands) {
    page += ".SS " + Escaped(command->get_name()) + "\n" + Usage(*command) + "\n.PP\n" +
            Escaped(command->get_description()) + "\n" + OptionList(*command);
  }
  page += ".SH EXAMPLES\n";
  for (const HelpExample& example : RenderExamples()) {
    // Not .B, which would take the example's quotes for its own.
    page += ".TP\n" + Bold(example.commandLine) + "\n" + Escaped(example.purpose) + "\n";
  }
  page += ".SH EXIT STATUS\n";
  for (const ExitStatusMeaning& status : ExitStatuses()) {
    page += ".TP\n" + Bold(status.codes) + "\n" + Escaped(status.meaning) + "\n";
  }
  page += ".SH ENVIRONMENT\n.TP\n.B TMPDIR\nwhere standard input is spooled (default " +
          Italic("/tmp") +
          ")\n.TP\n.B OCIO\nan OpenColorIO configuration whose colour spaces "
          "the colour-space options name\n";
  page += ".SH FILES\n.TP\n" + Italic("../lib/prismdrifter/QZ_Prismdrifter.so") +
          "\nthe effect module, found beside the command or there, relative to the command's "
          "own folder; " +
          Bold("--module") + " names another\n";
  // .BR alternates bold and roman, which gives a bold name and a roman section number. The hyphens
  // are escaped by hand because this literal does not go through Escaped.
  page +=
      ".SH SEE ALSO\n.BR ffmpeg (1),\n.BR melt (1),\n.BR gst\\-launch\\-1.0 (1);\n"
      "the reference pages in " +
      Italic("share/doc/prismdrifter/docs/") + " under the installation prefix (" + Italic("/usr") +
      " for the Debian package)\n";
  return page;
}

}  // namespace prismdrifter
