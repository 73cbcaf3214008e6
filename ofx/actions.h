// The actions the plug-in answers, one function each, called by the entry
// point with the suites fetched at load and the effect loaded then. Each
// returns the OpenFX status for the host; none throws.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host_suites.h"
#include "loaded_effect.h"
#include "ofx_api.h"

namespace prismdrifter_ofx {

// The module's layer and output of one render, kept for the next: fresh
// memory for every frame costs more than the conversions into it.
struct RenderWorlds {
  std::unique_ptr<host_runtime::World> layer;
  std::unique_ptr<host_runtime::World> output;
};

// What an instance keeps from its creation to its destruction, behind the
// instance's data pointer.
struct Instance {
  std::shared_ptr<LoadedEffect> effect;
  OfxImageClipHandle source = nullptr;
  OfxImageClipHandle output = nullptr;
  std::vector<OfxParamHandle> params;    // one per control; null for groups
  std::mutex worldsMutex;                // guards idleWorlds
  std::vector<RenderWorlds> idleWorlds;  // one per render that ran at once, for reuse
};

OfxStatus Describe(const HostSuites& s, const LoadedEffect& effect, OfxImageEffectHandle handle);
OfxStatus DescribeInContext(const HostSuites& s, const LoadedEffect& effect,
                            OfxImageEffectHandle handle);
OfxStatus CreateInstance(const HostSuites& s, std::shared_ptr<LoadedEffect> effect,
                         OfxImageEffectHandle handle);
OfxStatus DestroyInstance(const HostSuites& s, OfxImageEffectHandle handle);
OfxStatus RegionOfDefinition(const HostSuites& s, OfxImageEffectHandle handle,
                             OfxPropertySetHandle in, OfxPropertySetHandle out);
OfxStatus RegionsOfInterest(const HostSuites& s, OfxImageEffectHandle handle,
                            OfxPropertySetHandle in, OfxPropertySetHandle out);
OfxStatus ClipPreferences(const HostSuites& s, OfxImageEffectHandle handle,
                          OfxPropertySetHandle out);
OfxStatus Render(const HostSuites& s, OfxImageEffectHandle handle, OfxPropertySetHandle in);
// Gives back the worlds kept for reuse.
OfxStatus PurgeCaches(const HostSuites& s, OfxImageEffectHandle handle);

// The instance behind a handle, or null.
Instance* InstanceOf(const HostSuites& s, OfxImageEffectHandle handle);

}  // namespace prismdrifter_ofx
