// The value of one hexadecimal digit, either letter case; -1 for anything
// else, so callers can check and decode in one step.
#pragma once

namespace kx {

inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace kx
