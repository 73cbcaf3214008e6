// "PF ANSI Suite" 1 and "PF World Suite" 2.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host_state.h"

namespace host_runtime {
namespace {

// The host's message buffers (return_msg) hold 256 bytes: never write more.
constexpr size_t kMessageBytes = 256;

// Returns the characters stored, not the full length vsnprintf reports: a 300-character result
// leaves 255 characters and the terminator in the buffer and returns 255. A null buffer or format
// gives -1 with nothing written.
__attribute__((format(printf, 2, 3))) A_long BoundedSprintf(A_char* buffer, const A_char* format,
                                                            ...) {
  if (!buffer || !format) return -1;
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, kMessageBytes, format, args);
  va_end(args);
  // A formatting error has to leave here: cast to size_t, a negative count would turn huge and
  // come out of the min as 255.
  if (wanted < 0) return wanted;
  return static_cast<A_long>(std::min(static_cast<size_t>(wanted), kMessageBytes - 1));
}

A_char* Strcpy(A_char* dest, const A_char* src) {
  if (!dest || !src) return dest;
  return std::strcpy(dest, src);
}

// Each wrapper gives the suite table one plain double function to point at, since the std names
// are overloaded. Domain errors stay the library's: Sqrt(-1) is NaN.
double Atan(double v) { return std::atan(v); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double v) { return std::ceil(v); }
double Cos(double v) { return std::cos(v); }
double Exp(double v) { return std::exp(v); }
double Fabs(double v) { return std::fabs(v); }
double Floor(double v) { return std::floor(v); }
double Fmod(double x, double y) { return std::fmod(x, y); }
double Hypot(double x, double y) { return std::hypot(x, y); }
double Log(double v) { return std::log(v); }
double Log10(double v) { return std::log10(v); }
double Pow(double x, double y) { return std::pow(x, y); }
double Sin(double v) { return std::sin(v); }
double Sqrt(double v) { return std::sqrt(v); }
double Tan(double v) { return std::tan(v); }
double Asin(double v) { return std::asin(v); }
double Acos(double v) { return std::acos(v); }

// Refuses without touching the out world, and neither consults the fault plan nor logs the call.
PF_Err NewWorld(PF_ProgPtr, A_long, A_long, PF_Boolean, PF_PixelFormat, PF_EffectWorld*) {
  return PF_Err_INVALID_CALLBACK;
}

PF_Err DisposeWorld(PF_ProgPtr, PF_EffectWorld*) { return PF_Err_INVALID_CALLBACK; }

// No context comes with the call: the host serving this thread answers.
PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* pixel_format) {
  Host::State* state = CurrentState();
  CallRecord record = NewCall("PF_GetPixelFormat");
  // The fault lookup precedes the argument checks, so a planned fault wins even over null
  // pointers.
  if (state) {
    if (const CallFault* fault = NextFault(*state, record.call))
      return ApplyFault(*state, record, *fault);
  }
  PF_Err err = PF_Err_NONE;
  // Nulls go first because both later branches write through pixel_format. The planned format
  // precedes the lookup, so it also answers for worlds FindWorld doesn't know.
  if (!world || !pixel_format) {
    err = PF_Err_BAD_CALLBACK_PARAM;
  } else if (state && state->host.faults.reportedPixelFormat) {
    *pixel_format = *state->host.faults.reportedPixelFormat;
  } else if (const World* owner = FindWorld(world)) {
    *pixel_format = PixelFormatOf(owner->depth());
  } else {
    err = PF_Err_BAD_CALLBACK_PARAM;  // not a world this host made
  }
  if (state) {
    record.returned = err;
    Record(*state, record);
  }
  return err;
}

}  // namespace

// Filled by position: Sin and Cos share a signature, so swapping them would still compile.
const PF_ANSICallbacksSuite1 kAnsiSuite = {Atan, Atan2,          Ceil,   Cos,   Exp, Fabs, Floor,
                                           Fmod, Hypot,          Log,    Log10, Pow, Sin,  Sqrt,
                                           Tan,  BoundedSprintf, Strcpy, Asin,  Acos};

const PF_WorldSuite2 kWorldSuite = {NewWorld, DisposeWorld, GetPixelFormat};

}  // namespace host_runtime
