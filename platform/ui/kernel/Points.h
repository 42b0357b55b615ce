// The framework measures frames and font sizes in whole points (a point is
// a logical pixel here); a fractional value given to it is cut to a whole
// point toward zero, also when it is negative.
#pragma once

#include <algorithm>
#include <cmath>

namespace kx::ui {

// Not-a-number and infinities are 0; values are held within ±1e9 so the
// cut always fits an int.
inline int wholePoints(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::trunc(std::clamp(value, -1.0e9, 1.0e9)));
}

} // namespace kx::ui
