/*
 * Plays the host side of OpenFX inside the test process: it opens the plug-in's binary, hands it
 * suites of function pointers, and drives it through its main entry point. A test builds a
 * TestHost, which loads and describes the plug-in, then creates an instance, renders with it and
 * destroys it. During those actions the plug-in calls back into the suites, whose handles are
 * plain addresses of this host's Effect, Clip, ParamSet, Param and PropertySet objects. The output
 * image travels in a thread-local pointer set around the render action, while the count of images
 * held and the messages are kept for the test to inspect.
 */
#include "ofx_test_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "ofx_names.h"

namespace ofx_test {
namespace {

using namespace ofx_status;

// Handles carry no type or lookup table, just the object's address cast back and forth. The suites
// can therefore refuse a null handle but not one whose object is gone, so an object must outlive
// the handles given out for it.
PropertySet* Set(OfxPropertySetHandle handle) { return reinterpret_cast<PropertySet*>(handle); }
OfxPropertySetHandle Handle(PropertySet* set) {
  return reinterpret_cast<OfxPropertySetHandle>(set);
}
Effect* EffectOf(OfxImageEffectHandle handle) { return reinterpret_cast<Effect*>(handle); }
Clip* ClipOf(OfxImageClipHandle handle) { return reinterpret_cast<Clip*>(handle); }
ParamSet* ParamSetOf(OfxParamSetHandle handle) { return reinterpret_cast<ParamSet*>(handle); }
Param* ParamOf(OfxParamHandle handle) { return reinterpret_cast<Param*>(handle); }

// Guards `unattached`, since messages may arrive from several threads at once.
std::mutex unattachedMutex;
// The output image of the render running on this thread.
thread_local HostImage* renderOutput = nullptr;
// Messages sent without an effect handle. The list belongs to the process, not to a host, and
// nothing clears it, so lines gathered under an earlier host are still there under the next.
std::vector<std::string> unattached;

// Property suite.
template <class T>
std::vector<T>& Values(Property& p);
// A property keeps four separate lists, one for each value type, and these specialisations pick
// the list by the type asked for. They must stay ahead of the templates below that use them, as a
// specialisation declared after its first implicit use is ill-formed.
template <>
std::vector<std::string>& Values(Property& p) {
  return p.strings;
}
template <>
std::vector<double>& Values(Property& p) {
  return p.doubles;
}
template <>
std::vector<int>& Values(Property& p) {
  return p.ints;
}
template <>
std::vector<void*>& Values(Property& p) {
  return p.pointers;
}

// Writing creates the property if the set lacks it, and grows the list to reach the index. Setting
// index 2 on a new property leaves three entries, with 0 and 1 holding the type's zero or empty
// value. T is the stored type and V the argument's.
template <class T, class V>
OfxStatus SetOne(OfxPropertySetHandle set, const char* name, int index, V value) {
  if (!set || !name || index < 0) return kErrBadHandle;
  std::vector<T>& values = Values<T>(Set(set)->values[name]);
  if (values.size() <= static_cast<size_t>(index)) values.resize(index + 1);
  values[index] = value;
  return kOk;
}

// Replaces the whole list, so a shorter write also shrinks it. A count of 0 may come with a null
// array and leaves a property that exists with no values, which a later read answers with a bad
// index rather than an unknown name.
template <class T, class V>
OfxStatus SetMany(OfxPropertySetHandle set, const char* name, int count, const V* values) {
  if (!set || !name || count < 0 || (count > 0 && !values)) return kErrBadHandle;
  std::vector<T>& stored = Values<T>(Set(set)->values[name]);
  stored.assign(values, values + count);
  return kOk;
}

// Tells a missing name (unknown) from a missing element (bad index). Reading with the wrong type
// counts as the latter: a property stored as ints has an empty list of doubles, so even index 0 is
// out of range there.
template <class T>
OfxStatus GetOne(OfxPropertySetHandle set, const char* name, int index, T* value) {
  if (!set || !name || !value) return kErrBadHandle;
  // find rather than operator[], so that asking for a property does not create it.
  auto found = Set(set)->values.find(name);
  if (found == Set(set)->values.end()) return kErrUnknown;
  std::vector<T>& values = Values<T>(found->second);
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return kErrBadIndex;
  *value = values[index];
  return kOk;
}

// Hands out a pointer into the stored string, not a copy. It holds until that property is written
// or reset, or its set is deleted, so the caller must neither free it nor keep it beyond that.
OfxStatus GetString(OfxPropertySetHandle set, const char* name, int index, char** value) {
  if (!set || !name || !value) return kErrBadHandle;
  auto found = Set(set)->values.find(name);
  if (found == Set(set)->values.end()) return kErrUnknown;
  std::vector<std::string>& values = found->second.strings;
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return kErrBadIndex;
  *value = values[index].data();
  return kOk;
}

// Stops at the first element that fails, with the earlier ones already written. Asking for 3
// values of a property that holds 2 fills two and returns a bad index.
template <class T>
OfxStatus GetMany(OfxPropertySetHandle set, const char* name, int count, T* values) {
  for (int i = 0; i < count; ++i) {
    const OfxStatus status = GetOne<T>(set, name, i, values + i);
    if (status != kOk) return status;
  }
  return kOk;
}

// The suite is a struct of function pointers filled by position, so the order here is part of the
// interface: set one, set many, get one, get many, each for pointer, string, double and int, then
// reset and dimension.
const OfxPropertySuiteV1 kPropertySuite = {
    [](OfxPropertySetHandle s, const char* n, int i, void* v) { return SetOne<void*>(s, n, i, v); },
    [](OfxPropertySetHandle s, const char* n, int i, const char* v) {
      // Null is turned away here because a std::string cannot be built from it.
      return v ? SetOne<std::string>(s, n, i, std::string(v)) : kErrValue;
    },
    [](OfxPropertySetHandle s, const char* n, int i, double v) {
      return SetOne<double>(s, n, i, v);
    },
    [](OfxPropertySetHandle s, const char* n, int i, int v) { return SetOne<int>(s, n, i, v); },
    [](OfxPropertySetHandle s, const char* n, int c, void* const* v) {
      return SetMany<void*>(s, n, c, v);
    },
    [](OfxPropertySetHandle s, const char* n, int c, const char* const* v) {
      return SetMany<std::string>(s, n, c, v);
    },
    [](OfxPropertySetHandle s, const char* n, int c, const double* v) {
      return SetMany<double>(s, n, c, v);
    },
    [](OfxPropertySetHandle s, const char* n, int c, const int* v) {
      return SetMany<int>(s, n, c, v);
    },
    [](OfxPropertySetHandle s, const char* n, int i, void** v) {
      return GetOne<void*>(s, n, i, v);
    },
    GetString,
    [](OfxPropertySetHandle s, const char* n, int i, double* v) {
      return GetOne<double>(s, n, i, v);
    },
    [](OfxPropertySetHandle s, const char* n, int i, int* v) { return GetOne<int>(s, n, i, v); },
    [](OfxPropertySetHandle s, const char* n, int c, void** v) {
      return GetMany<void*>(s, n, c, v);
    },
    [](OfxPropertySetHandle s, const char* n, int c, char** v) {
      for (int i = 0; i < c; ++i) {
        const OfxStatus status = GetString(s, n, i, v + i);
        if (status != kOk) return status;
      }
      return kOk;
    },
    [](OfxPropertySetHandle s, const char* n, int c, double* v) {
      return GetMany<double>(s, n, c, v);
    },
    [](OfxPropertySetHandle s, const char* n, int c, int* v) { return GetMany<int>(s, n, c, v); },
    [](OfxPropertySetHandle s, const char* n) {
      if (!s || !n) return kErrBadHandle;
      // Reset removes the property outright instead of restoring a default, so the next read of it
      // answers unknown until it is set again.
      Set(s)->values.erase(n);
      return kOk;
    },
    [](OfxPropertySetHandle s, const char* n, int* count) {
      if (!s || !n || !count) return kErrBadHandle;
      auto found = Set(s)->values.find(n);
      if (found == Set(s)->values.end()) return kErrUnknown;
      // The dimension is the longest of the four lists. For a property written with one type the
      // other three are empty, so this is that type's count.
      const Property& p = found->second;
      *count = static_cast<int>(
          std::max({p.strings.size(), p.doubles.size(), p.ints.size(), p.pointers.size()}));
      return kOk;
    },
};

// Image effect suite.
OfxStatus ClipGetImage(OfxImageClipHandle handle, OfxTime, const OfxRectD*,
                       OfxPropertySetHandle* image) {
  // Needs a clip of an instance, as CreateInstance is what sets the owner used for the count
  // below. The time and region arguments are ignored: the whole image is handed over each time.
  Clip* clip = ClipOf(handle);
  if (!clip || !image) return kErrBadHandle;
  // The output comes from the thread-local pointer, so it can be fetched just on the thread that
  // called Render and during that call; elsewhere the fetch fails. The source is the image given
  // to CreateInstance, used in place, so the test must keep it alive. An unconnected source is
  // null and fails the same way.
  HostImage* pixels =
      clip->name == ofx_name::kOutputClip ? renderOutput : const_cast<HostImage*>(clip->image);
  if (!pixels) return kFailed;
  // The plug-in holds this set until it passes it to the release function, which deletes it. The
  // pixels themselves stay with the HostImage.
  auto* set = new PropertySet;
  auto& v = set->values;
  // The address of the pixel at (x1, y1), the bottom left. With rows stored top first that is the
  // last row in memory, and the negative row bytes below lead upwards from it.
  v[ofx_name::kImageData].pointers = {pixels->bytes.data() + pixels->origin};
  v[ofx_name::kImageBounds].ints = {pixels->bounds.x1, pixels->bounds.y1, pixels->bounds.x2,
                                    pixels->bounds.y2};
  v[ofx_name::kImageRowBytes].ints = {static_cast<int>(pixels->rowBytes)};
  v[ofx_name::kPixelDepth].strings = {pixels->depth};
  v[ofx_name::kComponents].strings = {pixels->components};
  v[ofx_name::kPreMultiplication].strings = {pixels->premultiplication};
  v[ofx_name::kPixelAspectRatio].doubles = {pixels->pixelAspect};
  *image = Handle(set);
  // Matched by the decrement on release, so a count of 0 after a render shows that the plug-in
  // gave back what it fetched.
  ++clip->owner->imagesHeld_;
  return kOk;
}

// The clip of the image being released is not known here; the count is
// kept on the one host a test has at a time.
std::atomic<TestHost*> currentHost{nullptr};

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    [](OfxImageEffectHandle e, OfxPropertySetHandle* props) {
      if (!e || !props) return kErrBadHandle;
      *props = Handle(&EffectOf(e)->props);
      return kOk;
    },
    [](OfxImageEffectHandle e, OfxParamSetHandle* params) {
      if (!e || !params) return kErrBadHandle;
      *params = reinterpret_cast<OfxParamSetHandle>(&EffectOf(e)->params);
      return kOk;
    },
    [](OfxImageEffectHandle e, const char* name, OfxPropertySetHandle* props) {
      if (!e || !name) return kErrBadHandle;
      // operator[] leaves an empty slot for a new name, filled on the next line. Defining a name
      // again returns the same clip with the properties it already has.
      auto& clip = EffectOf(e)->clips[name];
      if (!clip) clip = std::make_unique<Clip>();
      clip->name = name;
      if (props) *props = Handle(&clip->props);
      return kOk;
    },
    [](OfxImageEffectHandle e, const char* name, OfxImageClipHandle* clip,
       OfxPropertySetHandle* props) {
      if (!e || !name || !clip) return kErrBadHandle;
      auto found = EffectOf(e)->clips.find(name);
      if (found == EffectOf(e)->clips.end()) return kErrUnknown;
      *clip = reinterpret_cast<OfxImageClipHandle>(found->second.get());
      if (props) *props = Handle(&found->second->props);
      return kOk;
    },
    [](OfxImageClipHandle c, OfxPropertySetHandle* props) {
      if (!c || !props) return kErrBadHandle;
      *props = Handle(&ClipOf(c)->props);
      return kOk;
    },
    ClipGetImage,
    [](OfxPropertySetHandle image) {
      if (!image) return kErrBadHandle;
      // Ends the life of the property set made by ClipGetImage, and with it any string pointers
      // read from it.
      delete Set(image);
      if (TestHost* host = currentHost.load()) --host->imagesHeld_;
      return kOk;
    },
    [](OfxImageClipHandle c, OfxTime, OfxRectD* bounds) {
      // Answers with the region given to CreateInstance, whatever the time.
      if (!c || !bounds) return kErrBadHandle;
      *bounds = ClipOf(c)->rod;
      return kOk;
    },
    [](OfxImageEffectHandle e) {
      // Polled by the plug-in to learn whether to stop. abortFrom counts calls from 1: with 3, the
      // first two polls answer 0 and the third and later ones 1, while 0 never aborts.
      if (!e) return 0;
      Effect& effect = *EffectOf(e);
      const int call = ++effect.abortCalls;
      // renderOutput is null on threads other than the one inside Render, so this counts polls
      // made from worker threads or outside a render.
      if (!renderOutput) ++effect.abortCallsElsewhere;
      return effect.abortFrom > 0 && call >= effect.abortFrom ? 1 : 0;
    },
    [](OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) { return kErrUnsupported; },
    [](OfxImageMemoryHandle) { return kErrUnsupported; },
    [](OfxImageMemoryHandle, void**) { return kErrUnsupported; },
    [](OfxImageMemoryHandle) { return kErrUnsupported; },
};

// Parameter suite.
std::array<double, 2> ValueAt(const Param& p, double time) {
  // A key counts only at exactly its own time, with no interpolation. With keys at 0 and 10, time
  // 5 yields the plain value.
  auto found = p.keys.find(time);
  return found == p.keys.end() ? p.value : found->second;
}

// The variable arguments are pointers whose number and type depend on the parameter: one int for a
// choice, two doubles for a 2D double, one for a double. For other types none is read. The caller
// keeps va_start and va_end, and must not read from its list after this call.
OfxStatus ReadValue(const Param& p, std::array<double, 2> value, va_list args) {
  if (p.type == ofx_name::kParamTypeChoice) {
    *va_arg(args, int*) = static_cast<int>(value[0]);
  } else if (p.type == ofx_name::kParamTypeDouble2D) {
    *va_arg(args, double*) = value[0];
    *va_arg(args, double*) = value[1];
  } else if (p.type == ofx_name::kParamTypeDouble) {
    *va_arg(args, double*) = value[0];
  } else {
    return kErrUnsupported;
  }
  return kOk;
}

// Reads the plain value and ignores keys, unlike GetValueAtTime.
OfxStatus GetValue(OfxParamHandle handle, ...) {
  if (!handle) return kErrBadHandle;
  va_list args;
  va_start(args, handle);
  const OfxStatus status = ReadValue(*ParamOf(handle), ParamOf(handle)->value, args);
  va_end(args);
  return status;
}

OfxStatus GetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (!handle) return kErrBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = ReadValue(*ParamOf(handle), ValueAt(*ParamOf(handle), time), args);
  va_end(args);
  return status;
}

// Here the arguments are the values themselves, not pointers to them. Just the plain value
// changes, so a key at a given time still wins there in ValueAt.
OfxStatus SetValue(OfxParamHandle handle, ...) {
  if (!handle) return kErrBadHandle;
  Param& p = *ParamOf(handle);
  va_list args;
  va_start(args, handle);
  OfxStatus status = kOk;
  if (p.type == ofx_name::kParamTypeChoice) {
    p.value[0] = va_arg(args, int);
  } else if (p.type == ofx_name::kParamTypeDouble2D) {
    p.value[0] = va_arg(args, double);
    p.value[1] = va_arg(args, double);
  } else if (p.type == ofx_name::kParamTypeDouble) {
    p.value[0] = va_arg(args, double);
  } else {
    status = kErrUnsupported;
  }
  va_end(args);
  return status;
}

OfxStatus UnsupportedAtTime(OfxParamHandle, OfxTime, ...) { return kErrUnsupported; }
OfxStatus UnsupportedBetween(OfxParamHandle, OfxTime, OfxTime, ...) { return kErrUnsupported; }

// Filled by position like the property suite. Several entries share one signature,
// UnsupportedAtTime standing in two places, so the compiler would not notice them swapped.
// Functions for keys, derivatives and integrals answer unsupported, while the two for beginning
// and ending an edit succeed and do nothing.
const OfxParameterSuiteV1 kParameterSuite = {
    [](OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* props) {
      if (!set || !type || !name) return kErrBadHandle;
      ParamSet& params = *ParamSetOf(set);
      // A second definition of a name is refused, which keeps Find unambiguous.
      if (params.Find(name)) return kErrExists;
      auto param = std::make_unique<Param>();
      param->type = type;
      param->name = name;
      param->props.values[ofx_name::kPropName].strings = {name};
      param->props.values[ofx_name::kParamPropType].strings = {type};
      if (props) *props = Handle(&param->props);
      // The list holds pointers to the parameters, so handles and property sets given out earlier
      // stay valid as it grows.
      params.params.push_back(std::move(param));
      return kOk;
    },
    [](OfxParamSetHandle set, const char* name, OfxParamHandle* param,
       OfxPropertySetHandle* props) {
      if (!set || !name || !param) return kErrBadHandle;
      Param* found = ParamSetOf(set)->Find(name);
      if (!found) return kErrUnknown;
      *param = reinterpret_cast<OfxParamHandle>(found);
      if (props) *props = Handle(&found->props);
      return kOk;
    },
    [](OfxParamSetHandle set, OfxPropertySetHandle* props) {
      if (!set || !props) return kErrBadHandle;
      *props = Handle(&ParamSetOf(set)->props);
      return kOk;
    },
    [](OfxParamHandle param, OfxPropertySetHandle* props) {
      if (!param || !props) return kErrBadHandle;
      *props = Handle(&ParamOf(param)->props);
      return kOk;
    },
    GetValue,
    GetValueAtTime,
    UnsupportedAtTime,
    UnsupportedBetween,
    SetValue,
    UnsupportedAtTime,
    [](OfxParamHandle, unsigned int*) { return kErrUnsupported; },
    [](OfxParamHandle, unsigned int, OfxTime*) { return kErrUnsupported; },
    [](OfxParamHandle, OfxTime, int, int*) { return kErrUnsupported; },
    [](OfxParamHandle, OfxTime) { return kErrUnsupported; },
    [](OfxParamHandle) { return kErrUnsupported; },
    [](OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kErrUnsupported; },
    [](OfxParamSetHandle, const char*) { return kOk; },
    [](OfxParamSetHandle) { return kOk; },
};

const OfxMemorySuiteV1 kMemorySuite = {
    [](void*, size_t bytes, void** data) {
      if (!data) return kErrBadHandle;
      *data = std::malloc(bytes);
      return *data ? kOk : kErrMemory;
    },
    [](void* data) {
      std::free(data);
      return kOk;
    },
};

// Runs the function on as many threads as asked, the caller's among them.
const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    [](OfxThreadFunctionV1 function, unsigned int threads, void* arg) {
      if (!function) return kErrBadHandle;
      std::vector<std::thread> spawned;
      // Index 0 is left for the calling thread, so asking for 4 spawns three threads. Those see a
      // null renderOutput and cannot fetch the output clip themselves.
      for (unsigned int i = 1; i < threads; ++i) spawned.emplace_back(function, i, threads, arg);
      if (threads > 0) function(0, threads, arg);
      // Joining before the return lets the plug-in keep `arg` on its own stack.
      for (std::thread& t : spawned) t.join();
      return kOk;
    },
    [](unsigned int* cpus) {
      if (!cpus) return kErrBadHandle;
      *cpus = std::max(1u, std::thread::hardware_concurrency());
      return kOk;
    },
    [](unsigned int* index) {
      if (!index) return kErrBadHandle;
      *index = 0;
      return kOk;
    },
    []() { return 0; },
    [](OfxMutexHandle* mutex, int) {
      if (!mutex) return kErrBadHandle;
      *mutex = reinterpret_cast<OfxMutexHandle>(new std::recursive_mutex);
      return kOk;
    },
    [](OfxMutexHandle mutex) {
      delete reinterpret_cast<std::recursive_mutex*>(mutex);
      return kOk;
    },
    [](OfxMutexHandle mutex) {
      reinterpret_cast<std::recursive_mutex*>(mutex)->lock();
      return kOk;
    },
    [](OfxMutexHandle mutex) {
      reinterpret_cast<std::recursive_mutex*>(mutex)->unlock();
      return kOk;
    },
    [](OfxMutexHandle mutex) {
      return reinterpret_cast<std::recursive_mutex*>(mutex)->try_lock() ? kOk : kFailed;
    },
};

// Takes a printf-style format and stores one line as "type: text", cut to the buffer's 1023
// characters. A non-null handle must be an Effect of this host; its message list has its own
// mutex, so worker threads may report too.
OfxStatus Message(void* handle, const char* type, const char*, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  const std::string line = std::string(type ? type : "") + ": " + text;
  if (Effect* effect = static_cast<Effect*>(handle)) {
    std::lock_guard<std::mutex> lock(effect->mutex);
    effect->messages.push_back(line);
  } else {
    std::lock_guard<std::mutex> lock(unattachedMutex);
    unattached.push_back(line);
  }
  return kOk;
}

const OfxMessageSuiteV1 kMessageSuite = {Message};

// Answers version 1 alone, and null for a suite it does not offer. The tables are static, so the
// plug-in may keep the pointers.
const void* FetchSuite(OfxPropertySetHandle, const char* name, int version) {
  if (!name || version != 1) return nullptr;
  const std::string n = name;
  if (n == ofx_name::kPropertySuite) return &kPropertySuite;
  if (n == ofx_name::kImageEffectSuite) return &kImageEffectSuite;
  if (n == ofx_name::kParameterSuite) return &kParameterSuite;
  if (n == ofx_name::kMemorySuite) return &kMemorySuite;
  if (n == ofx_name::kMultiThreadSuite) return &kMultiThreadSuite;
  if (n == ofx_name::kMessageSuite) return &kMessageSuite;
  return nullptr;
}

}  // namespace

// The readers from here on are for the host and the tests. A missing name or index gives an empty
// or zero value instead of a status, so they cannot tell an unset property from one set to that
// value.
std::string PropertySet::String(const std::string& name, size_t index) const {
  auto found = values.find(name);
  return found != values.end() && index < found->second.strings.size()
             ? found->second.strings[index]
             : std::string();
}
std::vector<std::string> PropertySet::Strings(const std::string& name) const {
  auto found = values.find(name);
  return found != values.end() ? found->second.strings : std::vector<std::string>{};
}
double PropertySet::Double(const std::string& name, size_t index) const {
  auto found = values.find(name);
  return found != values.end() && index < found->second.doubles.size()
             ? found->second.doubles[index]
             : 0.0;
}
int PropertySet::Int(const std::string& name, size_t index) const {
  auto found = values.find(name);
  return found != values.end() && index < found->second.ints.size() ? found->second.ints[index] : 0;
}

// Null when no parameter has the name. The search is linear and compares names exactly.
Param* ParamSet::Find(const std::string& name) const {
  for (const auto& p : params) {
    if (p->name == name) return p.get();
  }
  return nullptr;
}

// Any depth other than byte or short counts as four-byte float.
int HostImage::ComponentBytes() const {
  return depth == ofx_name::kBitDepthByte ? 1 : depth == ofx_name::kBitDepthShort ? 2 : 4;
}

// Builds an RGBA image whose row y starts at origin + (y - y1) * rowBytes in either storage order.
// For 61 by 45 pixels of 8 bits with padding 12, the stride is 61 * 4 + 12 = 256. Top first,
// rowBytes is -256 and origin 256 * 44 = 11264, so the top row lands at byte 0.
HostImage MakeHostImage(const OfxRectI& bounds, const std::string& depth, bool topFirst,
                        int padding, unsigned char fill) {
  HostImage image;
  image.depth = depth;
  image.components = ofx_name::kComponentRgba;
  image.premultiplication = ofx_name::kImageUnPreMultiplied;
  image.bounds = bounds;
  const long width = bounds.x2 - bounds.x1;
  const long height = bounds.y2 - bounds.y1;
  const long stride = width * 4 * image.ComponentBytes() + padding;
  // The fill covers the padding too, and lets a test see which bytes a render left alone.
  image.bytes.assign(static_cast<size_t>(stride * height), fill);
  image.rowBytes = topFirst ? -stride : stride;
  image.origin = topFirst ? static_cast<size_t>(stride * (height - 1)) : 0;
  return image;
}

// Returns a copy taken under the lock, so the caller can read it while messages still arrive.
std::vector<std::string> UnattachedMessages() {
  std::lock_guard<std::mutex> lock(unattachedMutex);
  return unattached;
}

// Throws when the binary cannot be opened or does not offer exactly one plug-in. A load or
// describe action that fails is only recorded, so that a test can check the status.
TestHost::TestHost(const std::string& binaryPath, std::array<int, 2> apiVersion)
    : apiVersion_(apiVersion) {
  currentHost = this;
  // RTLD_NOW resolves the binary's symbols at once, so an unresolved function shows up here and
  // not in the middle of a render.
  binary_ = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!binary_) throw std::runtime_error(std::string("cannot open ") + dlerror());
  auto count =
      reinterpret_cast<OfxGetNumberOfPluginsFunction*>(dlsym(binary_, "OfxGetNumberOfPlugins"));
  auto get = reinterpret_cast<OfxGetPluginFunction*>(dlsym(binary_, "OfxGetPlugin"));
  if (!count || !get || count() != 1 || !(plugin_ = get(0))) {
    throw std::runtime_error("the binary offers no plug-in");
  }
  hostProps_.values[ofx_name::kPropName].strings = {"net.prismdrifter.testhost"};
  hostProps_.values[ofx_name::kPropApiVersion].ints = {apiVersion[0], apiVersion[1]};
  host_.host = Handle(&hostProps_);
  host_.fetchSuite = FetchSuite;
  // The host must be set before the load action, since it is through the host that the plug-in
  // fetches its suites.
  plugin_->setHost(&host_);
  loadStatus_ = plugin_->mainEntry(ofx_name::kActionLoad, nullptr, nullptr, nullptr);
  // Describe runs only on a plug-in that loaded; it fills the descriptor through the suites.
  if (loadStatus_ == kOk) {
    describeStatus_ = plugin_->mainEntry(ofx_name::kActionDescribe, &descriptor_, nullptr, nullptr);
  }
}

// The order matters: instances go first, newest to oldest, while the plug-in is still loaded, then
// the unload action, and dlclose last, after which its code can no longer be called.
TestHost::~TestHost() {
  while (!instances_.empty()) DestroyInstance(instances_.back().get());
  if (loadStatus_ == kOk && !skipUnload_) {
    plugin_->mainEntry(ofx_name::kActionUnload, nullptr, nullptr, nullptr);
  }
  if (binary_) dlclose(binary_);
  // Cleared last, as images released during the actions above are still counted through it.
  currentHost = nullptr;
}

// Null until CreateInstance has asked for the context.
const Effect* TestHost::ContextDescriptor(const std::string& context) const {
  auto found = contextDescriptors_.find(context);
  return found == contextDescriptors_.end() ? nullptr : found->second.get();
}

// Builds an instance as a host would: describe the context on first use, copy its clips and
// parameters, run the create action, then ask for the clip preferences. Returns null on failure,
// with the reason in `status` if given. `rod` is the frame in canonical coordinates; `source` may
// be null for an unconnected clip and is not copied.
Effect* TestHost::CreateInstance(const std::string& context, const OfxRectD& rod,
                                 const HostImage* source, OfxStatus* status) {
  auto& described = contextDescriptors_[context];
  if (!described) {
    described = std::make_unique<Effect>();
    described->props.values[ofx_name::kContext].strings = {context};
    PropertySet in;
    in.values[ofx_name::kContext].strings = {context};
    const OfxStatus s = plugin_->mainEntry(ofx_name::kActionDescribeInContext, described.get(),
                                           Handle(&in), nullptr);
    if (s != kOk) {
      if (status) *status = s;
      return nullptr;
    }
  }
  auto instance = std::make_unique<Effect>();
  instance->props.values[ofx_name::kContext].strings = {context};
  const double extent[2] = {rod.x2 - rod.x1, rod.y2 - rod.y1};
  instance->props.values[ofx_name::kProjectExtent].doubles = {extent[0], extent[1]};
  // The clips are copied so that each instance has its own properties, region and image, and the
  // descriptor stays as the plug-in described it.
  for (const auto& [name, clip] : described->clips) {
    auto copy = std::make_unique<Clip>();
    copy->name = name;
    copy->props = clip->props;
    copy->owner = this;
    copy->rod = rod;
    if (name == ofx_name::kSourceClip) {
      copy->image = source;
      copy->props.values[ofx_name::kPreMultiplication].strings = {
          source ? source->premultiplication : ofx_name::kImageUnPreMultiplied};
      copy->props.values[ofx_name::kClipConnected].ints = {source ? 1 : 0};
    }
    instance->clips[name] = std::move(copy);
  }
  // Values start at the defaults; a host of 1.2 or later places normalised
  // defaults on the frame, an older one takes them as they are.
  const bool placesNormalised = apiVersion_[0] > 1 || apiVersion_[1] >= 2;
  for (const auto& param : described->params.params) {
    // Copied for the same reason: setting a value on one instance must not reach the descriptor or
    // another instance.
    auto copy = std::make_unique<Param>(*param);
    const PropertySet& p = param->props;
    if (param->type == ofx_name::kParamTypeChoice) {
      copy->value[0] = p.Int(ofx_name::kParamPropDefault);
    } else {
      // A parameter with a single value has no second default, so y reads as 0.
      copy->value = {p.Double(ofx_name::kParamPropDefault, 0),
                     p.Double(ofx_name::kParamPropDefault, 1)};
      if (placesNormalised && p.String(ofx_name::kParamPropDefaultCoordinateSystem) ==
                                  ofx_name::kParamCoordinatesNormalised) {
        // A normalised default of 0.5, 0.5 on a frame from 0,0 to 61,45 becomes 30.5, 22.5. With
        // API version 1.1 it would stay 0.5, 0.5.
        copy->value = {rod.x1 + copy->value[0] * extent[0], rod.y1 + copy->value[1] * extent[1]};
      }
    }
    instance->params.params.push_back(std::move(copy));
  }
  OfxStatus s =
      plugin_->mainEntry(ofx_name::kActionCreateInstance, instance.get(), nullptr, nullptr);
  if (s == kOk) {
    PropertySet preferences;
    const OfxStatus answer =
        Call(ofx_name::kActionGetClipPreferences, instance.get(), nullptr, &preferences);
    // The plug-in's choice of alpha for the output is kept on the output clip, where Render reads
    // it. A default reply leaves the clip as described; any other answer fails the creation.
    if (answer == kOk) {
      instance->clips.at(ofx_name::kOutputClip)->props.values[ofx_name::kPreMultiplication] =
          preferences.values[ofx_name::kPreMultiplication];
    } else if (answer != kReplyDefault) {
      s = answer;
    }
  }
  if (status) *status = s;
  if (s != kOk) return nullptr;
  // The host owns the instance from here. The vector holds pointers, so the address returned stays
  // good while others are added, until DestroyInstance or the host's end.
  instances_.push_back(std::move(instance));
  return instances_.back().get();
}

// The pointer is only compared until it is found, so one the host does not own gets a bad handle
// without the plug-in being called.
OfxStatus TestHost::DestroyInstance(Effect* instance) {
  for (auto it = instances_.begin(); it != instances_.end(); ++it) {
    if (it->get() != instance) continue;
    const OfxStatus status =
        plugin_->mainEntry(ofx_name::kActionDestroyInstance, instance, nullptr, nullptr);
    // Erased whatever the plug-in answered, and only after the action, which still needs the
    // Effect. This is also what ends the loop in the destructor when a destroy action fails.
    instances_.erase(it);
    return status;
  }
  return kErrBadHandle;
}

// Passes an action straight to the plug-in. A null instance or set arrives as null.
OfxStatus TestHost::Call(const char* action, Effect* instance, PropertySet* in, PropertySet* out) {
  return plugin_->mainEntry(action, instance, in ? Handle(in) : nullptr,
                            out ? Handle(out) : nullptr);
}

// Runs one render action into `output`, first marking it with the alpha state the output clip
// settled on; with none set, the image keeps its own.
OfxStatus TestHost::Render(Effect* instance, const RenderRequest& request, HostImage& output) {
  const std::string alpha =
      instance->clips.at(ofx_name::kOutputClip)->props.String(ofx_name::kPreMultiplication);
  // Renders of one output at once find it already marked.
  if (!alpha.empty() && output.premultiplication != alpha) output.premultiplication = alpha;
  // Set for this thread alone, so renders running on several threads each write to their own
  // output.
  renderOutput = &output;
  PropertySet in;
  in.values[ofx_name::kPropTime].doubles = {request.time};
  in.values[ofx_name::kRenderScale].doubles = {request.scaleX, request.scaleY};
  in.values[ofx_name::kRenderWindow].ints = {request.window.x1, request.window.y1,
                                             request.window.x2, request.window.y2};
  const OfxStatus status = Call(ofx_name::kActionRender, instance, &in, nullptr);
  // Cleared so that a later fetch of the output outside a render fails instead of finding this
  // image.
  renderOutput = nullptr;
  return status;
}

}  // namespace ofx_test
