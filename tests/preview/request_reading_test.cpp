// How the preview reads a request: where its head ends, which heads it
// refuses, how the query splits, which Host names it answers and which
// request numbers it takes.
#include <gtest/gtest.h>

#include <chrono>

#include "common/errors.h"
#include "preview/loopback_host.h"
#include "preview/query_text.h"
#include "preview/request_head.h"
#include "preview/request_number.h"

namespace prismdrifter {
namespace {

TEST(RequestReadingTest, HeadEndsAtTheFirstBlankLine) {
  const struct {
    const char* bytes;
    std::optional<size_t> length;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", 27},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /next", 27},  // a pipelined request stays
      {"GET / HTTP/1.1\nHost: a\n\n", 24},
      {"GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r", std::nullopt},
      {"\r\n", 2},  // no request line: ends a head that is refused
  };
  for (const auto& c : cases) EXPECT_EQ(HeadLength(c.bytes), c.length) << c.bytes;
}

TEST(RequestReadingTest, ReadsWellFormedHeadsAndRefusesTheRest) {
  const std::optional<RequestHead> head = ParseRequestHead(
      "GET /render?a=1 HTTP/1.1\r\nHost:  127.0.0.1:9 \r\nX-Token: t\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->method, "GET");
  EXPECT_EQ(head->target, "/render?a=1");
  EXPECT_EQ(head->Field("host"), "127.0.0.1:9");
  EXPECT_EQ(head->Field("x-token"), "t");
  EXPECT_FALSE(head->KeepsAlive());
  EXPECT_TRUE(ParseRequestHead("GET / HTTP/1.1\r\n\r\n")->KeepsAlive());
  EXPECT_FALSE(ParseRequestHead("GET / HTTP/1.0\r\n\r\n")->KeepsAlive());

  for (const char* malformed : {
           "GET /\r\n\r\n",                                // no version
           "GET  / HTTP/1.1\r\n\r\n",                      // two spaces
           "GET / HTTP/2.0\r\n\r\n",                       // not 1.x
           "GET / HTTP/1.1 extra\r\n\r\n",                 // four words
           "G(T / HTTP/1.1\r\n\r\n",                       // no method token
           "GET / HTTP/1.1\r\nHost a\r\n\r\n",             // no colon
           "GET / HTTP/1.1\r\nHost : a\r\n\r\n",           // space before the colon
           "GET / HTTP/1.1\r\nX-A: 1\r\n folded\r\n\r\n",  // a continued line
           "GET / HTTP/1.1\r\nX-A: 1\x01\r\n\r\n",         // a control character
           "\r\n",
       }) {
    EXPECT_FALSE(ParseRequestHead(malformed)) << malformed;
  }
}

TEST(RequestReadingTest, QuerySplitsAtTheFirstEqualsSignOnly) {
  const auto query = ReadQuery("set=Distance=40&set=Anchor%3D1%2C2&depth=&flag&&x=a+b%20c");
  ASSERT_TRUE(query);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"set", "Distance=40"}, {"set", "Anchor=1,2"}, {"depth", ""}, {"flag", ""}, {"x", "a b c"}};
  ASSERT_EQ(query->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*query)[i].name, expected[i].first);
    EXPECT_EQ((*query)[i].value, expected[i].second);
  }
  EXPECT_EQ(ReadQuery("v=%ff")->front().value,
            "\xff");  // any byte; its use says whether it is text
  for (const char* malformed : {"v=%", "v=%4", "v=%zz", "%g0=1"}) {
    EXPECT_FALSE(ReadQuery(malformed)) << malformed;
  }
  EXPECT_EQ(SplitRequestTarget("/render?a=1?b").path, "/render");
  EXPECT_EQ(SplitRequestTarget("/render?a=1?b").query, "a=1?b");
}

TEST(RequestReadingTest, HostMustNameTheLoopbackAndThePort) {
  const struct {
    std::optional<std::string> host;
    bool ours;
  } cases[] = {
      {"127.0.0.1:8080", true},     {"localhost:8080", true},
      {"LocalHost:8080", true},     {"[::1]:8080", true},
      {"127.0.0.1:8081", false},    {"127.0.0.1", false},
      {"evil.example:8080", false}, {"127.0.0.1.evil.example:8080", false},
      {"x127.0.0.1:8080", false},   {":8080", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NamesThisServer(c.host, 8080), c.ours) << c.host.value_or("(none)");
}

TEST(RequestReadingTest, RequestNumbersAreDigitsNotAheadOfTheClock) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767225600000));
  const long long nowMicros = 1767225600000LL * 1000;
  EXPECT_EQ(ReadRequestNumber(std::to_string(nowMicros + 5), now), nowMicros + 5);
  EXPECT_EQ(ReadRequestNumber("7", now), 7);
  // A page opened a little while ago and sped up by many changes is fine.
  EXPECT_EQ(ReadRequestNumber(std::to_string(nowMicros + 3599LL * 1000000), now),
            nowMicros + 3599LL * 1000000);
  for (const std::string& refused : std::vector<std::string>{
           "", "-1", "+1", " 1", "1 ", "1e6", "0x10", "99999999999999999999", "12345678901234567",
           std::to_string(nowMicros + 3601LL * 1000000)}) {
    EXPECT_THROW(ReadRequestNumber(refused, now), UsageError) << refused;
  }
}

}  // namespace
}  // namespace prismdrifter
