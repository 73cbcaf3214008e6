// The nine functions a frei0r filter exports. Each one catches everything:
// nothing may unwind into the host's C code.
// frei0r.h declares C functions without saying so.
extern "C" {
#include <frei0r.h>
}

#include <cstdio>

#include "controls.h"
#include "filter_instance.h"
#include "host_runtime/host.h"
#include "host_runtime/thread_setting.h"
#include "module_location.h"
#include "row_layout.h"

using prismdrifter_frei0r::Controls;
using prismdrifter_frei0r::FilterInstance;
using prismdrifter_frei0r::kControlCount;

namespace {

FilterInstance* AsInstance(f0r_instance_t instance) {
  return static_cast<FilterInstance*>(instance);
}

bool KnownControl(int index) { return index >= 0 && index < kControlCount; }

}  // namespace

extern "C" {

// Nothing to set up for the whole process: each instance loads the module.
int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  if (!info) return;
  info->name = "prismdrifter";
  info->author = "QZ";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = 1;
  info->minor_version = 0;
  info->num_params = kControlCount;
  info->explanation =
      "QZ Prismdrifter: splits the frame into red, green and blue and moves, scales and turns "
      "them apart";
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
  if (!info || !KnownControl(param_index)) return;
  const prismdrifter_frei0r::Control& control = Controls()[param_index];
  info->name = control.name.c_str();
  info->type = prismdrifter_frei0r::TakesText(control) ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE;
  info->explanation = control.explanation.c_str();
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  try {
    return prismdrifter_frei0r::MakeInstance(
               width, height, prismdrifter_frei0r::EffectModulePath(),
               host_runtime::ThreadsFromEnvironment("prismdrifter (frei0r)"))
        .release();
  } catch (const host_runtime::LoadError& e) {
    std::fprintf(stderr, "prismdrifter (frei0r): %s\n", e.what());
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

void f0r_destruct(f0r_instance_t instance) { delete AsInstance(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (!instance || !param || !KnownControl(param_index)) return;
  // ffmpeg sets parameters only by position, so a value it hands the host's
  // slice count is one more value in a list (or an empty one): never MLT's
  // threads property, which only MLT sets, by name.
  if (param_index == prismdrifter_frei0r::kSliceThreadsControl &&
      prismdrifter_frei0r::AvfilterVersionOfCaller(__builtin_return_address(0)) != 0) {
    return;
  }
  prismdrifter_frei0r::ControlValues& controls = AsInstance(instance)->controls;
  if (prismdrifter_frei0r::TakesText(Controls()[param_index])) {
    prismdrifter_frei0r::SetChoice(controls, param_index, *static_cast<f0r_param_string*>(param));
  } else {
    prismdrifter_frei0r::SetNumber(controls, param_index, *static_cast<f0r_param_double*>(param));
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (!instance || !param || !KnownControl(param_index)) return;
  const prismdrifter_frei0r::ControlValues& controls = AsInstance(instance)->controls;
  if (prismdrifter_frei0r::TakesText(Controls()[param_index])) {
    // The host only reads the text; it is one of the filter's constant item names.
    *static_cast<f0r_param_string*>(param) =
        const_cast<char*>(prismdrifter_frei0r::ChoiceText(controls, param_index));
  } else {
    *static_cast<f0r_param_double*>(param) = controls.values[param_index];
  }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
  if (!instance) return;
  // The caller's library tells how its frames' rows lie in memory.
  const void* caller = __builtin_return_address(0);
  try {
    FilterInstance& filter = *AsInstance(instance);
    prismdrifter_frei0r::UpdateFrame(filter, time, inframe, outframe,
                                     prismdrifter_frei0r::LayoutForCaller(filter, caller));
  } catch (...) {
  }
}

}  // extern "C"
