// A running `prismdrifter preview` and a small HTTP client for it, on the
// loopback interface only; every wait is bounded.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "spawned_command.h"

namespace preview_test {

using std::chrono::milliseconds;

// Starts `prismdrifter preview ARGS` and waits for the address it prints.
class RunningPreview {
 public:
  explicit RunningPreview(const std::vector<std::string>& args);
  ~RunningPreview();  // Ctrl-C, as a user ends it
  RunningPreview(const RunningPreview&) = delete;
  RunningPreview& operator=(const RunningPreview&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  // "GET TARGET HTTP/1.1" with the Host the address names, TARGET with the
  // token appended to its query.
  std::string Request(const std::string& target) const;
  // Ends it with Ctrl-C and returns how it ended.
  cli_test::RunResult Stop();

 private:
  cli_test::SpawnedCommand command_;
  int port_ = 0;
  std::string token_;
};

struct Reply {
  int status = 0;  // 0: no whole answer came in time
  std::string head;
  std::string body;
  bool closed = false;  // the server closed the connection after it (when checked)
};

// A connected socket to 127.0.0.1:port (or -1) whose reads and writes wait at
// most `patience` each; with `receiveBuffer`, the kernel holds at most about
// that much of what the server sends before the client reads it; with
// `from`, the connection comes from that loopback address.
int Connect(int port, milliseconds patience = milliseconds(5000), int receiveBuffer = 0,
            const std::string& from = "");

// Reads one answer from `fd` within `patience`; with `checkClosed`, then
// waits a short while for the server to close the connection.
Reply ReadReply(int fd, milliseconds patience, bool checkClosed = false);

// Sends `request` on a new connection and reads its answer.
Reply Exchange(int port, const std::string& request, milliseconds patience = milliseconds(10000),
               bool checkClosed = false);

}  // namespace preview_test
