// The basic suite and the suites this module asks the host for, by name and
// version.
#pragma once

#include "host/effect_api.h"

extern "C" {

typedef A_long SPErr;
enum { kSPNoError = 0, kSPSuiteNotFoundError = 0x53214e46 };  // '!S!F'

// A table called by slot position, so members can't be reordered or dropped. Each successful
// AcquireSuite needs one ReleaseSuite with the same name and version.
struct SPBasicSuite {
  // The table comes back untyped; name and version alone decide which struct it may be cast to.
  SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, A_long version);
  A_long (*IsEqual)(const char* token1, const char* token2);
  SPErr (*AllocateBlock)(size_t size, void** block);
  SPErr (*FreeBlock)(void* block);
  SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
  SPErr (*Undefined)(void);
};

#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1

// Unused functions stay declared because they hold the places of the others: sprintf is found as
// the sixteenth pointer.
typedef struct {
  double (*atan)(double);
  double (*atan2)(double y, double x);
  double (*ceil)(double);
  double (*cos)(double);
  double (*exp)(double);
  double (*fabs)(double);
  double (*floor)(double);
  double (*fmod)(double x, double y);
  double (*hypot)(double x, double y);
  double (*log)(double);
  double (*log10)(double);
  double (*pow)(double x, double y);
  double (*sin)(double);
  double (*sqrt)(double);
  double (*tan)(double);
  // Takes no buffer size, so the caller must make sure that the text fits.
  A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
  double (*asin)(double);
  double (*acos)(double);
} PF_ANSICallbacksSuite1;

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

// A world made by PF_NewWorld belongs to the effect until it goes to PF_DisposeWorld.
typedef struct {
  PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_Boolean clear_pix,
                        PF_PixelFormat pixel_format, PF_EffectWorld* world);
  PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
} PF_WorldSuite2;

// refcon is the pointer given to iterate, passed through untouched. The host may call this from
// several threads at once, so shared data behind refcon must be read-only or synchronised. A
// nonzero result ends the iteration with that code.
typedef PF_Err (*PF_IteratePixel8Func)(void* refcon, A_long x, A_long y, PF_Pixel* in,
                                       PF_Pixel* out);
typedef PF_Err (*PF_IteratePixel16Func)(void* refcon, A_long x, A_long y, PF_Pixel16* in,
                                        PF_Pixel16* out);
typedef PF_Err (*PF_IteratePixelFloatFunc)(void* refcon, A_long x, A_long y, PF_PixelFloat* in,
                                           PF_PixelFloat* out);

// The host compares names exactly. The mixed capitals, "Iterate8" but "iterate16" and
// "iterateFloat", are part of the names and must not be evened out.
#define kPFIterate8Suite "PF Iterate8 Suite"
#define kPFIterate8SuiteVersion2 2
#define kPFIterate16Suite "PF iterate16 Suite"
#define kPFIterate16SuiteVersion2 2
#define kPFIterateFloatSuite "PF iterateFloat Suite"
#define kPFIterateFloatSuiteVersion1 1

// The first operation of each iterate suite; `area` null means the whole world.
typedef struct {
  PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                    PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                    PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
} PF_Iterate8Suite2;

// Same shape as the 8-bit table; only the pixel function's type differs, so the suite must be
// chosen by the depth of the worlds.
typedef struct {
  PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                    PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                    PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
} PF_iterate16Suite2;

typedef struct {
  PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                    PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                    PF_IteratePixelFloatFunc pix_fn, PF_EffectWorld* dst);
} PF_iterateFloatSuite1;

}  // extern "C"
