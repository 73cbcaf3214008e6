// The frei0r filter's exports, resolved by name as ffmpeg and MLT do; for
// the filter's tests and its benchmark. Include <frei0r.h> first.
#pragma once

#include <dlfcn.h>

#include <type_traits>

struct FilterExports {
  decltype(&f0r_init) init = nullptr;
  decltype(&f0r_deinit) deinit = nullptr;
  decltype(&f0r_get_plugin_info) pluginInfo = nullptr;
  decltype(&f0r_get_param_info) paramInfo = nullptr;
  decltype(&f0r_construct) construct = nullptr;
  decltype(&f0r_destruct) destruct = nullptr;
  decltype(&f0r_set_param_value) set = nullptr;
  decltype(&f0r_get_param_value) get = nullptr;
  decltype(&f0r_update) update = nullptr;
};

// Resolves every export of the opened filter `handle` into `exports`; the
// name of the first it lacks, or null when it has them all.
inline const char* ResolveExports(void* handle, FilterExports& exports) {
  const char* missing = nullptr;
  auto resolve = [&](const char* name, auto& function) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    if (!function && !missing) missing = name;
  };
  resolve("f0r_init", exports.init);
  resolve("f0r_deinit", exports.deinit);
  resolve("f0r_get_plugin_info", exports.pluginInfo);
  resolve("f0r_get_param_info", exports.paramInfo);
  resolve("f0r_construct", exports.construct);
  resolve("f0r_destruct", exports.destruct);
  resolve("f0r_set_param_value", exports.set);
  resolve("f0r_get_param_value", exports.get);
  resolve("f0r_update", exports.update);
  return missing;
}
