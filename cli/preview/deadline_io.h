// Reads and writes on a non-blocking socket that give up at a deadline, so a
// client that sends or takes its bytes slowly holds a connection for a
// bounded time only.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace prismdrifter {

using Deadline = std::chrono::steady_clock::time_point;

enum class ReadResult { kRead, kEnded, kTimedOut };

// Appends what has arrived (at least a byte, at most `most`) to `buffer`.
// kEnded: the peer closed or the connection failed.
ReadResult ReadSome(int fd, std::string& buffer, size_t most, Deadline deadline);

// False when the connection failed or the deadline passed first. `more`:
// other bytes follow at once (the body after a head), so they go out together.
bool WriteAll(int fd, std::string_view bytes, Deadline deadline, bool more = false);

// Before closing a connection whose client may still be sending, so that
// the answer already sent is not lost to the reset that unread bytes cause:
// no more writing, then up to `most` bytes read and dropped until the peer
// closes or the deadline passes.
void DrainBeforeClose(int fd, size_t most, Deadline deadline);

}  // namespace prismdrifter
