// The plug-in binary's two exports and its entry point. OpenFX hands the
// host's pointer to setHost with no context to keep it in and calls the
// entry point with none either, so this file keeps the one record the
// binary has between calls: the host, its suites and the loaded effect,
// from load to unload.
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "actions.h"
#include "ofx_names.h"

#ifndef PRISMDRIFTER_OFX_VERSION_MAJOR
#define PRISMDRIFTER_OFX_VERSION_MAJOR 1
#define PRISMDRIFTER_OFX_VERSION_MINOR 0
#endif

namespace prismdrifter_ofx {
namespace {

// A host that closes the binary without the unload action leaves the effect
// to this record's destructor.
struct PluginRecord {
  std::mutex mutex;  // load, unload and the entry's look at the effect
  OfxHost* host = nullptr;
  HostSuites suites;
  std::shared_ptr<LoadedEffect> effect;
};

PluginRecord& Record() {
  static PluginRecord record;
  return record;
}

void SetHost(OfxHost* host) {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().host = host;
}

OfxStatus Load() {
  PluginRecord& record = Record();
  std::lock_guard<std::mutex> lock(record.mutex);
  if (!FetchSuites(record.host, record.suites)) return ofx_status::kErrMissingHostFeature;
  std::string error;
  record.effect = LoadEffect(EffectModulePath(), error);
  if (!record.effect) {
    ReportError(record.suites, nullptr, "QZ Prismdrifter: " + error);
    return ofx_status::kFailed;
  }
  return ofx_status::kOk;
}

OfxStatus Unload() {
  PluginRecord& record = Record();
  std::shared_ptr<LoadedEffect> effect;
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    effect.swap(record.effect);
  }
  // Instances still alive (a host must destroy them first) keep the module.
  effect.reset();
  return ofx_status::kOk;
}

OfxStatus Dispatch(const char* action, OfxImageEffectHandle handle, OfxPropertySetHandle in,
                   OfxPropertySetHandle out) {
  if (std::strcmp(action, ofx_name::kActionLoad) == 0) return Load();
  if (std::strcmp(action, ofx_name::kActionUnload) == 0) return Unload();
  HostSuites suites;
  std::shared_ptr<LoadedEffect> effect;
  {
    std::lock_guard<std::mutex> lock(Record().mutex);
    suites = Record().suites;
    effect = Record().effect;
  }
  const HostSuites& s = suites;
  // An instance goes whatever became of the module.
  if (std::strcmp(action, ofx_name::kActionDestroyInstance) == 0) {
    return suites.properties ? DestroyInstance(s, handle) : ofx_status::kFailed;
  }
  if (!effect) return ofx_status::kFailed;  // not loaded, or it failed to
  if (std::strcmp(action, ofx_name::kActionRender) == 0) return Render(s, handle, in);
  if (std::strcmp(action, ofx_name::kActionGetRegionsOfInterest) == 0) {
    return RegionsOfInterest(s, handle, in, out);
  }
  if (std::strcmp(action, ofx_name::kActionGetRegionOfDefinition) == 0) {
    return RegionOfDefinition(s, handle, in, out);
  }
  if (std::strcmp(action, ofx_name::kActionGetClipPreferences) == 0) {
    return ClipPreferences(s, handle, out);
  }
  if (std::strcmp(action, ofx_name::kActionDescribe) == 0) return Describe(s, *effect, handle);
  if (std::strcmp(action, ofx_name::kActionDescribeInContext) == 0) {
    return DescribeInContext(s, *effect, handle);
  }
  if (std::strcmp(action, ofx_name::kActionCreateInstance) == 0) {
    return CreateInstance(s, effect, handle);
  }
  if (std::strcmp(action, ofx_name::kActionPurgeCaches) == 0) return PurgeCaches(s, handle);
  // Identity is never declared: no setting returns every input exactly (the
  // 16-bit levels and colour without coverage change on the way through).
  return ofx_status::kReplyDefault;
}

OfxStatus MainEntry(const char* action, const void* handle, OfxPropertySetHandle in,
                    OfxPropertySetHandle out) {
  if (!action) return ofx_status::kErrBadHandle;
  try {
    return Dispatch(action, static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), in, out);
  } catch (const std::bad_alloc&) {
    return ofx_status::kErrMemory;
  } catch (...) {
    return ofx_status::kErrUnknown;
  }
}

const OfxPlugin kPlugin = {ofx_name::kImageEffectPluginApi,
                           ofx_name::kImageEffectPluginApiVersion,
                           "net.prismdrifter.Prismdrifter",
                           PRISMDRIFTER_OFX_VERSION_MAJOR,
                           PRISMDRIFTER_OFX_VERSION_MINOR,
                           SetHost,
                           MainEntry};

}  // namespace
}  // namespace prismdrifter_ofx

extern "C" __attribute__((visibility("default"))) int OfxGetNumberOfPlugins() { return 1; }

extern "C" __attribute__((visibility("default"))) OfxPlugin* OfxGetPlugin(int nth) {
  // Hosts read the record and never write it.
  return nth == 0 ? const_cast<OfxPlugin*>(&prismdrifter_ofx::kPlugin) : nullptr;
}
