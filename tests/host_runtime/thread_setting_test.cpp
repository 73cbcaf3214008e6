// The thread count the frei0r filter and the OpenFX plug-in take from the
// environment: whole numbers in range as they are, anything else as many as
// pay with one line naming the value.
#include "host_runtime/thread_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Null unsets it; an empty value on Windows unsets it too, which reads the same.
void SetThreadsVariable(const char* value) {
#ifdef _WIN32
  _putenv_s(host_runtime::kThreadsVariable, value ? value : "");
#else
  if (value) {
    setenv(host_runtime::kThreadsVariable, value, 1);
  } else {
    unsetenv(host_runtime::kThreadsVariable);
  }
#endif
}

struct ThreadsCase {
  const char* value;  // null: unset
  int threads;
  bool named;  // a line on stderr names the value
};

TEST(ThreadSetting, TakesWholeNumbersInRangeAndNamesTheRest) {
  const ThreadsCase cases[] = {
      {nullptr, 0, false},
      {"", 0, false},
      {"0", 0, false},
      {"7", 7, false},
      {"256", 256, false},
      {"257", 0, true},
      {"-1", 0, true},
      {"three", 0, true},
      {"3x", 0, true},
      {"4 ", 0, true},
      {"99999999999999999999", 0, true},
  };
  for (const ThreadsCase& c : cases) {
    const std::string label = c.value ? std::string("\"") + c.value + "\"" : "unset";
    SetThreadsVariable(c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_runtime::ThreadsFromEnvironment("adapter"), c.threads) << label;
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.named) {
      EXPECT_EQ(said.rfind("adapter: PRISMDRIFTER_THREADS=" + std::string(c.value), 0), 0u)
          << label << ": " << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << label << ": one line";
    } else {
      EXPECT_EQ(said, "") << label;
    }
  }
  SetThreadsVariable(nullptr);
}

}  // namespace
