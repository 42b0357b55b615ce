// A system version as three numbers, the form Foundation hands around
// (processInfo's operatingSystemVersion, Mach-O minimum systems and SDKs).
// Its constructors from numbers and text live with the other Foundation structures.
#pragma once

#include <cstdint>

namespace Foundation {

struct NSOperatingSystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    friend bool operator==(const NSOperatingSystemVersion&, const NSOperatingSystemVersion&) = default;
};

} // namespace Foundation
