// Settings held as bit masks: one bit per distribution channel (1 web, 2 App
// Store, 8 internal) or per option. Tested and changed only through these two,
// so "set" always means every bit of the mask.
#pragma once

#include <QtGlobal>

namespace Tarnkit {

// Every bit of `mask` is set in `value`; a mask of 0 is always set.
constexpr bool hasBitSet(quint64 value, quint64 mask)
{
    return (value & mask) == mask;
}

// `value` with the mask's bits set (on) or cleared (off). Clearing happens only
// when all of the mask's bits are set; a partly set mask stays as it is.
constexpr quint64 setBit(quint64 value, quint64 mask, bool on)
{
    if (on)
        return value | mask;
    if (hasBitSet(value, mask))
        return value ^ mask;
    return value;
}

} // namespace Tarnkit
