// Clients that try to hold the preview up: heads too large or too slow,
// many connections that send nothing, readers that stop taking a picture,
// and a second preview on the port of the first. Each one must cost the
// page nothing but a bounded wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "preview_client.h"
#include "test_images.h"

namespace preview_test {
namespace {

using Clock = std::chrono::steady_clock;
using HostileClientsTest = cli_test::CliTest;

TEST_F(HostileClientsTest, HeadsOverTheBoundAre431AndClosed) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  const std::string line(100, 'a');
  std::string manyLines =
      "GET /describe HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(preview.port()) + "\r\n";
  for (int i = 0; i < 2000; ++i)
    manyLines += "X-Filler-" + std::to_string(i) + ": " + line + "\r\n";
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      // Every line short, the head 200 KiB: the bound is on the whole head.
      {"many short lines, no token", manyLines + "\r\n"},
      {"many short lines with the token", manyLines + "X-Token: " + preview.token() + "\r\n\r\n"},
      {"one line of 40 KiB",
       "GET /describe?pad=" + std::string(40 * 1024, 'b') + " HTTP/1.1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const Reply reply = Exchange(preview.port(), c.request, milliseconds(10000), true);
    EXPECT_EQ(reply.status, 431) << c.what << "\n" << reply.head;
    EXPECT_NE(reply.body.find("\"error\":\"prismdrifter: "), std::string::npos) << c.what;
    EXPECT_TRUE(reply.closed) << c.what;
  }
  // The server is none the worse for them.
  EXPECT_EQ(Exchange(preview.port(), preview.Request("/describe")).status, 200);
}

TEST_F(HostileClientsTest, MalformedHeadsAndBodiesAreRefusedAndClosed) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  const std::string host = "Host: 127.0.0.1:" + std::to_string(preview.port()) + "\r\n";
  const std::string target = "/describe?token=" + preview.token();
  const struct {
    const char* what;
    std::string request;
    int status;
    bool closed;
  } cases[] = {
      {"no version", "GET " + target + "\r\n" + host + "\r\n", 400, true},
      {"folded field", "GET " + target + " HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n", 400,
       true},
      // A body would be read as the next request if it were not refused.
      {"a body", "GET " + target + " HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nGET /", 413,
       true},
      {"a chunked body",
       "GET " + target + " HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       413, true},
      {"not GET", "DELETE " + target + " HTTP/1.1\r\n" + host + "\r\n", 405, false},
      // The token in the field, as the query cannot be read.
      {"a bad escape",
       "GET /describe?v=%zz HTTP/1.1\r\n" + host + "X-Token: " + preview.token() + "\r\n\r\n", 400,
       false},
  };
  for (const auto& c : cases) {
    const Reply reply = Exchange(preview.port(), c.request, milliseconds(10000), true);
    EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.head;
    EXPECT_EQ(reply.closed, c.closed) << c.what;
  }
}

TEST_F(HostileClientsTest, AHeadThatTricklesInIsCutOff) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  const int fd = Connect(preview.port());
  ASSERT_GE(fd, 0);
  const std::string head =
      "GET /describe HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(preview.port()) + "\r\n";
  ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  // A header line every 250 ms keeps any per-read timeout from firing; the
  // head's own deadline ends it. Given up after 20 s.
  const Clock::time_point start = Clock::now();
  bool ended = false;
  for (int i = 0; i < 80 && !ended; ++i) {
    std::this_thread::sleep_for(milliseconds(250));
    const std::string field = "X-Slow-" + std::to_string(i) + ": 1\r\n";
    ended = send(fd, field.data(), field.size(), MSG_NOSIGNAL) < 0;
    char byte;
    ended = ended || recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
  }
  const Reply reply = ReadReply(fd, milliseconds(2000));
  close(fd);
  EXPECT_TRUE(ended);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(reply.status, 408) << reply.head;
}

TEST_F(HostileClientsTest, ThePageIsAnsweredWhileManyConnectionsLinger) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  // Connections that send a header line every 500 ms and never the end of
  // their head, for 6 s: more than one client's share, and from many
  // addresses more than all clients' together (the loopback network is
  // 127.0.0.0/8).
  const struct {
    const char* what;
    int addresses, each;
  } cases[] = {{"one address", 1, 40}, {"eight addresses", 8, 10}};
  for (const auto& c : cases) {
    std::vector<int> lingering;
    for (int address = 0; address < c.addresses; ++address) {
      for (int i = 0; i < c.each; ++i) {
        const std::string from = c.addresses == 1 ? "" : "127.0.0." + std::to_string(2 + address);
        const int fd = Connect(preview.port(), milliseconds(1000), 0, from);
        if (fd >= 0) lingering.push_back(fd);
      }
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      const std::string start = "GET /describe HTTP/1.1\r\n";
      for (int fd : lingering) send(fd, start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int round = 0; round < 12 && !done; ++round) {
        std::this_thread::sleep_for(milliseconds(500));
        const std::string field = "X-Linger-" + std::to_string(round) + ": 1\r\n";
        for (int fd : lingering) send(fd, field.data(), field.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    });
    std::this_thread::sleep_for(milliseconds(300));
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
      // The page's requests, each on a connection of its own as a browser
      // opens them; every one answered within 3 s.
      const Reply reply =
          Exchange(preview.port(), preview.Request("/describe"), milliseconds(3000));
      answered += reply.status == 200;
      std::this_thread::sleep_for(milliseconds(300));
    }
    done = true;
    trickle.join();
    for (int fd : lingering) close(fd);
    EXPECT_EQ(answered, 10) << c.what;
  }
}

TEST_F(HostileClientsTest, ReadersThatStopTakePlacesAmongThePictures) {
  // 2048x2048: 16 MiB of bytes per answer, far more than the sockets hold.
  cli_test::WriteImage(Path("big.png"), cli_test::MakeInput(2048, 2048, 4, OIIO::TypeDesc::UINT8));
  RunningPreview preview({Path("big.png")});
  ASSERT_TRUE(preview.started());
  // Readers that take the start of the input's picture and then stop, one
  // after the other, until six hold their answers (at most 12 tried).
  std::vector<int> stalled;
  int holding = 0;
  for (int i = 0; i < 12 && holding < 6; ++i) {
    const int fd = Connect(preview.port(), milliseconds(10000), 64 * 1024);
    ASSERT_GE(fd, 0);
    const std::string request = preview.Request("/source");
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char start[13] = "";
    recv(fd, start, 12, MSG_PEEK | MSG_WAITALL);
    holding += std::string(start) == "HTTP/1.1 200";
    stalled.push_back(fd);
  }
  EXPECT_EQ(holding, 6);
  // They hold every place: a render is turned away.
  EXPECT_EQ(Exchange(preview.port(), preview.Request("/render?proxy=16")).status, 503);
  // Readers that go away give their places back.
  for (int fd : stalled) close(fd);
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    status =
        Exchange(preview.port(), preview.Request("/render?proxy=16"), milliseconds(10000)).status;
    if (status != 200) std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(HostileClientsTest, ASecondPreviewOnTheSamePortIsRefused) {
  RunningPreview first({});
  ASSERT_TRUE(first.started());
  const std::string port = std::to_string(first.port());
  const int in = open("/dev/null", O_RDONLY);
  cli_test::SpawnedCommand second = cli_test::Spawn({"preview", "--port", port}, in, {});
  close(in);
  // It must end on its own; one still running after 30 s is stopped.
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    int status = 0;
    ended = waitpid(second.pid, &status, WNOHANG) == second.pid;
    if (ended) {
      second.pid = -1;
      cli_test::RunResult result = cli_test::Finish(second);
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
      EXPECT_EQ(result.err, "prismdrifter: cannot listen on 127.0.0.1:" + port +
                                " (in use? choose another with --port, or 0 for any free one)\n");
      EXPECT_EQ(result.out, "");
    } else {
      std::this_thread::sleep_for(milliseconds(100));
    }
  }
  if (!ended) {
    kill(second.pid, SIGINT);
    cli_test::Finish(second);
  }
  EXPECT_TRUE(ended);
  // The first keeps every request.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Exchange(first.port(), first.Request("/describe")).status, 200);
}

}  // namespace
}  // namespace preview_test
