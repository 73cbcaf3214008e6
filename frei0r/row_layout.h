// How the rows of the frames a host hands f0r_update lie in memory.
//
// frei0r says a row is exactly `width` pixels (a pitch of width * 4 bytes),
// and melt and GStreamer keep to that. ffmpeg 5.1 does not: its frei0r
// filter takes frames from a pool whose rows are padded to a multiple of 16
// pixels (64 bytes) and says nothing of it, so at widths such as 854 or 1366
// every row starts a few pixels later than the filter would think. ffmpeg 7
// lays the rows out unpadded again. The filter cannot ask, but it can tell
// which library called it, and libavfilter says its version.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prismdrifter_frei0r {

struct RowLayout {
  bool known = true;                  // false: rows of this width cannot be found safely
  std::size_t rowPixels = 0;          // pixels from one row's start to the next
  std::uint32_t avfilterVersion = 0;  // the caller's avfilter_version(), 0 when not ffmpeg
};

// avfilter_version() of the library whose code holds `returnAddress`, or 0
// when that library is not ffmpeg's libavfilter.
std::uint32_t AvfilterVersionOfCaller(const void* returnAddress);

// The layout for frames of `width` pixels from the caller whose code holds
// `returnAddress`.
RowLayout RowLayoutOfCaller(const void* returnAddress, unsigned width);

// The layout ffmpeg's frei0r filter gives frames of `width` pixels, by the
// version avfilter_version() reports (0: not ffmpeg). A version whose layout
// is unknown is trusted only where every known padding leaves rows unpadded.
RowLayout RowLayoutOfAvfilter(std::uint32_t avfilterVersion, unsigned width);

}  // namespace prismdrifter_frei0r
