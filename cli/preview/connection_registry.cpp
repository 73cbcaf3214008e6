/*
 * Keeps the list of open connections under one mutex and makes room by shutting down a waiting
 * one. A shutdown only wakes the owner: the entry stays in the list until the owner calls Leave.
 * An owner therefore calls Admit first, SetWaiting as requests come and go, and Leave before
 * closing the descriptor, so that no shutdown here can reach a reused number.
 */
#include "preview/connection_registry.h"

#include <sys/socket.h>

#include <algorithm>

namespace prismdrifter {

// The caller holds mutex_, as Admit does; locking it again here would deadlock.
bool ConnectionRegistry::CloseLongestWaiting(const std::string& client) {
  Entry* longest = nullptr;
  for (Entry& entry : entries_) {
    if (!entry.waiting || (!client.empty() && entry.client != client)) continue;
    if (!longest || entry.since < longest->since) longest = &entry;
  }
  if (!longest) return false;
  // Its owner sees the end of the connection and leaves; it is no longer
  // waiting, so it is not picked twice.
  shutdown(longest->fd, SHUT_RDWR);
  longest->waiting = false;
  return true;
}

std::optional<uint64_t> ConnectionRegistry::Admit(int fd, const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Entries shut down but not yet left still count: their descriptors are open.
  const size_t ofClient = static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(),
                    [&client](const Entry& entry) { return entry.client == client; }));
  if (ofClient >= perClient_ && !CloseLongestWaiting(client)) return std::nullopt;
  // The size can pass inAll_ for a moment: with a limit of 8 and 8 entries, one waiting, the
  // newcomer is the ninth until the shut one leaves.
  if (entries_.size() >= inAll_ && !CloseLongestWaiting("")) return std::nullopt;
  const uint64_t id = nextId_++;
  entries_.push_back(Entry{id, fd, client, true, std::chrono::steady_clock::now()});
  return id;
}

void ConnectionRegistry::SetWaiting(uint64_t id, bool waiting) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& entry : entries_) {
    if (entry.id == id) {
      entry.waiting = waiting;
      entry.since = std::chrono::steady_clock::now();
    }
  }
}

void ConnectionRegistry::Leave(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [id](const Entry& entry) { return entry.id == id; }),
                 entries_.end());
  left_.notify_all();
}

void ConnectionRegistry::CloseAllAndWait() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (Entry& entry : entries_) shutdown(entry.fd, SHUT_RDWR);
  // The wait releases the mutex so that owners can call Leave. No new connection may be admitted
  // meanwhile, since it would not be shut down, and an owner calling this before its own Leave
  // would wait forever.
  left_.wait(lock, [this] { return entries_.empty(); });
}

}  // namespace prismdrifter
