// The sizes a label's native view gives for its text: intrinsicContentSize
// (the width the text needs on one line, and one line's height) and
// sizeThatFits: (the height the text needs at a given width, wrapped). They
// are methods of the label's native class, so a caller or a test can replace
// them like any native method. measure() counts every measurement made
// through it, so callers can check that a path measures nothing.
#pragma once

#include <QSizeF>

#include <atomic>
#include <cstdint>

namespace kx::ui {
class Label;
}

namespace labelMeasuring {

// Adds the two methods to the label's native class (once).
void install();

// Measurements made through the two functions below since the start.
extern std::atomic<std::int64_t> count;

// The label's intrinsicContentSize; the label's own size before it has a view.
QSizeF intrinsicContentSize(const kx::ui::Label& label);
// The size that fits into width × height; the label's own size before it has a view.
QSizeF sizeThatFits(const kx::ui::Label& label, double width, double height);

} // namespace labelMeasuring
