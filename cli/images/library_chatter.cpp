#include "images/library_chatter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace prismdrifter {
namespace {

std::string ReadAll(int fd) {
  std::string text;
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

LibraryChatterSilenced::LibraryChatterSilenced() {
  std::cerr.flush();
  std::fflush(stderr);
  capture_ = memfd_create("prismdrifter-library-chatter", MFD_CLOEXEC);
  if (capture_ < 0) return;
  savedStderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (savedStderr_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
    if (savedStderr_ >= 0) close(savedStderr_);
    close(capture_);
    savedStderr_ = capture_ = -1;
  }
}

LibraryChatterSilenced::~LibraryChatterSilenced() {
  if (capture_ < 0) return;
  std::cerr.flush();
  std::fflush(stderr);
  dup2(savedStderr_, STDERR_FILENO);
  close(savedStderr_);
  const std::string captured = ReadAll(capture_);
  close(capture_);
  std::string ours;
  size_t start = 0;
  while (start < captured.size()) {
    size_t end = captured.find('\n', start);
    end = end == std::string::npos ? captured.size() : end + 1;
    if (captured.compare(start, 13, "prismdrifter:") == 0)
      ours += captured.substr(start, end - start);
    start = end;
  }
  WriteAll(STDERR_FILENO, ours);
}

}  // namespace prismdrifter
