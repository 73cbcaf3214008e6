// The manual page prismdrifter(1), in troff, made from the command line's own
// declarations (every command, option and help text the parser knows) and
// the help texts, so it says what --help says. The build writes it with the
// hidden option --manual-page.
#pragma once

#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace prismdrifter {

std::string ManualPage(const CLI::App& app, const std::string& version);

}  // namespace prismdrifter
