/*
 * Formats the phase durations as seconds in a fixed buffer, then adds the frame count to a growing
 * string, where the buffer's 160 bytes no longer limit it.
 */
#include "progress/phase_times.h"

#include <cstdio>

namespace prismdrifter {

std::string PhaseTimesText(const PhaseTimes& times) {
  auto seconds = [](Clock::duration time) { return std::chrono::duration<double>(time).count(); };
  char text[160];
  std::snprintf(text, sizeof text,
                "prismdrifter: times: load %.3f s, read %.3f s, render %.3f s, write %.3f s",
                seconds(times.load), seconds(times.read), seconds(times.render),
                seconds(times.write));
  std::string line = text;
  if (times.frames > 1) line += ", summed over " + std::to_string(times.frames) + " frames";
  return line;
}

}  // namespace prismdrifter
