// The part of the OpenFX image-effect C interface this plug-in and its test
// host use, declared here from the published standard's names, values and
// signatures. Only what is used is declared; the layouts of the records and
// suites (the order of their members) are the standard's and must not change.
#pragma once

#include <cstddef>

extern "C" {

using OfxStatus = int;
using OfxTime = double;

// These types stay incomplete, so handles can only be passed back to the host, and the compiler
// refuses one kind of handle where another is expected.
struct OfxPropertySetStruct;
struct OfxImageEffectStruct;
struct OfxImageClipStruct;
struct OfxImageMemoryStruct;
struct OfxParamStruct;
struct OfxParamSetStruct;
struct OfxMutex;
using OfxPropertySetHandle = OfxPropertySetStruct*;
using OfxImageEffectHandle = OfxImageEffectStruct*;
using OfxImageClipHandle = OfxImageClipStruct*;
using OfxImageMemoryHandle = OfxImageMemoryStruct*;
using OfxParamHandle = OfxParamStruct*;
using OfxParamSetHandle = OfxParamSetStruct*;
using OfxMutexHandle = OfxMutex*;

// The pixel code treats x2 and y2 as exclusive: a rectangle from x1 = 0 to x2 = 100 holds 100
// columns, and one with x1 >= x2 is empty.
struct OfxRectI {
  int x1, y1, x2, y2;
};
// Regions of definition come in this form. When one is passed on as a property of four doubles,
// the values go in the order x1, y1, x2, y2.
struct OfxRectD {
  double x1, y1, x2, y2;
};
struct OfxPointD {
  double x, y;
};
struct OfxRangeD {
  double min, max;
};

// What the host hands the plug-in first: its own property set and the
// function that gives out suites by name and version.
struct OfxHost {
  // Goes back to the host as the first argument of fetchSuite, and can be read like other property
  // sets, as is done for the host's API version.
  OfxPropertySetHandle host;
  // The result is untyped, so the caller must cast it to the record that belongs to the name and
  // version it asked for. FetchSuites takes a null result as a suite the host does not have.
  const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
};

using OfxPluginEntryPoint = OfxStatus(const char* action, const void* handle,
                                      OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs);

// The host reads this record directly from the plug-in's binary, so the record and its strings
// must stay valid while the binary is in use.
struct OfxPlugin {
  const char* pluginApi;
  int apiVersion;
  const char* pluginIdentifier;
  unsigned int pluginVersionMajor;
  unsigned int pluginVersionMinor;
  void (*setHost)(OfxHost* host);
  // OfxPluginEntryPoint names a function type rather than a pointer, hence the star.
  OfxPluginEntryPoint* mainEntry;
};

// The two functions a plug-in binary exports.
using OfxGetNumberOfPluginsFunction = int();
using OfxGetPluginFunction = OfxPlugin*(int nth);

// A table of function pointers that the host fills in. Calls find a function by its place in the
// table, so even members nobody calls must stay: removing one would make every later call reach
// the wrong function.
struct OfxPropertySuiteV1 {
  OfxStatus (*propSetPointer)(OfxPropertySetHandle set, const char* name, int index, void* value);
  OfxStatus (*propSetString)(OfxPropertySetHandle set, const char* name, int index,
                             const char* value);
  OfxStatus (*propSetDouble)(OfxPropertySetHandle set, const char* name, int index, double value);
  OfxStatus (*propSetInt)(OfxPropertySetHandle set, const char* name, int index, int value);
  OfxStatus (*propSetPointerN)(OfxPropertySetHandle set, const char* name, int count,
                               void* const* values);
  OfxStatus (*propSetStringN)(OfxPropertySetHandle set, const char* name, int count,
                              const char* const* values);
  // Writes `count` values in one call, so a rectangle goes out as four doubles together.
  OfxStatus (*propSetDoubleN)(OfxPropertySetHandle set, const char* name, int count,
                              const double* values);
  OfxStatus (*propSetIntN)(OfxPropertySetHandle set, const char* name, int count,
                           const int* values);
  OfxStatus (*propGetPointer)(OfxPropertySetHandle set, const char* name, int index, void** value);
  // Hands out a pointer to characters instead of filling a buffer, so a caller that wants to keep
  // the text should copy it, as GetString does.
  OfxStatus (*propGetString)(OfxPropertySetHandle set, const char* name, int index, char** value);
  OfxStatus (*propGetDouble)(OfxPropertySetHandle set, const char* name, int index, double* value);
  OfxStatus (*propGetInt)(OfxPropertySetHandle set, const char* name, int index, int* value);
  OfxStatus (*propGetPointerN)(OfxPropertySetHandle set, const char* name, int count,
                               void** values);
  OfxStatus (*propGetStringN)(OfxPropertySetHandle set, const char* name, int count, char** values);
  // `values` must have room for `count` doubles, as the function cannot tell how long the array
  // is.
  OfxStatus (*propGetDoubleN)(OfxPropertySetHandle set, const char* name, int count,
                              double* values);
  OfxStatus (*propGetIntN)(OfxPropertySetHandle set, const char* name, int count, int* values);
  OfxStatus (*propReset)(OfxPropertySetHandle set, const char* name);
  OfxStatus (*propGetDimension)(OfxPropertySetHandle set, const char* name, int* count);
};

struct OfxImageEffectSuiteV1 {
  OfxStatus (*getPropertySet)(OfxImageEffectHandle effect, OfxPropertySetHandle* properties);
  OfxStatus (*getParamSet)(OfxImageEffectHandle effect, OfxParamSetHandle* params);
  OfxStatus (*clipDefine)(OfxImageEffectHandle effect, const char* name,
                          OfxPropertySetHandle* properties);
  // CreateInstance passes null for `properties`, as it wants only the clip's handle.
  OfxStatus (*clipGetHandle)(OfxImageEffectHandle effect, const char* name,
                             OfxImageClipHandle* clip, OfxPropertySetHandle* properties);
  OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* properties);
  // The image comes as a property set that describes its pixels. Each image obtained here must be
  // given back through clipReleaseImage, and its pixels not touched afterwards.
  OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                            OfxPropertySetHandle* image);
  OfxStatus (*clipReleaseImage)(OfxPropertySetHandle image);
  OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds);
  // Answers a plain int and not a status: nonzero means the host wants the render to stop, so
  // comparing it with kOk would be misleading.
  int (*abort)(OfxImageEffectHandle effect);
  OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle effect, size_t bytes,
                                OfxImageMemoryHandle* memory);
  OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memory);
  // The handle from imageMemoryAlloc is not an address; the bytes are reached through the pointer
  // that locking gives.
  OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memory, void** data);
  OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memory);
};

// The value functions take the value's parts after the handle (and time):
// int*, double*, or two/three of them, depending on the parameter's type.
struct OfxParameterSuiteV1 {
  OfxStatus (*paramDefine)(OfxParamSetHandle params, const char* type, const char* name,
                           OfxPropertySetHandle* properties);
  OfxStatus (*paramGetHandle)(OfxParamSetHandle params, const char* name, OfxParamHandle* param,
                              OfxPropertySetHandle* properties);
  OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle params, OfxPropertySetHandle* properties);
  OfxStatus (*paramGetPropertySet)(OfxParamHandle param, OfxPropertySetHandle* properties);
  // The compiler cannot check what follows the handle. The pointers must match the parameter's
  // type in kind and number: a point needs two double*, as PlaceDefaultAnchor passes &x and &y.
  OfxStatus (*paramGetValue)(OfxParamHandle param, ...);
  OfxStatus (*paramGetValueAtTime)(OfxParamHandle param, OfxTime time, ...);
  OfxStatus (*paramGetDerivative)(OfxParamHandle param, OfxTime time, ...);
  OfxStatus (*paramGetIntegral)(OfxParamHandle param, OfxTime time1, OfxTime time2, ...);
  // Takes the values themselves, not pointers. No conversion to double happens past the ellipsis,
  // so a literal 0 would arrive as an int where the host reads a double; 0.0 is needed.
  OfxStatus (*paramSetValue)(OfxParamHandle param, ...);
  OfxStatus (*paramSetValueAtTime)(OfxParamHandle param, OfxTime time, ...);
  OfxStatus (*paramGetNumKeys)(OfxParamHandle param, unsigned int* keys);
  OfxStatus (*paramGetKeyTime)(OfxParamHandle param, unsigned int nthKey, OfxTime* time);
  OfxStatus (*paramGetKeyIndex)(OfxParamHandle param, OfxTime time, int direction, int* index);
  OfxStatus (*paramDeleteKey)(OfxParamHandle param, OfxTime time);
  OfxStatus (*paramDeleteAllKeys)(OfxParamHandle param);
  OfxStatus (*paramCopy)(OfxParamHandle to, OfxParamHandle from, OfxTime offset,
                         const OfxRangeD* frames);
  // Groups the changes up to the matching paramEditEnd into one edit, so each begin needs its end.
  OfxStatus (*paramEditBegin)(OfxParamSetHandle params, const char* name);
  OfxStatus (*paramEditEnd)(OfxParamSetHandle params);
};

struct OfxMemorySuiteV1 {
  // Memory from here goes back through memoryFree, not through free or delete.
  OfxStatus (*memoryAlloc)(void* handle, size_t bytes, void** data);
  OfxStatus (*memoryFree)(void* data);
};

using OfxThreadFunctionV1 = void(unsigned int threadIndex, unsigned int threadMax, void* arg);

struct OfxMultiThreadSuiteV1 {
  // Runs `function` on up to `threads` threads and returns once all have finished, so `arg` may
  // live on the caller's stack. Each call gets its own index below threadMax with which to pick
  // its share of the work.
  OfxStatus (*multiThread)(OfxThreadFunctionV1 function, unsigned int threads, void* arg);
  OfxStatus (*multiThreadNumCPUs)(unsigned int* cpus);
  OfxStatus (*multiThreadIndex)(unsigned int* index);
  int (*multiThreadIsSpawnedThread)();
  OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lockCount);
  OfxStatus (*mutexDestroy)(OfxMutexHandle mutex);
  OfxStatus (*mutexLock)(OfxMutexHandle mutex);
  OfxStatus (*mutexUnLock)(OfxMutexHandle mutex);
  OfxStatus (*mutexTryLock)(OfxMutexHandle mutex);
};

struct OfxMessageSuiteV1 {
  // `format` works as in printf, so the arguments after it must match its conversions.
  OfxStatus (*message)(void* handle, const char* type, const char* id, const char* format, ...);
};

}  // extern "C"

// Status codes.
namespace ofx_status {
// Success is zero, so a status used directly as a condition is true for everything but success;
// compare with kOk instead.
constexpr OfxStatus kOk = 0;
constexpr OfxStatus kFailed = 1;
constexpr OfxStatus kErrFatal = 2;
constexpr OfxStatus kErrUnknown = 3;
constexpr OfxStatus kErrMissingHostFeature = 4;
constexpr OfxStatus kErrUnsupported = 5;
constexpr OfxStatus kErrExists = 6;
constexpr OfxStatus kErrFormat = 7;
constexpr OfxStatus kErrMemory = 8;
// The instance actions answer this when the handle yields no property set or no instance data.
constexpr OfxStatus kErrBadHandle = 9;
constexpr OfxStatus kErrBadIndex = 10;
constexpr OfxStatus kErrValue = 11;
constexpr OfxStatus kReplyYes = 12;
constexpr OfxStatus kReplyNo = 13;
// Not an error, though nonzero: it leaves the answer to the host's default, as when the source
// clip has no region to give.
constexpr OfxStatus kReplyDefault = 14;
constexpr OfxStatus kErrImageFormat = 1000;
}  // namespace ofx_status
