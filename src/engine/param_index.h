// Where each parameter stands in the host's `params` array at render time,
// and the id under which the host saves its value in projects. Both are fixed:
// a changed index breaks rendering, a changed id breaks every saved project.
#pragma once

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

// Popup item numbers, 1-based as the host gives them.
enum BlendMethod : A_long { kBlendAdd = 1, kBlendNegativeAdd = 2 };
enum Tiling : A_long { kTilingOff = 1, kTilingRepeat = 2, kTilingMirror = 3, kTilingSlide = 4 };
