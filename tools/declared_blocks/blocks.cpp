/*
 * Builds parameter tables and editor descriptions as text and splices them into files. ReadmeTable
 * and DeclarationsTable walk kParamTable; the frei0r, Kdenlive and Shotcut texts walk Controls(),
 * where a control leads back to its declaration through declared. Controls hold defaults for
 * sliders and angles as fractions x, with value = offset + x * span, while declarations hold
 * effect units, so FractionsOf converts limits that are wanted as x. WithBlock puts a finished
 * text between the marker lines and relies on it ending in a newline, as each builder's text does.
 */
#include "blocks.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "controls.h"
#include "host_runtime/value_text.h"
#include "shell/param_table.h"

namespace declared_blocks {
namespace {

using prismdrifter_frei0r::Control;
using prismdrifter_frei0r::ControlKind;
using prismdrifter_frei0r::Controls;

// Both markers are searched for as plain substrings, so they may stand anywhere in a line and need
// no particular comment syntax.
const char kBegin[] = "parameters:begin";
const char kEnd[] = "parameters:end";

// Shortest text that reads back as the same number ("0.2", "-100").
std::string Number(double value) {
  // Without a format, to_chars takes the shorter of plain and exponent form, plain on a tie: 30000
  // stays as it is, but 100000 would come out as 1e+05. The longest double needs far fewer than 64
  // characters.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

// As people read it: a true minus sign.
std::string Signed(double value) {
  // Number never returns an empty text, so its first character can be read. Use this for readers
  // only: values that a program parses go through Number, which keeps the ASCII minus.
  const std::string text = Number(value);
  return text[0] == '-' ? "\u2212" + text.substr(1) : text;
}

std::string Join(const std::vector<std::string>& items, const char* between) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
  return text;
}

std::string Lowered(const char* help) {
  std::string text = help;
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string Items(const ParamDecl& decl) {
  return Join(host_runtime::PopupItemTexts(decl.items), ", ");
}

std::string ItemText(const ParamDecl& decl, int item) {
  // Items count from 1, so item 3 of Off, Repeat, Mirror and Slide is element 2, Mirror. The item
  // must lie between 1 and the count; nothing here checks it.
  return host_runtime::PopupItemTexts(decl.items)[static_cast<size_t>(item - 1)];
}

// The value as the host would show it: "100", "100 %", "90°", "Mirror".
std::string ShownDefault(const ParamDecl& decl) {
  switch (decl.type) {
    case PF_Param_FLOAT_SLIDER:
      return Signed(decl.dephault) + (decl.displayFlags == PF_ValueDisplayFlag_PERCENT ? " %" : "");
    case PF_Param_ANGLE:
      return Signed(decl.dephault) + "°";
    case PF_Param_POINT:
      return Signed(decl.dephault) + " %, " + Signed(decl.dephault) + " % of the layer";
    case PF_Param_POPUP:
      return ItemText(decl, static_cast<int>(decl.dephault));
    default:
      return "";
  }
}

// What an editor lets one set, in the effect's units: a float slider all
// the module accepts; an angle and the anchor, which declare no range, the
// span the table gives their sliders.
struct Limits {
  double low, high;
};
Limits EditorLimits(const ParamDecl& decl) {
  if (decl.type == PF_Param_FLOAT_SLIDER) return {decl.validMin, decl.validMax};
  return {decl.sliderMin, decl.sliderMax};
}

// A number control's limits and default in frei0r fractions.
Limits FractionsOf(const Control& control, Limits shown) {
  // Undoes value = offset + x * span, so the span must not be zero. With offset -200 and span 400,
  // limits of -1000 and 1000 become -2 and 3: a limit may lie outside 0 to 1.
  return {(shown.low - control.offset) / control.span,
          (shown.high - control.offset) / control.span};
}

// Callers read the declaration after this check, so a kind that has none must be excluded here.
bool IsNumber(const Control& control) {
  return control.kind != ControlKind::kPopup && control.kind != ControlKind::kHost;
}

// The text after a number in the editors: " px", "%", "°".
std::string Suffix(const ParamDecl& decl, bool spaced) {
  const std::string unit = decl.unit;
  if (unit == "px") return " px";
  // Pixels keep their space either way. Other units are written bare for Kdenlive and with a space
  // for Shotcut.
  return spaced ? " " + unit : unit;
}

std::string Escaped(const std::string& text) {
  std::string out;
  // One pass over the input, so the ampersands it writes are not escaped again. A single quote
  // passes through, so attribute values must stand in double quotes.
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string Quoted(const std::string& text) {
  // Only single quotes are escaped, so the text must hold no backslash or line break if the
  // literal is to read back the same.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("\\'") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string ReadmeTable() {
  std::string text = "| Parameter | Default | Unit | What it does |\n|---|---|---|---|\n";
  for (const ParamDecl& decl : kParamTable) {
    std::string unit;
    std::string dephault = ShownDefault(decl);
    switch (decl.type) {
      case PF_Param_FLOAT_SLIDER:
        unit = std::strcmp(decl.unit, "px") == 0 ? "pixels" : "percent";
        break;
      case PF_Param_ANGLE:
        unit = "degrees";
        break;
      case PF_Param_POINT:
        unit = "pixels `X,Y` from the top-left corner, or `X%,Y%`";
        if (decl.dephault == 50) dephault = "the centre";
        break;
      case PF_Param_POPUP:
        unit = Items(decl);
        break;
      default:
        continue;  // the group brackets are no controls
    }
    text += "| " + std::string(decl.name) + " | " + dephault + " | " + unit + " | " +
            Lowered(decl.help) + " |\n";
  }
  return text;
}

std::string DeclarationsTable() {
  std::string text =
      "| Index | Id | Name | Type | Default | Valid range | Items "
      "|\n|---|---|---|---|---|---|---|\n";
  // Keeps the name of the last group start for the row that closes it, so the end of Transform
  // reads "(end of Transform)". One string is enough only while groups do not nest.
  std::string group;
  for (const ParamDecl& decl : kParamTable) {
    std::string name = decl.name, type, range, items;
    switch (decl.type) {
      case PF_Param_GROUP_START:
        type = "group start";
        group = decl.name;
        break;
      case PF_Param_GROUP_END:
        type = "group end";
        name = "(end of " + group + ")";
        break;
      case PF_Param_POINT:
        type = "point";
        break;
      case PF_Param_ANGLE:
        type = "angle";
        break;
      case PF_Param_FLOAT_SLIDER:
        type =
            decl.displayFlags == PF_ValueDisplayFlag_PERCENT ? "float slider (%)" : "float slider";
        range = Signed(decl.validMin) + " to " + Signed(decl.validMax) + " (slider " +
                Signed(decl.sliderMin) + " to " + Signed(decl.sliderMax) + ")";
        break;
      case PF_Param_POPUP:
        type = "popup";
        range = "1 to " + std::to_string(decl.itemCount);
        items = Items(decl);
        break;
      default:
        break;
    }
    // The row already ends in a bar before each cell, so an empty value adds one space and a bar.
    auto cell = [](const std::string& value) { return value.empty() ? " |" : " " + value + " |"; };
    text += "| " + std::to_string(decl.index) + " | " + std::to_string(decl.id) + " |" +
            cell(name) + cell(type) + cell(ShownDefault(decl)) + cell(range) + cell(items) + "\n";
  }
  return text;
}

std::string Frei0rTable() {
  std::string text =
      "| # | frei0r name | Type | Effect value from x | Default x (effect) | Clamped to |\n"
      "|---|---|---|---|---|---|\n";
  bool firstAngle = true;
  for (size_t i = 0; i < Controls().size(); ++i) {
    const Control& control = Controls()[i];
    std::string type = control.kind == ControlKind::kPopup ? "string" : "double";
    std::string value, dephault, clamp;
    switch (control.kind) {
      case ControlKind::kAnchorX:
        value = "x × frame width, render pixels (0 left edge, 1 right edge)";
        dephault = Number(control.dephault) + (control.dephault == 0.5 ? " (centre)" : "");
        clamp = "the 16.16 range";
        break;
      case ControlKind::kAnchorY:
        value = "x × frame height (0 top, 1 bottom)";
        dephault = Number(control.dephault) + (control.dephault == 0.5 ? " (centre)" : "");
        clamp = "the 16.16 range";
        break;
      case ControlKind::kSlider: {
        const ParamDecl& decl = *control.declared;
        const std::string unit = std::strcmp(decl.unit, "px") == 0 ? " pixels" : " %";
        value = (control.offset != 0 ? Signed(control.offset) + " + " : "") + "x × " +
                Number(control.span) + unit;
        dephault = Number(control.dephault) + " (" + ShownDefault(decl) + ")";
        const Limits x = FractionsOf(control, EditorLimits(decl));
        clamp = Signed(decl.validMin) + " to " + Signed(decl.validMax) +
                (unit == " %" ? " %" : "") + " (x " + Signed(x.low) + " to " + Signed(x.high) + ")";
        break;
      }
      case ControlKind::kAngle:
        value = "x × 360 degrees";
        dephault = Number(control.dephault) + " (" + ShownDefault(*control.declared) + ")";
        clamp = firstAngle ? "the 16.16 range (±32768°)" : "the 16.16 range";
        firstAngle = false;
        break;
      case ControlKind::kPopup: {
        std::vector<std::string> items;
        for (const std::string& item : control.items) items.push_back("`" + item + "`");
        const size_t count = control.items.size();
        // Two items are listed one by one, while four are given as a span from 1 to 4.
        value = Join(items, ", ") + " (any case) or " +
                (count == 2 ? "`1`, `2`" : "`1` to `" + std::to_string(count) + "`");
        // A popup's default is an item number counted from 1, not a fraction, hence the step down
        // to an element index.
        dephault = control.items[static_cast<size_t>(control.dephault) - 1];
        break;
      }
      case ControlKind::kHost:
        // Controls of this kind are told apart by position, so one that is not the reference width
        // gets the slicing text.
        if (static_cast<int>(i) == prismdrifter_frei0r::kReferenceWidthControl) {
          value = "the width in pixels that Distance is meant for (not a fraction)";
          dephault = Signed(control.dephault) + " (the frame's own)";
          clamp = "below 1 is 0; at most 65536";
        } else {
          value = "set by MLT when it slices (see below), by name only; not the effect's";
          dephault = Signed(control.dephault) + " (not sliced)";
        }
        break;
    }
    text += "| " + std::to_string(i) + " | " + control.name + " | " + type + " | " + value + " | " +
            dephault + " | " + clamp + (clamp.empty() ? "|" : " |") + "\n";
  }
  return text;
}

std::string KdenliveParameters() {
  std::string text;
  for (const Control& control : Controls()) {
    // Must come before the declaration is dereferenced below; these controls get no entry in the
    // editor.
    if (control.kind == ControlKind::kHost) continue;
    const ParamDecl& decl = *control.declared;
    const std::string name = Escaped(control.name);
    if (control.kind == ControlKind::kPopup) {
      const std::string dephault = control.items[static_cast<size_t>(control.dephault) - 1];
      // The stored values are joined with semicolons and the shown ones with commas, so an item
      // may contain neither.
      text += "    <parameter type=\"list\" name=\"" + name + "\" default=\"" + Escaped(dephault) +
              "\" paramlist=\"" + Escaped(Join(control.items, ";")) + "\">\n" +
              "        <paramlistdisplay>" + Escaped(Join(control.items, ",")) +
              "</paramlistdisplay>\n";
    } else {
      const Limits limits = EditorLimits(decl);
      // The default is a fraction x, while min and max are in effect units; factor and offset
      // carry the conversion between them. An offset of zero is left out.
      text += "    <parameter type=\"animated\" name=\"" + name + "\" default=\"" +
              Number(control.dephault) + "\" min=\"" + Number(limits.low) + "\" max=\"" +
              Number(limits.high) + "\" factor=\"" + Number(control.span) + "\"" +
              (control.offset != 0 ? " offset=\"" + Number(control.offset) + "\"" : "") +
              " decimals=\"" + std::to_string(decl.precision) + "\" suffix=\"" +
              Escaped(Suffix(decl, false)) + "\">\n";
    }
    text += "        <name>" + name + "</name>\n";
    std::string comment = decl.help;
    if (control.kind == ControlKind::kAnchorX) comment += ": 0 % left edge, 100 % right edge";
    if (control.kind == ControlKind::kAnchorY) comment += ": 0 % top edge, 100 % bottom edge";
    text += "        <comment>" + Escaped(comment) + "</comment>\n";
    text += "    </parameter>\n";
  }
  return text;
}

std::string ShotcutKeyframes() {
  std::vector<std::string> names;
  for (const Control& control : Controls()) {
    // Popups are left out. The second loop applies the same test, so both lists name the same
    // controls in the same order.
    if (IsNumber(control)) names.push_back(Quoted(control.name));
  }
  std::string text = "        simpleProperties: [" + Join(names, ", ") + "]\n";
  text += "        parameters: [\n";
  std::vector<std::string> parameters;
  for (const Control& control : Controls()) {
    if (!IsNumber(control)) continue;
    const ParamDecl& decl = *control.declared;
    // The curve spans the slider's range (an angle's and the anchor's too).
    const Limits curve = FractionsOf(control, {decl.sliderMin, decl.sliderMax});
    parameters.push_back(
        "            Parameter {\n                name: qsTr(" + Quoted(control.name) +
        ")\n                property: " + Quoted(control.name) +
        "\n                isCurve: true\n                minimum: " + Number(curve.low) +
        "\n                maximum: " + Number(curve.high) + "\n            }");
  }
  text += Join(parameters, ",\n") + "\n        ]\n";
  return text;
}

std::string ShotcutControls() {
  std::vector<std::string> rows;
  for (const Control& control : Controls()) {
    if (!IsNumber(control)) continue;
    const ParamDecl& decl = *control.declared;
    const Limits limits = EditorLimits(decl);
    // Minimum and maximum stay in effect units and only the default is given as a fraction, so
    // offset and span go along to convert between them.
    rows.push_back("        { property: " + Quoted(control.name) + ", label: qsTr(" +
                   Quoted(control.name) + "), minimum: " + Number(limits.low) +
                   ", maximum: " + Number(limits.high) + ", offset: " + Number(control.offset) +
                   ", span: " + Number(control.span) + ", suffix: " + Quoted(Suffix(decl, true)) +
                   ", decimals: " + std::to_string(decl.precision) +
                   ", fraction: " + Number(control.dephault) + " }");
  }
  auto items = [](const ParamDecl& decl) {
    std::vector<std::string> quoted;
    for (const std::string& item : host_runtime::PopupItemTexts(decl.items)) {
      quoted.push_back(Quoted(item));
    }
    return "[" + Join(quoted, ", ") + "]";
  };
  const ParamDecl& blend = Declared(kParamBlendMethod);
  const ParamDecl& tiling = Declared(kParamTiling);
  // The popup defaults are written as item texts, not numbers. Each comes from the same
  // declaration as its item list, so it matches an entry there.
  return "    property var numbers: [\n" + Join(rows, ",\n") + "\n    ]\n" +
         "    property var blendItems: " + items(blend) + "\n" +
         "    property var tilingItems: " + items(tiling) + "\n" +
         "    property string blendDefault: " + Quoted(ShownDefault(blend)) + "\n" +
         "    property string tilingDefault: " + Quoted(ShownDefault(tiling)) + "\n";
}

std::optional<std::string> WithBlock(const std::string& text, const std::string& block) {
  const size_t begin = text.find(kBegin);
  if (begin == std::string::npos) return std::nullopt;
  const size_t inside = text.find('\n', begin);
  const size_t end = text.find(kEnd, begin);
  // An end marker before this newline would share the begin marker's line, which leaves no lines
  // between them to replace.
  if (inside == std::string::npos || end == std::string::npos || end < inside) return std::nullopt;
  // The end marker lies beyond inside, so the search finds that newline at the latest. When the
  // markers stand on adjacent lines, both are the same newline and the block is inserted without
  // removing anything.
  const size_t endLine = text.rfind('\n', end);  // the end marker's line starts after it
  if (text.find(kBegin, inside) != std::string::npos) return std::nullopt;  // one block a file
  // Both marker lines are kept. A block without a final newline would run into the end marker's
  // line.
  return text.substr(0, inside + 1) + block + text.substr(endLine + 1);
}

}  // namespace declared_blocks
