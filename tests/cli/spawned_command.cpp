/*
 * Runs a command as a child process whose stdout and stderr go to temporary files unless the
 * caller passes descriptors for them. Spawn returns at once with the pid and the file names, so a
 * test can poll with WaitFor or signal the child. Finish must follow: it reaps the child, reads
 * both files and deletes them. RunWithInput does both steps in one call.
 */
#include "spawned_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace cli_test {

SpawnedCommand Spawn(const std::vector<std::string>& args, int stdinFd,
                     const std::vector<std::string>& environment, int stderrFd, int stdoutFd,
                     const std::string& program) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into `words`, which must not grow or go away before the spawn call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  // Inherited variables come after the test's own, so a lookup that takes the first match finds
  // the test's value.
  for (char** variable = environ; *variable; ++variable) variables.push_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  SpawnedCommand command;
  char outName[] = "/tmp/prismdrifter-out-XXXXXX";
  char errName[] = "/tmp/prismdrifter-err-XXXXXX";
  // mkstemp fills in the X's in place, so the names are copied only afterwards.
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  command.outPath = outName;
  command.errPath = errName;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrFd >= 0 ? stderrFd : errFd, STDERR_FILENO);
  if (posix_spawn(&command.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    // Tells Finish that there is no child to wait for.
    command.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(outFd);
  close(errFd);
  return command;
}

RunResult Finish(SpawnedCommand& command) {
  RunResult result;
  if (command.pid > 0) {
    int status = 0;
    waitpid(command.pid, &status, 0);
    // SIGTERM, signal 15, gives 143.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    command.pid = -1;
  }
  result.out = FileBytes(command.outPath);
  result.err = FileBytes(command.errPath);
  std::remove(command.outPath.c_str());
  std::remove(command.errPath.c_str());
  return result;
}

bool WaitFor(const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look, for a condition that came true during the final sleep.
  return ready();
}

RunResult RunWithInput(const std::vector<std::string>& args, const std::string& stdinPath,
                       const std::vector<std::string>& environment, const std::string& program) {
  const int in = open(stdinPath.c_str(), O_RDONLY);
  SpawnedCommand command = Spawn(args, in, environment, -1, -1, program);
  if (in >= 0) close(in);
  return Finish(command);
}

}  // namespace cli_test
