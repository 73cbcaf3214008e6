// The effect's parameters, each declared once: where it stands in the host's
// `params` array at render time, the id under which the host saves its value
// in projects, and everything setup declares and the front ends show.
// Index and id are fixed: a changed index breaks rendering, a changed id
// breaks every saved project.
//
// Header-only data: the module declares from it, and the command, the frei0r
// filter, the Python module and the editors' files read it, so a range, a
// default or a unit is written here and nowhere else.
#pragma once

#include <array>
#include <cstring>

#include "engine/modes.h"
#include "host/effect_api.h"

enum ParamIndex : PF_ParamIndex {
  kParamInputLayer = 0,
  kParamTransformStart,
  kParamAnchor,
  kParamDistance,
  kParamDirection,
  kParamScale,
  kParamRotation,
  kParamTransformEnd,
  kParamWeightStart,
  kParamWeightRed,
  kParamWeightGreen,
  kParamWeightBlue,
  kParamWeightEnd,
  kParamHueShift,
  kParamBlendMethod,
  kParamTiling,
  kParamCount,  // the input layer included
};

enum ParamId : A_long {
  kIdWeightRed = 1,
  kIdWeightGreen = 2,
  kIdWeightBlue = 3,
  kIdTransformStart = 4,
  kIdAnchor = 5,
  kIdDistance = 6,
  kIdDirection = 7,
  kIdScale = 8,
  kIdRotation = 9,
  kIdTransformEnd = 10,
  kIdHueShift = 11,
  kIdBlendMethod = 12,
  kIdTiling = 13,
  kIdWeightStart = 14,
  kIdWeightEnd = 15,
};

// One parameter. Fields a type does not use stay zero.
struct ParamDecl {
  ParamIndex index;
  ParamId id;
  PF_ParamType type;
  const char* name;  // empty for the group ends, which carry none
  // Float sliders: the value and default. Angles: whole degrees. The point:
  // percent of the layer on both axes. Popups: the 1-based item.
  double dephault;
  // Float sliders only: what the host accepts (angles declare no range).
  float validMin, validMax;
  // The slider's span. Declared to the host for float sliders; for angles
  // and the point (percent of the layer) only the front ends show it.
  float sliderMin, sliderMax;
  A_short precision;     // decimals shown
  A_short displayFlags;  // PF_ValueDisplayFlag_PERCENT shows a percent sign
  const char* unit;      // "px" (full-resolution pixels), "%", "°" or ""
  const char* help;      // one line
  const char* items;     // popups: the item texts separated by '|'
  A_short itemCount;
};

namespace param_table_detail {

constexpr ParamDecl Group(ParamIndex index, ParamId id, const char* name, const char* help) {
  return {index, id, PF_Param_GROUP_START, name, 0, 0, 0, 0, 0, 0, 0, "", help, nullptr, 0};
}

constexpr ParamDecl GroupEnd(ParamIndex index, ParamId id) {
  return {index, id, PF_Param_GROUP_END, "", 0, 0, 0, 0, 0, 0, 0, "", "", nullptr, 0};
}

constexpr ParamDecl Slider(ParamIndex index, ParamId id, const char* name, double dephault,
                           float validMin, float validMax, float sliderMin, float sliderMax,
                           A_short displayFlags, const char* unit, const char* help) {
  return {index,     id, PF_Param_FLOAT_SLIDER, name, dephault, validMin, validMax, sliderMin,
          sliderMax, 1,  displayFlags,          unit, help,     nullptr,  0};
}

// An angle's slider span is for the front ends only.
constexpr ParamDecl Angle(ParamIndex index, ParamId id, const char* name, double degrees,
                          const char* help) {
  return {index, id, PF_Param_ANGLE, name, degrees, 0, 0, -360, 360, 1, 0, "°", help, nullptr, 0};
}

constexpr ParamDecl Popup(ParamIndex index, ParamId id, const char* name, A_long dephault,
                          const char* items, A_short itemCount, const char* help) {
  return {index, id,   PF_Param_POPUP, name,     static_cast<double>(dephault), 0, 0, 0, 0, 0, 0,
          "",    help, items,          itemCount};
}

// The number of '|'-separated items in a popup's text.
constexpr int ItemsIn(const char* items) {
  int count = 1;
  for (const char* c = items; *c; ++c) count += *c == '|';
  return count;
}

}  // namespace param_table_detail

// Popup items, numbered from 1 by the host. The engine takes a popup's value
// as its mode (engine/modes.h), so the items stand in the modes' order.
constexpr char kBlendMethodPopupItems[] = "Add|Negative Add";
static_assert(kBlendAdd == 1 && kBlendNegativeAdd == 2, "Blend Method items: Add|Negative Add");
constexpr char kTilingPopupItems[] = "Off|Repeat|Mirror|Slide";
static_assert(kTilingOff == 1 && kTilingRepeat == 2 && kTilingMirror == 3 && kTilingSlide == 4,
              "Tiling items: Off|Repeat|Mirror|Slide");

// Indexed by ParamIndex - 1: the input layer is the host's, not declared.
// clang-format off
constexpr std::array<ParamDecl, kParamCount - 1> kParamTable = {{
    param_table_detail::Group(kParamTransformStart, kIdTransformStart, "Transform",
        "Anchor, Distance, Direction, Scale and Rotation, shared by the channels"),
    {kParamAnchor, kIdAnchor, PF_Param_POINT, "Anchor", 50, 0, 0, -100, 200, 1, 0, "%",
        "The point the channels move from and turn and scale about", nullptr, 0},
    param_table_detail::Slider(kParamDistance, kIdDistance, "Distance", 100, -30000, 30000, 0, 500,
        PF_ValueDisplayFlag_NONE, "px", "How far a channel of weight 100 % moves along Direction"),
    param_table_detail::Angle(kParamDirection, kIdDirection, "Direction", 90,
        "The direction of the move, clockwise from up (90° is right)"),
    param_table_detail::Slider(kParamScale, kIdScale, "Scale", 100, 10, 1000, 50, 200,
        PF_ValueDisplayFlag_PERCENT, "%", "The size of a channel of weight 100 %"),
    param_table_detail::Angle(kParamRotation, kIdRotation, "Rotation", 0, "The turn of a channel of weight 100 %, clockwise"),
    param_table_detail::GroupEnd(kParamTransformEnd, kIdTransformEnd),
    param_table_detail::Group(kParamWeightStart, kIdWeightStart, "Weight",
        "How much of the move, turn and scale each channel gets"),
    param_table_detail::Slider(kParamWeightRed, kIdWeightRed, "Weight Red", 100, -1000, 1000,
        -200, 200, PF_ValueDisplayFlag_PERCENT, "%", "Red's share of the move, turn and scale (0 % stays in place)"),
    param_table_detail::Slider(kParamWeightGreen, kIdWeightGreen, "Weight Green", 0, -1000, 1000,
        -200, 200, PF_ValueDisplayFlag_PERCENT, "%", "Green's share of the move, turn and scale (0 % stays in place)"),
    param_table_detail::Slider(kParamWeightBlue, kIdWeightBlue, "Weight Blue", -100, -1000, 1000,
        -200, 200, PF_ValueDisplayFlag_PERCENT, "%", "Blue's share of the move, turn and scale (0 % stays in place)"),
    param_table_detail::GroupEnd(kParamWeightEnd, kIdWeightEnd),
    param_table_detail::Angle(kParamHueShift, kIdHueShift, "Hue Shift", 0,
        "Turns the colour axes the picture is split along"),
    param_table_detail::Popup(kParamBlendMethod, kIdBlendMethod, "Blend Method", kBlendAdd,
        kBlendMethodPopupItems, 2, "How the three channels are recombined"),
    param_table_detail::Popup(kParamTiling, kIdTiling, "Tiling", kTilingMirror, kTilingPopupItems,
        4, "What a channel shows beyond the picture's edge"),
}};
// clang-format on

constexpr const ParamDecl& Declared(ParamIndex index) { return kParamTable[index - 1]; }

constexpr bool TableInIndexOrder() {
  for (size_t i = 0; i < kParamTable.size(); ++i) {
    if (kParamTable[i].index != static_cast<PF_ParamIndex>(i + 1)) return false;
  }
  return true;
}
static_assert(TableInIndexOrder(), "kParamTable stands in index order");

constexpr bool PopupCountsMatchTheirItems() {
  for (const ParamDecl& decl : kParamTable) {
    if (decl.type == PF_Param_POPUP && param_table_detail::ItemsIn(decl.items) != decl.itemCount)
      return false;
  }
  return true;
}
static_assert(PopupCountsMatchTheirItems(), "a popup's count is the number of its items");

// The entry of a parameter a module declared, matched by id, type and name,
// or null: a module other than this one may declare anything.
inline const ParamDecl* DeclarationOf(const PF_ParamDef& def) {
  for (const ParamDecl& decl : kParamTable) {
    if (decl.id == def.uu.id && decl.type == def.param_type &&
        std::strncmp(decl.name, def.name, sizeof def.name) == 0) {
      return &decl;
    }
  }
  return nullptr;
}
