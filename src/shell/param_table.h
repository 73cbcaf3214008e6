// Where each parameter stands in the host's `params` array at render time,
// and the id under which the host saves its value in projects. Both are fixed:
// a changed index breaks rendering, a changed id breaks every saved project.
#pragma once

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

// Popup items, numbered from 1 by the host. The engine takes a popup's value
// as its mode (engine/modes.h), so the items must stand in the modes' order.
constexpr char kBlendMethodPopupItems[] = "Add|Negative Add";
constexpr A_short kBlendMethodPopupCount = 2;
static_assert(kBlendAdd == 1 && kBlendNegativeAdd == 2, "Blend Method items: Add|Negative Add");

constexpr char kTilingPopupItems[] = "Off|Repeat|Mirror|Slide";
constexpr A_short kTilingPopupCount = 4;
static_assert(kTilingOff == 1 && kTilingRepeat == 2 && kTilingMirror == 3 && kTilingSlide == 4,
              "Tiling items: Off|Repeat|Mirror|Slide");
