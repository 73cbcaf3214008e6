// The preview's open connections, so that clients that connect and then send
// nothing (or a byte now and then) cannot keep the page from being answered:
// each client address gets a few connections and all of them a few more;
// when a new one finds no room, the one that has waited longest for its
// next request is closed for it. Connections busy with a request are never
// closed; when all are, the new one is refused.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace prismdrifter {

class ConnectionRegistry {
 public:
  ConnectionRegistry(size_t perClient, size_t inAll) : perClient_(perClient), inAll_(inAll) {}

  // An id for the new connection, which starts out waiting; none when there
  // is no room. The connection's owner closes `fd` after Leave.
  std::optional<uint64_t> Admit(int fd, const std::string& client);
  // Waiting: for the head of a next request, and so closable for a newcomer.
  void SetWaiting(uint64_t id, bool waiting);
  void Leave(uint64_t id);
  // Shuts every connection down and returns once all have left.
  void CloseAllAndWait();

 private:
  struct Entry {
    uint64_t id;
    int fd;
    std::string client;
    bool waiting;
    std::chrono::steady_clock::time_point since;  // of the current state
  };
  // Shuts down the longest-waiting entry of `client` (any client: empty);
  // false when none waits.
  bool CloseLongestWaiting(const std::string& client);

  size_t perClient_, inAll_;
  std::mutex mutex_;
  std::condition_variable left_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
};

}  // namespace prismdrifter
