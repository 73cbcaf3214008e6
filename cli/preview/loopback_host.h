// Whether a request's Host field names this server as the address it printed
// names it. A page elsewhere that a rebinding name server points at
// 127.0.0.1 sends its own name, and gets nothing, even with a leaked token.
#pragma once

#include <optional>
#include <string>

namespace prismdrifter {

// 127.0.0.1, localhost or [::1], with `port`; names in any case.
bool NamesThisServer(const std::optional<std::string>& host, int port);

}  // namespace prismdrifter
