// A small OpenFX host for the plug-in's tests: loads a plug-in binary by
// path, runs its load, describe and describe-in-context actions, makes
// instances with a source image the test provides, sets parameters (with
// keys at chosen times) and renders windows at a render scale into an output
// image it owns. It serves the property, image-effect, parameter, memory,
// multi-thread and message suites, each with what the plug-in needs.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofx_api.h"

namespace ofx_test {

class TestHost;

// One property: every value kept as the type it was set as.
struct Property {
  std::vector<std::string> strings;
  std::vector<double> doubles;
  std::vector<int> ints;
  std::vector<void*> pointers;
};

struct PropertySet {
  std::map<std::string, Property> values;

  // Test-side access.
  std::string String(const std::string& name, size_t index = 0) const;
  std::vector<std::string> Strings(const std::string& name) const;
  double Double(const std::string& name, size_t index = 0) const;
  int Int(const std::string& name, size_t index = 0) const;
  bool Has(const std::string& name) const { return values.count(name) > 0; }
};

// A parameter: its descriptor properties, its value and its keys.
struct Param {
  std::string type;
  std::string name;
  PropertySet props;
  std::array<double, 2> value{};                 // doubles; a choice's index in value[0]
  std::map<double, std::array<double, 2>> keys;  // by time; the value elsewhere
};

struct ParamSet {
  std::vector<std::unique_ptr<Param>> params;
  PropertySet props;
  Param* Find(const std::string& name) const;
};

// Pixels in the host's layout: RGBA, `rowBytes` from one row to the one
// above it (negative: stored top row first), `origin` the byte offset of the
// pixel at (bounds.x1, bounds.y1).
struct HostImage {
  std::string depth;  // the OpenFX depth name
  std::string premultiplication;
  std::string components;
  OfxRectI bounds{};
  long rowBytes = 0;
  size_t origin = 0;
  double pixelAspect = 1.0;
  std::vector<unsigned char> bytes;

  // Bytes per component: 1, 2 or 4.
  int ComponentBytes() const;
  unsigned char* Pixel(int x, int y) {
    return bytes.data() + origin + (y - bounds.y1) * rowBytes +
           (x - bounds.x1) * 4L * ComponentBytes();
  }
  const unsigned char* Pixel(int x, int y) const {
    return bytes.data() + origin + (y - bounds.y1) * rowBytes +
           (x - bounds.x1) * 4L * ComponentBytes();
  }
};

// `bounds`, `depth`, with `padding` spare bytes at each row's end, stored
// bottom row first or (topFirst) top row first; bytes all `fill`.
HostImage MakeHostImage(const OfxRectI& bounds, const std::string& depth, bool topFirst,
                        int padding, unsigned char fill);

struct Clip {
  std::string name;
  PropertySet props;
  OfxRectD rod{};
  const HostImage* image = nullptr;  // the source's pixels (null: none to give)
  TestHost* owner = nullptr;
};

// A descriptor or an instance.
struct Effect {
  PropertySet props;
  ParamSet params;
  std::map<std::string, std::unique_ptr<Clip>> clips;
  std::vector<std::string> messages;  // what the plug-in reported through the message suite
  std::mutex mutex;                   // guards messages
  // The abort function answers 1 from its abortFrom-th call on (0: never).
  std::atomic<int> abortFrom{0};
  std::atomic<int> abortCalls{0};
  std::atomic<int> abortCallsElsewhere{0};  // of them, made off the thread rendering
};

struct RenderRequest {
  double time = 0;
  double scaleX = 1, scaleY = 1;
  OfxRectI window{};
};

class TestHost {
 public:
  // Loads the binary and runs load and describe. `apiVersion` is what the
  // host says it implements; hosts before 1.2 do not place normalised
  // defaults, and this one then copies them as they are.
  explicit TestHost(const std::string& binaryPath, std::array<int, 2> apiVersion = {1, 4});
  ~TestHost();  // destroys the instances, runs unload and closes the binary
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  OfxStatus loadStatus() const { return loadStatus_; }
  OfxStatus describeStatus() const { return describeStatus_; }
  const Effect& descriptor() const { return descriptor_; }

  // Describes the effect in `context` (once) and makes an instance there for
  // a source with region of definition `rod` (canonical) and pixels `source`.
  Effect* CreateInstance(const std::string& context, const OfxRectD& rod, const HostImage* source,
                         OfxStatus* status = nullptr);
  const Effect* ContextDescriptor(const std::string& context) const;
  OfxStatus DestroyInstance(Effect* instance);

  // Any action on an instance with the given arguments.
  OfxStatus Call(const char* action, Effect* instance, PropertySet* in, PropertySet* out);
  OfxStatus Render(Effect* instance, const RenderRequest& request, HostImage& output);

  // Closes the binary at the end without the unload action, as a host that
  // quits may.
  void SkipUnload() { skipUnload_ = true; }

  // Images handed out and not yet released.
  int ImagesHeld() const { return imagesHeld_.load(); }

  std::atomic<int> imagesHeld_{0};
  std::array<int, 2> apiVersion_;

 private:
  bool skipUnload_ = false;
  void* binary_ = nullptr;
  OfxPlugin* plugin_ = nullptr;
  OfxHost host_{};
  PropertySet hostProps_;
  OfxStatus loadStatus_ = ofx_status::kErrUnknown;
  OfxStatus describeStatus_ = ofx_status::kErrUnknown;
  Effect descriptor_;
  std::map<std::string, std::unique_ptr<Effect>> contextDescriptors_;
  std::vector<std::unique_ptr<Effect>> instances_;
};

// Messages given with no effect handle (the load action's).
std::vector<std::string> UnattachedMessages();

}  // namespace ofx_test
