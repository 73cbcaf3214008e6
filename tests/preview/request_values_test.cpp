// What a request may carry: the Host it names, the token, a request number,
// values that are not UTF-8 and values with '=' in them, and frames of a still.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "preview_client.h"
#include "test_images.h"

namespace preview_test {
namespace {

using RequestValuesTest = cli_test::CliTest;

// Builds the same request as RunningPreview::Request, but with a Host the test chooses, or no Host
// line at all for nullopt. The valid token stays in, so a 403 can only be laid to the Host.
std::string WithHost(const RunningPreview& preview, const std::string& target,
                     const std::optional<std::string>& host) {
  return "GET " + target + (target.find('?') == std::string::npos ? "?" : "&") +
         "token=" + preview.token() + " HTTP/1.1\r\n" + (host ? "Host: " + *host + "\r\n" : "") +
         "\r\n";
}

TEST_F(RequestValuesTest, OnlyTheLoopbackNamesWithThePortAreAnswered) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  // The port is the kernel's or the preview's choice and differs between runs, so the expected
  // names are built from it. The wrong-port case takes the next port, or 1 when the port is 65535
  // and adding one would leave the range.
  const std::string port = std::to_string(preview.port());
  const struct {
    std::optional<std::string> host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"[::1]:" + port, 200},
      // A rebinding name server points these at 127.0.0.1; the browser sends their names.
      {"evil.example:" + port, 403},
      {"evil.example", 403},
      {"127.0.0.1:" + std::to_string(preview.port() == 65535 ? 1 : preview.port() + 1), 403},
      {std::nullopt, 403},
  };
  for (const auto& c : cases) {
    for (const char* target : {"/", "/describe", "/render?proxy=8"}) {
      const Reply reply = Exchange(preview.port(), WithHost(preview, target, c.host));
      EXPECT_EQ(reply.status, c.status) << target << " Host " << c.host.value_or("(none)");
      // The status alone is not enough: a refusal must not carry the description in its body
      // either.
      if (c.status == 403) {
        EXPECT_EQ(reply.body.find("\"module\""), std::string::npos);
      }
    }
  }
}

// Each value breaks UTF-8 in its own way: %ff can't occur in it at all, %c3 opens a two-byte
// character that never ends, and %80 is a continuation byte with nothing before it. The two set
// values put the bad bytes after and before the equals sign.
TEST_F(RequestValuesTest, RefusedValuesThatAreNotUtf8GetTheErrorThePageShows) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  const struct {
    const char* path;
    std::vector<const char*> values;
  } cases[] = {
      {"/render", {"set=Distance%3D%ff", "set=%ff%fe%3D1", "depth=%ff", "proxy=%c3", "frame=%80"}},
      {"/download",
       {"set=Distance%3D%ff", "set=%ff%fe%3D1", "depth=%ff", "proxy=%c3", "frame=%80"}},
      // The input's picture takes no parameter values.
      {"/source", {"depth=%ff", "proxy=%c3", "frame=%80"}},
  };
  for (const auto& c : cases) {
    for (const char* value : c.values) {
      const std::string target = std::string(c.path) + "?" + value;
      const Reply reply = Exchange(preview.port(), preview.Request(target));
      ASSERT_EQ(reply.status, 400) << target;
      // With exceptions turned off, a body that isn't JSON gives a discarded value, so the next
      // check fails and prints the body instead of the parser throwing.
      const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
      ASSERT_TRUE(body.is_object()) << target << ": " << reply.body;
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(body.value("error", "").rfind("prismdrifter: ", 0), 0u) << reply.body;
      EXPECT_TRUE(body.contains("param")) << reply.body;
    }
  }
}

// The refused numbers are sent first, on the same preview that must later accept an ordinary one.
// They cover a value too big for 64 bits, numbers far ahead of the clock, a sign, an exponent,
// trailing letters and an empty value.
TEST_F(RequestValuesTest, ARequestNumberFarAheadCannotBlockLaterOnes) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  for (const char* poisoned : {"99999999999999999999", "9223372036854775807", "9007199254740991",
                               "-1", "1e30", "12abc", ""}) {
    const Reply reply =
        Exchange(preview.port(), preview.Request(std::string("/render?proxy=8&seq=") + poisoned));
    EXPECT_EQ(reply.status, 400) << poisoned;
    EXPECT_NE(reply.body.find("seq"), std::string::npos) << reply.body;
  }
  // A page opened now numbers from now, and is rendered.
  const long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const Reply reply =
      Exchange(preview.port(), preview.Request("/render?proxy=8&seq=" + std::to_string(now)));
  // This also shows that no refused number was kept as the newest, since a number below the newest
  // gets 409, as the next request does.
  EXPECT_EQ(reply.status, 200) << reply.body;
  // An older number than the newest is still overtaken.
  EXPECT_EQ(
      Exchange(preview.port(), preview.Request("/render?proxy=8&seq=" + std::to_string(now - 1)))
          .status,
      409);
}

TEST_F(RequestValuesTest, AnEqualsSignInASetValueIsPartOfTheValue) {
  RunningPreview preview({});
  ASSERT_TRUE(preview.started());
  const Reply plain = Exchange(preview.port(), preview.Request("/render?proxy=4"));
  const Reply raw = Exchange(preview.port(), preview.Request("/render?proxy=4&set=Distance=40"));
  const Reply escaped =
      Exchange(preview.port(), preview.Request("/render?proxy=4&set=Distance%3D40"));
  ASSERT_EQ(plain.status, 200);
  ASSERT_EQ(raw.status, 200) << raw.body;
  ASSERT_EQ(escaped.status, 200);
  EXPECT_EQ(raw.body, escaped.body);
  // Without this check the test would also pass if both forms of the setting were ignored, because
  // their pictures would then match each other too.
  EXPECT_NE(raw.body, plain.body);
}

TEST_F(RequestValuesTest, AStillIsReadOnceWhateverFrameIsAsked) {
  cli_test::WriteImage(Path("still.png"), cli_test::MakeInput(64, 48, 4, OIIO::TypeDesc::UINT8));
  RunningPreview preview({Path("still.png")});
  ASSERT_TRUE(preview.started());
  // This request must come before the file is removed; its body is the reference for the later
  // frames.
  const Reply first = Exchange(preview.port(), preview.Request("/source?frame=0"));
  ASSERT_EQ(first.status, 200);
  // Gone from the disk, so a read now would fail.
  ASSERT_EQ(std::remove(Path("still.png").c_str()), 0);
  for (const char* frame : {"1", "7", "2000000"}) {
    const Reply source =
        Exchange(preview.port(), preview.Request(std::string("/source?frame=") + frame));
    EXPECT_EQ(source.status, 200) << frame << ": " << source.body;
    EXPECT_EQ(source.body, first.body) << frame;
    // Only the status is compared here: the render has to find its input without the file,
    // whatever frame is named.
    EXPECT_EQ(
        Exchange(preview.port(), preview.Request(std::string("/render?proxy=2&frame=") + frame))
            .status,
        200)
        << frame;
  }
}

// Linux file names may hold any byte but a slash and a null, so such a file can exist. The byte
// 0xff is never valid UTF-8. The command is run to its end with Run, since it should print no
// address to wait for.
TEST_F(RequestValuesTest, AnInputPathThatIsNotUtf8IsRefusedAtStart) {
  const std::string path = Path("plate-\xff.png");
  cli_test::WriteImage(path, cli_test::MakeInput(8, 8, 4, OIIO::TypeDesc::UINT8));
  const cli_test::RunResult result = Run({"preview", path});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "prismdrifter: the preview shows its input's path on the page, which takes UTF-8 "
            "text only; '" +
                path + "' is not (link it under a UTF-8 name)\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace preview_test
