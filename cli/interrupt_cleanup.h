// Removes the command's temporary files when it is interrupted (SIGINT,
// SIGTERM), so Ctrl-C never leaves a `.partial-` file or a spooled copy of
// standard input behind.
//
// The signals are blocked in every thread and taken by one thread with
// sigwait, so the cleanup runs as ordinary code, not in a signal handler.
#pragma once

#include <string>

namespace prismdrifter {

// Blocks SIGINT and SIGTERM and starts the thread that waits for them. Call
// once, first thing in main, before any other thread exists (threads inherit
// the blocked set). On a signal the thread removes every registered file and
// ends the process by that signal (exit status 130 or 143 in a shell).
void HandleInterruptions();

// Creates a new file from `pathTemplate` (mkstemps: six X before a suffix of
// `suffixLength` characters), replaces the template by its name and registers
// it for removal on interruption, both at once so no signal falls between.
// Returns the open descriptor, or -1 with errno set. Works whether or not
// HandleInterruptions ran (tests make files directly).
int CreateRemovedOnInterruption(std::string& pathTemplate, int suffixLength);

// Forgets a file made above (it was renamed into place or removed).
void KeepOnInterruption(const std::string& path);

}  // namespace prismdrifter
