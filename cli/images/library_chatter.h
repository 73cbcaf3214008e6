// Some image libraries print their own warnings and errors on standard error
// (libpng does, through its default handlers, which OpenImageIO keeps); the
// command reports what went wrong in one line of its own instead.
#pragma once

#include <string>

namespace prismdrifter {

// A library's message, which may run over several lines, as one line.
std::string OneLine(std::string text);

// While alive, writes to file descriptor 2 go to an anonymous file; on
// destruction descriptor 2 is restored, and lines of the command's own
// ("prismdrifter: ...", from another thread in the meantime) are passed on.
// Descriptor 2 is process-wide: no finer hook reaches those handlers. So is
// the silence: several threads reading at once share one capture, made by the
// first and ended by the last. When anything fails, stderr is simply left as
// it was.
class LibraryChatterSilenced {
 public:
  LibraryChatterSilenced();
  ~LibraryChatterSilenced();
  LibraryChatterSilenced(const LibraryChatterSilenced&) = delete;
  LibraryChatterSilenced& operator=(const LibraryChatterSilenced&) = delete;
};

}  // namespace prismdrifter
