// What the command says about itself beyond its options: a few examples and
// the meaning of its exit codes. Both --help and the manual page are made
// from these, so the two cannot disagree.
#pragma once

#include <string>
#include <vector>

namespace prismdrifter {

struct HelpExample {
  std::string commandLine;  // as typed, without the prompt
  std::string purpose;      // one short line
};

struct ExitStatusMeaning {
  std::string codes;  // "0", or "130, 143"
  std::string meaning;
};

std::vector<HelpExample> RenderExamples();
std::vector<ExitStatusMeaning> ExitStatuses();

// The footers --help prints under the options: the whole command's (exit
// statuses) and render's (examples).
std::string CommandHelpFooter();
std::string RenderHelpFooter();

}  // namespace prismdrifter
