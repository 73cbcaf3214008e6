// What `prismdrifter describe` and `prismdrifter params` print: the module as
// it registered and set itself up, and its parameters as it declared them.
#pragma once

#include <string>
#include <vector>

#include "host_runtime/host.h"
#include "module/module_setup.h"

struct ParamDecl;

namespace prismdrifter {

// One JSON object: registration, about, version and flag words, num_params and
// every added parameter with the raw values of its record.
std::string DescribeJson(const ModuleSetup& setup);

// The same facts in a few readable lines.
std::string DescribeText(const ModuleSetup& setup);

// The parameters as a table: index, name, type, default, range, items.
std::string ParamsTable(const ModuleSetup& setup);

// The parameter table's entry for a declared parameter (unit, help, the
// front ends' slider span), or null for a parameter this build does not know.
const ParamDecl* ParamDeclarationOf(const host_runtime::AddedParam& param);

// Helpers shared with the --set reader.
std::string ParamName(const PF_ParamDef& def);
std::vector<std::string> PopupItems(const host_runtime::AddedParam& param);
std::string TypeName(PF_ParamType type);

}  // namespace prismdrifter
