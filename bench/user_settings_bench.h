// Whole renders at the settings users pick: the Hue Shift on and off, every
// tiling mode, both blend methods, turned and scaled maps, an off-centre
// anchor and uneven or equal weights, at each depth. Each is set against
// the general setting at its depth, and each hue-shifted one against its
// twin without the shift.
#pragma once

#include <string>
#include <vector>

#include "frame_store.h"
#include "ratio_report.h"

// The frame size and thread count of the table.
inline constexpr FrameSize kUserSettingsSize = {1920, 1080, "1920x1080"};

std::string UserSettingBenchName(const std::string& setting, host_runtime::Depth depth);

void RegisterUserSettingRenders(FrameStore& frames);

// The table's ratios, row by row.
std::vector<Ratio> UserSettingRatios();
