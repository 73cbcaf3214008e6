#include "preview/preview_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "preview/connection_registry.h"
#include "preview/deadline_io.h"

namespace prismdrifter {
namespace {

using Clock = std::chrono::steady_clock;

// What a client still sending after its refusal may send before the close.
constexpr size_t kDrainedAtMost = 1024 * 1024;
constexpr std::chrono::seconds kRefusalTime{1};

struct Connection {
  int fd;
  uint64_t id;
  ConnectionRegistry& registry;
  const ServerLimits& limits;
  const Responder& respond;
};

// Answers and ends the connection: the client broke the rules, and whatever
// it sends next cannot be read as a request.
void Refuse(const Connection& connection, const Answer& answer) {
  const Clock::time_point end = Clock::now() + kRefusalTime;
  const std::string head = AnswerHead(answer, false);
  if (WriteAll(connection.fd, head, end, true) && answer.body) {
    WriteAll(connection.fd, *answer.body, end);
  }
  // Draining serves no request: a newcomer may close the connection for it.
  connection.registry.SetWaiting(connection.id, true);
  DrainBeforeClose(connection.fd, kDrainedAtMost, end);
}

std::string KiB(size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

// Serves the requests of one connection in turn, until it ends or breaks a limit.
void Serve(const Connection& connection) {
  const ServerLimits& limits = connection.limits;
  // At most a head's bound: a head, and the start of a pipelined next
  // request read along with it, kept for the next turn.
  std::string buffer;
  for (;;) {
    connection.registry.SetWaiting(connection.id, true);
    const Clock::time_point headEnd = Clock::now() + limits.headTime;
    std::optional<size_t> length = HeadLength(buffer);
    ReadResult read = ReadResult::kRead;
    while (!length && buffer.size() < limits.largestHead) {
      read = ReadSome(connection.fd, buffer, limits.largestHead - buffer.size(), headEnd);
      if (read != ReadResult::kRead) break;
      length = HeadLength(buffer);
    }
    connection.registry.SetWaiting(connection.id, false);
    if (!length) {
      if (read == ReadResult::kRead) {
        Refuse(connection,
               ErrorAnswer(431, "the request's head is over " + KiB(limits.largestHead)));
      } else if (read == ReadResult::kTimedOut && !buffer.empty()) {
        Refuse(connection, ErrorAnswer(408, "the request's head took over " +
                                                std::to_string(limits.headTime.count()) + " ms"));
      }
      return;
    }
    const std::optional<RequestHead> head =
        ParseRequestHead(std::string_view(buffer).substr(0, *length));
    buffer.erase(0, *length);
    if (!head) return Refuse(connection, ErrorAnswer(400, "the request's head is malformed"));
    // No request of the page has a body; one would be read as the next request.
    const std::optional<std::string> bodyLength = head->Field("content-length");
    if ((bodyLength && *bodyLength != "0") || head->Field("transfer-encoding")) {
      return Refuse(connection, ErrorAnswer(413, "the preview takes no request body"));
    }
    Answer answer;
    try {
      answer = connection.respond(*head);
    } catch (const std::bad_alloc&) {
      answer = ErrorAnswer(500, "not enough memory for this answer");
    } catch (const std::exception& e) {
      answer = ErrorAnswer(500, e.what());
    }
    const bool keepAlive = head->KeepsAlive();
    const Clock::time_point answerEnd = Clock::now() + limits.answerTime;
    const bool hasBody = answer.body && !answer.body->empty();
    if (!WriteAll(connection.fd, AnswerHead(answer, keepAlive), answerEnd, hasBody)) return;
    if (hasBody && !WriteAll(connection.fd, *answer.body, answerEnd)) return;
    if (!keepAlive) return;
  }
}

void ServeAndClose(Connection connection) {
  Serve(connection);
  connection.registry.Leave(connection.id);
  close(connection.fd);
}

}  // namespace

void ServeConnections(const ListeningSocket& listener, const ServerLimits& limits,
                      const Responder& respond) {
  ConnectionRegistry registry(limits.connectionsPerClient, limits.connectionsInAll);
  for (;;) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = accept4(listener.fd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      break;
    }
    // Heads and bodies go out in separate writes; without this, Nagle's
    // algorithm and the peer's delayed acknowledgement hold answers ~40 ms.
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    char client[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, client, sizeof client);
    const std::optional<uint64_t> id = registry.Admit(fd, client);
    if (!id) {
      close(fd);
      continue;
    }
    try {
      std::thread(ServeAndClose, Connection{fd, *id, registry, limits, respond}).detach();
    } catch (const std::system_error&) {
      registry.Leave(*id);
      close(fd);
    }
  }
  registry.CloseAllAndWait();
}

}  // namespace prismdrifter
