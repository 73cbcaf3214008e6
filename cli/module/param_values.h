// The values of `render --set NAME=VALUE`, read by the type that the module
// declared for NAME and stored the way the host stores that type.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "host_runtime/host.h"

namespace prismdrifter {

// Writes each assignment into `values` (index 0 the layer, then the added
// parameters in add order). Throws UsageError naming the parameter and what
// it allows for an unknown name, a malformed value or one out of range.
//   float slider: decimal number within [valid_min, valid_max], kept as double
//   angle: decimal degrees, stored llround(degrees * 65536)
//   popup: an item's text (any case) or its number, 1 to num_choices
//   point: X,Y in full-resolution pixels, stored llround(X * num / den * 65536)
// The index in the stored values (1-based) of the parameter named `name`, in
// any case. Throws UsageError starting with `origin` (where the name came
// from) and listing the parameters.
size_t FindParam(const std::vector<host_runtime::AddedParam>& params, const std::string& name,
                 const std::string& origin);

// Stores the text `value` into `target` as above for parameter `index`;
// UsageError messages start with `origin`.
void StoreValue(const std::vector<host_runtime::AddedParam>& params, size_t index,
                const std::string& value, const host_runtime::Frame& frame, PF_ParamDef& target,
                const std::string& origin);

void ApplyAssignments(const std::vector<host_runtime::AddedParam>& params,
                      const std::vector<ParamAssignment>& assignments,
                      const host_runtime::Frame& frame, host_runtime::ParamValues& values);

}  // namespace prismdrifter
