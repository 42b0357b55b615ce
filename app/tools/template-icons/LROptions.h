// The state of one drawing pass of the layer stack, handed to every layer.
#pragma once

class LROptions {
public:
    // A layer began a transparency layer that is still open for the next one.
    bool hasTransparencyLayer = false;
};
