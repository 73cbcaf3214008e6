// One channel's sample: premultiplied sums, 1.0 full at every depth.
#pragma once

struct ChannelSample {
  double red;  // sum of (tap weight x alpha) x red
  double green;
  double blue;
  double alpha;  // sum of tap weight x alpha
};
