/*
 * Turns a module's setup into text in three forms: a JSON document, a short summary and an aligned
 * table of parameters. The JSON and the table both walk the host's added parameters in order,
 * building one object or one row for each. The JSON keeps angles and points as the host stores
 * them, while the table turns them into degrees and percentages. The results are returned as
 * strings, and printing is left to the caller.
 */
#include "module/describe_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/number_text.h"
#include "host_runtime/value_text.h"
#include "shell/param_table.h"

namespace prismdrifter {
namespace {

using Json = nlohmann::ordered_json;  // keys in the order written

// A float limit as the decimal it shows as ("0.1", not 0.10000000149011612).
double ShownValue(float value) {
  // NaN and infinities skip the trip through text and reach the JSON writer as they are.
  if (!std::isfinite(value)) return value;
  return std::strtod(ShortestText(value).c_str(), nullptr);
}

Json RegistrationJson(const host_runtime::Registration& r) {
  return Json{{"name", r.name},          {"match_name", r.matchName},
              {"category", r.category},  {"entry_point", r.entryPoint},
              {"kind", r.kind},          {"api_major", r.apiMajor},
              {"api_minor", r.apiMinor}, {"reserved", r.reserved},
              {"support", r.support}};
}

// What the host's record has no field for, from the parameter table: the
// unit, the help line and, where the host is told none, the slider span the
// front ends show. A parameter this build does not know gets none of them.
void AddDeclaredFacts(const ParamDecl* decl, Json& json) {
  if (!decl) return;
  json["unit"] = decl->unit;
  json["help"] = decl->help;
  // Float sliders are left out because ParamJson has already written their slider limits from the
  // host's record, and assigning the same keys here would replace them.
  if (decl->type == PF_Param_ANGLE || decl->type == PF_Param_POINT) {
    json["slider_min"] = ShownValue(decl->sliderMin);
    json["slider_max"] = ShownValue(decl->sliderMax);
  }
  if (decl->type == PF_Param_ANGLE) json["precision"] = decl->precision;
}

Json ParamJson(int index, const host_runtime::AddedParam& param) {
  const PF_ParamDef& def = param.def;
  Json json{{"index", index},
            {"id", def.uu.id},
            {"type", def.param_type},
            {"name", ParamName(def)},
            {"flags", def.flags}};
  // The type decides which member of the union `u` holds data, so each case must read its own
  // member only.
  switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER: {
      const PF_FloatSliderDef& fs = def.u.fs_d;
      json["value"] = fs.value;  // NaN and infinities are written as null
      json["valid_min"] = ShownValue(fs.valid_min);
      json["valid_max"] = ShownValue(fs.valid_max);
      json["slider_min"] = ShownValue(fs.slider_min);
      json["slider_max"] = ShownValue(fs.slider_max);
      json["default"] = ShownValue(fs.dephault);
      json["precision"] = fs.precision;
      json["display_flags"] = fs.display_flags;
      break;
    }
    case PF_Param_ANGLE:
      // Angles and points stay in 16.16 fixed point here: 45 degrees appears as 2949120, which is
      // 45 * 65536.
      json["value"] = def.u.ad.value;
      json["default"] = def.u.ad.dephault;
      break;
    case PF_Param_POINT:
      json["x_value"] = def.u.td.x_value;
      json["y_value"] = def.u.td.y_value;
      json["x_default"] = def.u.td.x_dephault;
      json["y_default"] = def.u.td.y_dephault;
      json["restrict_bounds"] = def.u.td.restrict_bounds;
      break;
    case PF_Param_POPUP:
      json["value"] = def.u.pd.value;
      json["default"] = def.u.pd.dephault;
      json["num_choices"] = def.u.pd.num_choices;
      json["items"] = PopupItems(param);
      break;
    default:  // group brackets and anything else: the common keys only
      break;
  }
  // Called last because the JSON keeps insertion order: the declared facts follow the host's own
  // keys.
  AddDeclaredFacts(ParamDeclarationOf(param), json);
  return json;
}

// The prefix is a plain string, so only the digits become uppercase: 255 gives 0xFF.
std::string Hex(unsigned long value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

// Dividing by a double keeps the fraction: 98304 gives "1.5 deg", where integer division would
// give 1.
std::string Degrees(PF_Fixed fixed) { return ShortestText(fixed / 65536.0) + " deg"; }

// One table line with its cells already as text. The header and RowFor fill it by position, so the
// order of the fields matters.
struct TableRow {
  std::string index, name, type, dephault, range, items;
};

TableRow RowFor(int index, const host_runtime::AddedParam& param) {
  const PF_ParamDef& def = param.def;
  TableRow row{std::to_string(index), ParamName(def), TypeName(def.param_type), "", "", ""};
  switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER: {
      const PF_FloatSliderDef& fs = def.u.fs_d;
      // The percent sign goes on the default only; the range is written as bare numbers.
      std::string unit = fs.display_flags == PF_ValueDisplayFlag_PERCENT ? "%" : "";
      row.dephault = ShortestText(fs.dephault) + unit;
      row.range = ShortestText(fs.valid_min) + " to " + ShortestText(fs.valid_max) + " (slider " +
                  ShortestText(fs.slider_min) + " to " + ShortestText(fs.slider_max) + ")";
      break;
    }
    case PF_Param_ANGLE:
      row.dephault = Degrees(def.u.ad.dephault);
      // Limits are shown only when the lower is below the upper. Equal ones, such as 0 and 0, give
      // just "degrees".
      row.range = def.u.ad.valid_min < def.u.ad.valid_max
                      ? Degrees(def.u.ad.valid_min) + " to " + Degrees(def.u.ad.valid_max)
                      : "degrees";
      break;
    case PF_Param_POINT:
      // Point defaults are percentages of the layer in 16.16 fixed point: 3276800 / 65536 shows as
      // 50%.
      row.dephault = ShortestText(def.u.td.x_dephault / 65536.0) + "%," +
                     ShortestText(def.u.td.y_dephault / 65536.0) + "% of the layer";
      row.range = "X,Y in pixels";
      break;
    case PF_Param_POPUP: {
      std::vector<std::string> items = PopupItems(param);
      int chosen = def.u.pd.dephault;
      // Popup values count from 1, so a default of 2 picks items[1]. A default outside the list is
      // shown as its number instead of indexing past the end.
      row.dephault = chosen >= 1 && chosen <= static_cast<int>(items.size())
                         ? items[static_cast<size_t>(chosen - 1)]
                         : std::to_string(chosen);
      row.range = "1 to " + std::to_string(def.u.pd.num_choices);
      for (const std::string& item : items) row.items += (row.items.empty() ? "" : " | ") + item;
      break;
    }
    default:
      break;
  }
  return row;
}

}  // namespace

const ParamDecl* ParamDeclarationOf(const host_runtime::AddedParam& param) {
  return DeclarationOf(param.def);
}

std::string ParamName(const PF_ParamDef& def) {
  // The length is bounded by the array, so a name that fills it without a terminating zero is not
  // read past its end.
  return std::string(def.name, strnlen(def.name, sizeof def.name));
}

std::vector<std::string> PopupItems(const host_runtime::AddedParam& param) {
  return host_runtime::PopupItemTexts(param.items);
}

std::string TypeName(PF_ParamType type) {
  switch (type) {
    case PF_Param_LAYER:
      return "layer";
    case PF_Param_SLIDER:
      return "slider";
    case PF_Param_FIX_SLIDER:
      return "fixed slider";
    case PF_Param_ANGLE:
      return "angle";
    case PF_Param_CHECKBOX:
      return "checkbox";
    case PF_Param_COLOR:
      return "color";
    case PF_Param_POINT:
      return "point";
    case PF_Param_POPUP:
      return "popup";
    case PF_Param_FLOAT_SLIDER:
      return "float slider";
    case PF_Param_GROUP_START:
      return "group start";
    case PF_Param_GROUP_END:
      return "group end";
    default:
      // A type without a name here still gets a readable cell, its number after the word "type".
      return "type " + std::to_string(type);
  }
}

std::string DescribeJson(const ModuleSetup& setup) {
  Json params = Json::array();
  // Numbering starts at 1 because index 0 belongs to the input layer, which num_params counts as
  // well.
  int index = 1;
  for (const host_runtime::AddedParam& param : setup.host->AddedParams()) {
    params.push_back(ParamJson(index++, param));
  }
  const Json json{{"registration", RegistrationJson(setup.host->registration())},
                  {"about", setup.about},
                  {"my_version", setup.myVersion},
                  {"out_flags", setup.outFlags},
                  {"out_flags2", setup.outFlags2},
                  {"num_params", setup.numParams},
                  {"params", params}};
  // Texts that are not UTF-8 (a module may write any bytes) get U+FFFD for
  // each bad byte rather than making the output invalid.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string DescribeText(const ModuleSetup& setup) {
  const host_runtime::Registration& r = setup.host->registration();
  std::string about = setup.about;
  // Carriage returns in the module's text become newlines for the terminal; a "\r\n" pair
  // therefore gives two line breaks. DescribeJson passes the text on unchanged.
  std::replace(about.begin(), about.end(), '\r', '\n');
  std::ostringstream text;
  text << r.name << " (match name " << r.matchName << ", category " << r.category << ")\n"
       << "entry point " << r.entryPoint << ", kind " << Hex(static_cast<A_u_long>(r.kind))
       << ", effect API " << r.apiMajor << "." << r.apiMinor << "\n"
       << "version word " << Hex(setup.myVersion) << ", out_flags " << Hex(setup.outFlags)
       << ", out_flags2 " << Hex(static_cast<A_u_long>(setup.outFlags2)) << "\n"
       << setup.numParams << " parameters including the input layer ("
       << "prismdrifter params lists them)\n\n"
       << about << "\n";
  return text.str();
}

std::string ParamsTable(const ModuleSetup& setup) {
  // The header is an ordinary row, so it is measured and padded with the rest and a column is
  // never narrower than its title.
  std::vector<TableRow> rows{{"#", "Name", "Type", "Default", "Range", "Items"}};
  int index = 1;
  for (const host_runtime::AddedParam& param : setup.host->AddedParams()) {
    rows.push_back(RowFor(index++, param));
  }
  // Five widths for six columns: Items comes last and needs no padding.
  size_t widths[5] = {};
  for (const TableRow& row : rows) {
    const std::string* cells[5] = {&row.index, &row.name, &row.type, &row.dephault, &row.range};
    for (int c = 0; c < 5; ++c) widths[c] = std::max(widths[c], cells[c]->size());
  }
  std::string text;
  for (const TableRow& row : rows) {
    const std::string* cells[6] = {&row.index,    &row.name,  &row.type,
                                   &row.dephault, &row.range, &row.items};
    std::string line;
    for (int c = 0; c < 6; ++c) {
      std::string cell = *cells[c];
      // The width is the largest size in this column, so the subtraction cannot go below zero.
      // With a width of 2, "7" becomes " 7".
      if (c == 0) cell.insert(0, widths[0] - cell.size(), ' ');  // right-aligned index
      if (c < 5 && c > 0) cell.resize(widths[c], ' ');
      line += (c == 0 ? "" : "  ") + cell;
    }
    // Removes the padding left at the end of a row whose last cells are empty, such as one without
    // items.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  text +=
      "\nSet a value with render --set NAME=VALUE (names match in any case; a popup takes\n"
      "an item or its number, an angle degrees, a point X,Y in full-resolution pixels or\n"
      "X%,Y% of the layer; a % after a percent value and deg after an angle may be typed).\n";
  return text;
}

}  // namespace prismdrifter
