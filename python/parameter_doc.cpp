/*
 * Builds the parameter section of a docstring as one string. ParameterDoc walks kParamTable in
 * order, asks Takes for a text of default, range and unit by parameter type, and joins it with the
 * keyword and help line. An empty text from Takes is the signal to leave an entry out, so a new
 * parameter type needs its own case there to be listed.
 */
#include "parameter_doc.h"

#include <charconv>

#include "host_runtime/value_text.h"
#include "shell/param_table.h"

namespace prismdrifter_python {
namespace {

// to_chars gives the shortest digits that read back as the same double, whatever the locale, and
// writes no terminator, so the string is built from the range.
std::string Number(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

// Keywords take _ for spaces, as render() and Effect() read them.
std::string Keyword(const char* name) {
  std::string keyword = name;
  for (char& c : keyword) c = c == ' ' ? '_' : c;
  return keyword;
}

std::string Takes(const ParamDecl& decl) {
  // "100 px", "100 %", but "90°".
  const std::string unit = !*decl.unit                   ? ""
                           : decl.type == PF_Param_ANGLE ? decl.unit
                                                         : std::string(" ") + decl.unit;
  switch (decl.type) {
    case PF_Param_FLOAT_SLIDER:
      return "default " + Number(decl.dephault) + unit + ", " + Number(decl.validMin) + " to " +
             Number(decl.validMax) + unit + " (slider " + Number(decl.sliderMin) + " to " +
             Number(decl.sliderMax) + ")";
    case PF_Param_ANGLE:
      return "default " + Number(decl.dephault) + unit + ", in degrees";
    case PF_Param_POINT:
      return "default " + Number(decl.dephault) + " %, " + Number(decl.dephault) +
             " % of the layer; (X, Y) in full-resolution pixels or \"X%,Y%\"";
    case PF_Param_POPUP: {
      std::string items;
      for (const std::string& item : host_runtime::PopupItemTexts(decl.items)) {
        items += (items.empty() ? "" : ", ") + item;
      }
      // Popup defaults count from 1: a default of 2 picks index 1.
      return "default " +
             host_runtime::PopupItemTexts(decl.items)[static_cast<size_t>(decl.dephault) - 1] +
             "; one of " + items + " (or its number)";
    }
    default:
      return "";
  }
}

}  // namespace

std::string ParameterDoc() {
  std::string doc = "Parameters:\n";
  for (const ParamDecl& decl : kParamTable) {
    const std::string takes = Takes(decl);
    if (takes.empty()) continue;  // the group brackets
    doc += "  " + Keyword(decl.name) + ": " + takes + ".\n      " + decl.help + ".\n";
  }
  return doc;
}

}  // namespace prismdrifter_python
