// The argument parser's errors in the command's own words: one line naming
// the argument at fault and what is allowed, never the parser's wording.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace prismdrifter {

// Checks the first argument before the parser sees it: a missing or unknown
// command (or an unknown option in its place) is named with the valid
// commands. Throws UsageError.
void CheckCommandWord(int argc, const char* const* argv, const std::vector<std::string>& commands);

// The message for a parse error met while parsing `app` (the whole command
// line, with its subcommands).
std::string UsageMessage(const CLI::ParseError& error, const CLI::App& app);

}  // namespace prismdrifter
