// The image layers' fitting: an image of the given size scaled to fit the
// layer's laid-out rectangle, centred in it, turned into the bottom-up
// coordinates of a surface of the given height.
#pragma once

#include "app/tools/template-icons/LRLayer.h"

#include <algorithm>

inline Foundation::NSRect fitLayer(const LRLayer& layer, double imageWidth, double imageHeight, double surfaceHeight)
{
    const double f = std::min(layer.width / imageWidth, layer.height / imageHeight);
    Foundation::NSRect rect;
    rect.size.width = imageWidth * f;
    rect.size.height = imageHeight * f;
    rect.origin.x = layer.left + (layer.width - rect.size.width) / 2;
    const double yTop = layer.top + (layer.height - rect.size.height) / 2;
    rect.origin.y = surfaceHeight - (yTop + rect.size.height);
    return rect;
}
