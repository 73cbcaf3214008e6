// The preview's listening socket on 127.0.0.1, its port its own: a port that
// another program (or another preview) listens on is refused, not shared.
#pragma once

namespace prismdrifter {

struct ListeningSocket {
  int fd = -1;
  int port = 0;  // the one asked for, or the one the system picked for 0
};

// Throws UsageError naming the port when it cannot listen there.
ListeningSocket ListenOnLoopback(int port);

}  // namespace prismdrifter
