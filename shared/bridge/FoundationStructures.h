// The plain structures handed to and from Cocoa by value, laid out as Cocoa
// lays them out, and the comparison of system versions.
//
// Versions compare as one six-digit number of two-digit fields (10.15.7 is
// 101507); a part of 100 or more keeps only its last two digits, which is how
// every version test of the program has always compared them.
#pragma once

#include "shared/bridge/NSOperatingSystemVersion.h"

#include <QString>

namespace Foundation {

struct NSSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const NSSize&, const NSSize&) = default;
};

struct NSPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const NSPoint&, const NSPoint&) = default;
};

struct NSRect {
    NSPoint origin;
    NSSize size;
    friend bool operator==(const NSRect&, const NSRect&) = default;
};

struct NSEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const NSEdgeInsets&, const NSEdgeInsets&) = default;
};

NSSize NSMakeSize(double width, double height);
NSPoint NSMakePoint(double x, double y);
NSRect NSMakeRect(double x, double y, double width, double height);
// "{{x, y}, {width, height}}", whole numbers without a fraction.
QString NSStringFromRect(const NSRect& rect);
// The numbers of the text in order (x, y, width, height); a missing one is 0,
// so text that does not parse is the empty rectangle at 0, 0.
NSRect NSRectFromString(const QString& text);

NSOperatingSystemVersion NSMakeOperatingSystemVersion(std::int64_t major, std::int64_t minor, std::int64_t patch);
// "10.15.7": fields split at "."; each field's leading number (0 when none).
// Fields after the third are ignored.
NSOperatingSystemVersion NSMakeOperatingSystemVersionFromString(const QString& text);

// The six-digit comparison number of a version.
std::int64_t versionNumber(std::int64_t major, std::int64_t minor, std::int64_t patch);
inline std::int64_t versionNumber(const NSOperatingSystemVersion& v) { return versionNumber(v.major, v.minor, v.patch); }

bool NSOperatingSystemIsAtLeastVersion(const NSOperatingSystemVersion& version, std::int64_t major, std::int64_t minor,
                                       std::int64_t patch);

} // namespace Foundation
