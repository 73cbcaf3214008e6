#include "render/frame_pattern.h"

#include <algorithm>
#include <cstdio>

#include "common/errors.h"

namespace prismdrifter {
namespace {

// One piece of a name at `at`, which holds '%': its length and, for a frame
// number, its width (0 for "%d"); the length is 0 for a malformed piece.
struct Piece {
  size_t length = 0;
  bool frame = false;
  int width = 0;
};

Piece ReadPiece(const std::string& path, size_t at) {
  if (at + 1 < path.size() && path[at + 1] == '%') return Piece{2, false, 0};
  if (at + 1 < path.size() && path[at + 1] == 'd') return Piece{2, true, 0};
  // "%0Nd" with one digit N from 1 to 9
  if (at + 3 < path.size() && path[at + 1] == '0' && path[at + 2] >= '1' && path[at + 2] <= '9' &&
      path[at + 3] == 'd') {
    return Piece{4, true, path[at + 2] - '0'};
  }
  return Piece{};
}

}  // namespace

bool HasFramePattern(const std::string& path, const std::string& option) {
  bool found = false;
  for (size_t at = path.find('%'); at != std::string::npos; at = path.find('%', at)) {
    const Piece piece = ReadPiece(path, at);
    if (piece.length == 0) {
      throw UsageError(option + " " + path + ": a '%' in a file name starts %d or %0Nd (N 1 to 9)" +
                       ", the frame number, or %% for '%' itself");
    }
    found = found || piece.frame;
    at += piece.length;
  }
  return found;
}

bool NamesFrameNumber(const std::string& path) {
  for (size_t at = path.find('%'); at != std::string::npos; at = path.find('%', at)) {
    const Piece piece = ReadPiece(path, at);
    if (piece.frame) return true;
    at += std::max<size_t>(piece.length, 1);
  }
  return false;
}

std::string PathOfFrame(const std::string& path, A_long frame) {
  std::string result;
  size_t from = 0;
  for (size_t at = path.find('%'); at != std::string::npos; at = path.find('%', from)) {
    result.append(path, from, at - from);
    const Piece piece = ReadPiece(path, at);
    if (piece.length == 0) {  // checked by HasFramePattern; kept as typed
      result += '%';
      from = at + 1;
      continue;
    }
    if (piece.frame) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%0*ld", piece.width, static_cast<long>(frame));
      result += digits;
    } else {
      result += '%';
    }
    from = at + piece.length;
  }
  result.append(path, from, std::string::npos);
  return result;
}

}  // namespace prismdrifter
