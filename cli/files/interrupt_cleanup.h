// Removes the command's temporary files when it is interrupted (SIGINT,
// SIGTERM), so Ctrl-C never leaves a `.partial-` file or a spooled copy of
// standard input behind.
//
// Each temporary file lives alone in a private directory made for it, and the
// directory is removed with it: an image writer still running in another
// thread may open the file by its name again after the cleanup unlinked it,
// but once the directory is gone that open fails instead of bringing the file
// back.
//
// The signals are blocked in every thread and taken by one thread with
// sigwait, so the cleanup runs as ordinary code, not in a signal handler.
#pragma once

#include <string>

namespace prismdrifter {

// Blocks SIGINT and SIGTERM and starts the thread that waits for them. Call
// once, first thing in main, before any other thread exists (threads inherit
// the blocked set). On a signal the thread removes every registered file with
// its directory and ends the process by that signal (exit status 130 or 143
// in a shell).
void HandleInterruptions();

// A temporary file and the private directory that holds it.
struct TemporaryFile {
  std::string directory;
  std::string path;  // directory + "/" + the file's name
};

// Makes a directory from `directoryTemplate` (mkdtemp: it ends in six X, mode
// 0700), registers it for removal on interruption and creates the empty file
// `name` in it (mode 0600). Returns the open descriptor, or -1 with errno set
// and nothing left behind. Works whether or not HandleInterruptions ran
// (tests make files directly).
int CreateRemovedOnInterruption(const std::string& directoryTemplate, const std::string& name,
                                TemporaryFile& made);

// Removes the file, unless it was renamed out, and its directory, and forgets
// them.
void RemoveTemporaryFile(const TemporaryFile& file);

}  // namespace prismdrifter
