/*
 * Starts the preview command as a child process, learns its port and token from the first line it
 * prints, and talks HTTP to it over loopback sockets. A request goes out whole on a connected
 * socket, and its answer is read head first, then body by Content-Length, against one deadline for
 * both. The status is set only after the whole body is in, so a late or cut-off answer keeps
 * status 0. SIGINT ends the process, and the destructor also checks its error output and exit
 * code.
 */
#include "preview_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace preview_test {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes that arrived before `end`; false when the connection closed or the time ran out.
bool ReadMore(int fd, std::string& into, Clock::time_point end) {
  // The cast rounds down, so less than 1 ms left counts as time run out. A negative timeout must
  // not reach poll, which would then wait without limit.
  const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
  if (left <= 0) return false;
  pollfd watched{fd, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(left)) <= 0) return false;
  char chunk[65536];
  const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  into.append(chunk, static_cast<size_t>(got));
  return true;
}

}  // namespace

RunningPreview::RunningPreview(const std::vector<std::string>& args) {
  std::vector<std::string> words{"preview"};
  words.insert(words.end(), args.begin(), args.end());
  const int in = open("/dev/null", O_RDONLY);
  command_ = cli_test::Spawn(words, in, {});
  close(in);
  // The first line of its output: http://127.0.0.1:PORT/?token=TOKEN
  const std::string start = "http://127.0.0.1:", tokenStart = "/?token=";
  cli_test::WaitFor([&] {
    const std::string out = cli_test::FileBytes(command_.outPath);
    const size_t end = out.find('\n'), middle = out.find(tokenStart);
    if (out.rfind(start, 0) != 0 || end == std::string::npos || middle == std::string::npos)
      return false;
    port_ = std::atoi(out.substr(start.size(), middle - start.size()).c_str());
    token_ = out.substr(middle + tokenStart.size(), end - middle - tokenStart.size());
    return true;
  });
}

RunningPreview::~RunningPreview() {
  if (command_.pid <= 0) return;
  // Whatever the clients did, the server said nothing more (no sanitizer's
  // report either) and ends as Ctrl-C ends it.
  const cli_test::RunResult result = Stop();
  EXPECT_EQ(result.err, "prismdrifter: preview running; Ctrl-C ends it\n");
  EXPECT_EQ(result.exitCode, 128 + SIGINT);
}

cli_test::RunResult RunningPreview::Stop() {
  // The check matters: kill with pid 0 would signal the whole process group, the test included.
  if (command_.pid > 0) kill(command_.pid, SIGINT);
  return cli_test::Finish(command_);
}

std::string RunningPreview::Request(const std::string& target) const {
  const char joiner = target.find('?') == std::string::npos ? '?' : '&';
  return "GET " + target + joiner + "token=" + token_ +
         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
}

int Connect(int port, milliseconds patience, int receiveBuffer, const std::string& from) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // 1500 ms becomes 1 s and 500000 microseconds. A patience of zero would switch these timeouts
  // off.
  timeval limit{static_cast<time_t>(patience.count() / 1000),
                static_cast<suseconds_t>(patience.count() % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Set before connect, because TCP settles its window scaling during the handshake.
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (!from.empty()) {
    // The source port stays 0, so the kernel picks a free one.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

Reply ReadReply(int fd, milliseconds patience, bool checkClosed) {
  Reply reply;
  const Clock::time_point end = Clock::now() + patience;
  std::string bytes;
  size_t headEnd = std::string::npos;
  while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
    if (!ReadMore(fd, bytes, end)) return reply;
  }
  reply.head = bytes.substr(0, headEnd + 4);
  if (reply.head.rfind("HTTP/1.1 ", 0) != 0) return reply;
  const int status = std::atoi(reply.head.substr(9, 3).c_str());
  // The copy is as long as the head, so offsets agree. The leading line break in the searched name
  // keeps a field such as X-Content-Length from matching; strtoull skips the space after the
  // colon.
  std::string lower = reply.head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string lengthField = "\r\ncontent-length:";
  const size_t lengthAt = lower.find(lengthField);
  const size_t length =
      lengthAt == std::string::npos
          ? 0
          : std::strtoull(lower.c_str() + lengthAt + lengthField.size(), nullptr, 10);
  // Bytes read past the blank line already belong to the body. Without a Content-Length nothing
  // more is read.
  reply.body = bytes.substr(headEnd + 4);
  while (reply.body.size() < length) {
    if (!ReadMore(fd, reply.body, end)) return reply;
  }
  reply.status = status;
  if (checkClosed) {
    // The end of the connection comes at once after a refusal; a connection
    // kept open shows nothing in the short wait.
    pollfd watched{fd, POLLIN, 0};
    char byte;
    // Peeking tells a close (0) from unasked-for bytes (1), and leaves those bytes in the socket.
    reply.closed = poll(&watched, 1, 1000) > 0 && recv(fd, &byte, 1, MSG_PEEK) <= 0;
  }
  return reply;
}

Reply Exchange(int port, const std::string& request, milliseconds patience, bool checkClosed) {
  const int fd = Connect(port, patience);
  if (fd < 0) return Reply{};
  Reply reply;
  // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the test
  // program. A short send returns the empty reply with status 0.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    reply = ReadReply(fd, patience, checkClosed);
  }
  close(fd);
  return reply;
}

}  // namespace preview_test
