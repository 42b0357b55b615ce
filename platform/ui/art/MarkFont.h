// The mark font: the vendor's mark at U+F8FF and the information sign at
// U+24D8, made at build time by art/make-mark-font.py and compiled into the
// library. The look registers it (Look.cpp); nothing else needs these.
#pragma once

#include <cstddef>

namespace kx::ui {

extern const char kMarkFontFamily[];
extern const unsigned char kMarkFont[];
extern const std::size_t kMarkFontSize;

} // namespace kx::ui
