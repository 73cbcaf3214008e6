/*
 * Diverts the process's stderr into an in-memory file while at least one LibraryChatterSilenced
 * exists, then passes on only the lines that start with the program's own prefix. Overlapping
 * objects, on any thread, share one capture under a mutex: the first redirects, the last restores
 * and filters. OneLine separately folds a message onto a single line.
 */
#include "images/library_chatter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace prismdrifter {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  // The descriptor put in place of stderr shares this file offset, so without the rewind reading
  // would start at the end.
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[4096];
  ssize_t got = 0;
  // Bounded: what a library prints is short, and the rest is dropped anyway.
  while (text.size() < (1u << 20) && (got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}

}  // namespace

std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, "; ");
  return text;
}

namespace {

// The one capture the silenced threads share.
struct SharedCapture {
  std::mutex mutex;
  int users = 0;
  int savedStderr = -1;
  int capture = -1;
};

SharedCapture& Shared() {
  static SharedCapture shared;
  return shared;
}

}  // namespace

LibraryChatterSilenced::LibraryChatterSilenced() {
  SharedCapture& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.users++ > 0) return;
  int& capture = shared.capture;
  int& savedStderr = shared.savedStderr;
  // Text buffered earlier must reach the real stderr before the switch.
  std::cerr.flush();
  std::fflush(stderr);
  capture = memfd_create("prismdrifter-library-chatter", MFD_CLOEXEC);
  if (capture < 0) return;
  savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (savedStderr < 0 || dup2(capture, STDERR_FILENO) < 0) {
    if (savedStderr >= 0) close(savedStderr);
    close(capture);
    // A capture of -1 tells the destructor that stderr was not replaced; the user still counts.
    savedStderr = capture = -1;
  }
}

LibraryChatterSilenced::~LibraryChatterSilenced() {
  SharedCapture& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (--shared.users > 0) return;
  int& capture = shared.capture;
  int& savedStderr = shared.savedStderr;
  if (capture < 0) return;
  // Flushed while descriptor 2 is still the capture, so buffered chatter is filtered too.
  std::cerr.flush();
  std::fflush(stderr);
  dup2(savedStderr, STDERR_FILENO);
  close(savedStderr);
  const std::string captured = ReadAll(capture);
  close(capture);
  capture = savedStderr = -1;
  std::string ours;
  size_t start = 0;
  while (start < captured.size()) {
    size_t end = captured.find('\n', start);
    // Keeps the newline: "warn\nprismdrifter: x\n" splits at 5, and only 5 to 21 is kept.
    end = end == std::string::npos ? captured.size() : end + 1;
    if (captured.compare(start, 13, "prismdrifter:") == 0)
      ours += captured.substr(start, end - start);
    start = end;
  }
  WriteAll(STDERR_FILENO, ours);
}

}  // namespace prismdrifter
