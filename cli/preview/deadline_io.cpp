/*
 * Tries each socket call first and polls only when the call would block, so the clock is consulted
 * only then. The deadline is a fixed point in time, not a timeout per call: a peer that trickles
 * bytes does not extend it. DrainBeforeClose builds on ReadSome and ignores why reading ended.
 */
#include "preview/deadline_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace prismdrifter {
namespace {

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    // The cast drops fractions, so 0.9 ms left counts as 0 and ends the wait instead of spinning
    // on zero-length polls.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd, events, 0};
    // The cap keeps the value within an int; with 90 s left, poll runs for 60 s, returns 0, and
    // the loop polls again for the rest.
    const int ready = poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read or write says why
  }
}

}  // namespace

ReadResult ReadSome(int fd, std::string& buffer, size_t most, Deadline deadline) {
  char chunk[16384];
  for (;;) {
    // `most` must be above 0: a recv of no bytes returns 0, which would read as kEnded.
    const ssize_t got = recv(fd, chunk, std::min(most, sizeof chunk), 0);
    if (got > 0) {
      buffer.append(chunk, static_cast<size_t>(got));
      return ReadResult::kRead;
    }
    if (got == 0) return ReadResult::kEnded;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::kEnded;
    if (!WaitReady(fd, POLLIN, deadline)) return ReadResult::kTimedOut;
  }
}

bool WriteAll(int fd, std::string_view bytes, Deadline deadline, bool more) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
  }
  return true;
}

void DrainBeforeClose(int fd, size_t most, Deadline deadline) {
  shutdown(fd, SHUT_WR);
  std::string dropped;
  size_t total = 0;
  while (total < most) {
    dropped.clear();
    if (ReadSome(fd, dropped, most - total, deadline) != ReadResult::kRead) break;
    total += dropped.size();
  }
}

}  // namespace prismdrifter
