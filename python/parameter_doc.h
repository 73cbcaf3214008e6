// The parameters as the Python docstrings list them, made from the module's
// parameter table: keyword, default, unit, ranges and help line.
#pragma once

#include <string>

namespace prismdrifter_python {

// One paragraph: "Parameters:" and a line or two for each parameter.
std::string ParameterDoc();

}  // namespace prismdrifter_python
