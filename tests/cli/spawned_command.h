// Runs the built `prismdrifter` with a chosen standard input and extra
// environment, and lets a test act while it runs (send it a signal).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli_test {

struct SpawnedCommand {
  pid_t pid = -1;
  std::string outPath, errPath;  // where its stdout and stderr go
};

// Starts the command (or another copy of it, `program`) with `stdinFd` as its
// standard input and `environment` ("NAME=value") added to the test's own;
// stderr goes to `stderrFd` when one is given (a terminal), else to a file,
// and stdout to `stdoutFd` when one is given (a file on a small disk), else
// to a file.
SpawnedCommand Spawn(const std::vector<std::string>& args, int stdinFd,
                     const std::vector<std::string>& environment, int stderrFd = -1,
                     int stdoutFd = -1, const std::string& program = PRISMDRIFTER_CLI_PATH);

// Waits for it; exitCode is 128 + the signal when a signal ended it.
RunResult Finish(SpawnedCommand& command);

// Generous: the sanitizer builds start slowly on a loaded machine.
constexpr std::chrono::seconds kPatience{60};

// Polls `ready` until it holds or kPatience has passed; its last answer.
bool WaitFor(const std::function<bool()>& ready);

// Runs to the end with standard input read from `stdinPath`.
RunResult RunWithInput(const std::vector<std::string>& args, const std::string& stdinPath,
                       const std::vector<std::string>& environment,
                       const std::string& program = PRISMDRIFTER_CLI_PATH);

}  // namespace cli_test
