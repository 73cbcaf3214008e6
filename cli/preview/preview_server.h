// The preview's HTTP/1.1 server: each connection in a thread of its own,
// with every limit that keeps a hostile or broken client from holding the
// page up: the head of a request bounded in size and in time, answers given
// a time to be taken, and the connections per client and in all capped.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "preview/answer.h"
#include "preview/listening_socket.h"
#include "preview/request_head.h"

namespace prismdrifter {

struct ServerLimits {
  // The page's heads are about 1 KiB; a head this size is no page's.
  size_t largestHead = 32 * 1024;
  // From the wait for a request (after connecting or after the last answer)
  // to the end of its head; a connection idle that long is closed.
  std::chrono::milliseconds headTime{5000};
  // To write one answer: a picture of 8192x8192 takes well under a second
  // over the loopback interface.
  std::chrono::milliseconds answerTime{20000};
  // A browser opens six connections to a server, a few pages a few more.
  size_t connectionsPerClient = 16;
  size_t connectionsInAll = 64;
};

using Responder = std::function<Answer(const RequestHead&)>;

// Serves until accepting fails (it does not while the preview runs: Ctrl-C
// ends it), then ends every connection and returns.
void ServeConnections(const ListeningSocket& listener, const ServerLimits& limits,
                      const Responder& respond);

}  // namespace prismdrifter
