#include "row_layout.h"

#include <dlfcn.h>

namespace prismdrifter_frei0r {
namespace {

constexpr std::uint32_t Version(std::uint32_t major, std::uint32_t minor) {
  return major << 16 | minor << 8;
}

// What ffmpeg's frei0r filter did, read from its source: 5.1 (libavfilter
// 8.44) asks its frame pool for 16-byte line alignment, and the pool rounds
// the width up to a multiple of 16 pixels before it aligns the line; 7.1
// (libavfilter 10.4) asks for alignment 1, rows of exactly `width` pixels.
constexpr std::uint32_t kFirstPaddedTo16 = Version(8, 44);
constexpr std::uint32_t kEndPaddedTo16 = Version(9, 0);
constexpr std::uint32_t kFirstUnpadded = Version(10, 0);
constexpr unsigned kWidestPadding = 16;

// avfilter_version() of the library holding `address`, or 0 when that
// library is not libavfilter. The symbol must be the library's own, not one
// it reaches through what it links.
std::uint32_t AvfilterVersionAt(const void* address) {
  Dl_info caller{};
  if (!address || !dladdr(address, &caller) || !caller.dli_fname || !caller.dli_fbase) return 0;
  void* library = dlopen(caller.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return 0;
  std::uint32_t version = 0;
  void* symbol = dlsym(library, "avfilter_version");
  Dl_info owner{};
  if (symbol && dladdr(symbol, &owner) && owner.dli_fbase == caller.dli_fbase) {
    version = reinterpret_cast<unsigned (*)()>(symbol)();
  }
  dlclose(library);
  return version;
}

}  // namespace

RowLayout RowLayoutOfAvfilter(std::uint32_t avfilterVersion, unsigned width) {
  RowLayout layout;
  layout.avfilterVersion = avfilterVersion;
  layout.rowPixels = width;
  if (avfilterVersion == 0 || avfilterVersion >= kFirstUnpadded) return layout;
  if (avfilterVersion >= kFirstPaddedTo16 && avfilterVersion < kEndPaddedTo16) {
    layout.rowPixels = (std::size_t{width} + 15) / 16 * 16;
    return layout;
  }
  layout.known = width % kWidestPadding == 0;
  return layout;
}

std::uint32_t AvfilterVersionOfCaller(const void* returnAddress) {
  return AvfilterVersionAt(returnAddress);
}

RowLayout RowLayoutOfCaller(const void* returnAddress, unsigned width) {
  return RowLayoutOfAvfilter(AvfilterVersionAt(returnAddress), width);
}

}  // namespace prismdrifter_frei0r
