// NSByteCountFormatter's text of a byte count, in English: "Zero KB",
// "1 byte", "999 bytes", "12 KB", "1.5 MB", "17.18 GB". Count style 3 counts in
// powers of 1024; the others, among them the decimal style 1 the kit asks for,
// in powers of 1000. Kilobytes show no decimals, megabytes one, larger units
// two, trailing zeros dropped.
#pragma once

#include <QString>

#include <cstdint>

namespace Foundation {

inline constexpr int kByteCountStyleDecimal = 1;
inline constexpr int kByteCountStyleBinary = 3;

QString NSByteCountFormatter_stringFromByteCount(std::int64_t byteCount, int countStyle);

// The units past bytes, and a count's number in one of them (0 KB, 1 MB,
// 2 GB, …) as these texts show it: no decimals for kilobytes, one for
// megabytes, two above, trailing zeros dropped, "." as the decimal point.
inline constexpr const char* kByteCountUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
inline constexpr int kByteCountUnitCount = 6;
int byteCountDecimals(int unit);
QString byteCountNumber(double value, int unit);

} // namespace Foundation
