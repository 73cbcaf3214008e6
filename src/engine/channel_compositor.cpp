/*
 * Instantiates CompositePixel for three pixel types, supplying the definitions that the header's
 * extern template declarations leave to the linker.
 */
#include "engine/channel_compositor.h"

template void CompositePixel<PF_Pixel>(const SplitInfo&, const ChannelSample (&)[3], PF_Pixel&);
template void CompositePixel<PF_Pixel16>(const SplitInfo&, const ChannelSample (&)[3], PF_Pixel16&);
template void CompositePixel<PF_PixelFloat>(const SplitInfo&, const ChannelSample (&)[3],
                                            PF_PixelFloat&);
