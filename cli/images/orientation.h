// Pictures stored turned or mirrored, with the EXIF/TIFF orientation tag
// saying how to show them: 1 upright, 2 mirrored left-right, 3 turned half
// round, 4 mirrored top-bottom, 5 mirrored along the main diagonal, 6 to be
// turned 90 degrees clockwise, 7 mirrored along the other diagonal, 8 to be
// turned 90 degrees counter-clockwise.
#pragma once

namespace prismdrifter {

// The orientation tag's value, or 1 (upright) for anything outside 1 to 8.
int ValidOrientation(int tag);

// Whether the upright picture is as wide as the stored one is high.
inline bool SwapsSides(int orientation) { return orientation >= 5; }

struct StoredPixel {
  long long x = 0, y = 0;
};

// Where pixel x, y of the upright picture lies in the stored one, which is
// storedWidth x storedHeight.
inline StoredPixel StoredPixelOf(int orientation, long long x, long long y, long long storedWidth,
                                 long long storedHeight) {
  const long long lastX = storedWidth - 1, lastY = storedHeight - 1;
  switch (orientation) {
    case 2:
      return {lastX - x, y};
    case 3:
      return {lastX - x, lastY - y};
    case 4:
      return {x, lastY - y};
    case 5:
      return {y, x};
    case 6:
      return {y, lastY - x};
    case 7:
      return {lastX - y, lastY - x};
    case 8:
      return {lastX - y, x};
    default:
      return {x, y};
  }
}

}  // namespace prismdrifter
