// Helpers that windows, rows and custom controls call while they lay
// themselves out: edges, the text area's text view, laid-out size, edit
// batches and link detection, a label's needed height, attributed strings, a
// control's size class, alpha and drop shadow, an image well's image,
// darkness and redisplay of a whole view tree.
//
// A control without a native view yet is not an error: getters answer 0 and
// setters do nothing, as messages to no view do; only contentSize and
// contentHeight notice it and log.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Ref.h"
#include "shared/bridge/FoundationStructures.h"

#include <cstdint>

namespace kx::ui {
class Control;
class Label;
class ImageWell;
class TextArea;
}

namespace Tarnkit {

// ---- edges ----
double bottom(const kx::ui::Control& control);
double bottom(const Foundation::NSRect& rect);
double right(const kx::ui::Control& control);
double right(const Foundation::NSRect& rect);

// ---- text ----
// The text area's text view handle; 0 before it is placed.
kx::ns::Handle NSTextView(const kx::ui::TextArea& area);
// The size of the laid-out text; a zero size (and a log line) before it is placed.
Foundation::NSSize contentSize(const kx::ui::TextArea& area);
// One edit block around a batch of changes; pairs nest.
void beginEditing(kx::ui::TextArea& area);
void endEditing(kx::ui::TextArea& area);
// Turns web addresses in the text into links, also in a read-only area.
void updateLinks(kx::ui::TextArea& area);
// The height the label's text needs at its width; its own height (and a log
// line) before it is placed.
double contentHeight(const kx::ui::Label& label);
// Text with a font and optionally a colour and a paragraph style; nil (and a
// log line) without a font.
kx::ns::Ref<kx::ns::Object> NSAttributedString(const QString& text, const kx::ns::Object* font,
                                               const kx::ns::Object* color, const kx::ns::Object* paragraphStyle);

// ---- views ----
// NSControlSize: 0 regular, 1 small, 2 mini, 3 large.
void controlSize(kx::ui::Control& control, int size);
// The font size the system uses for a control size.
double systemFontSizeForControlSize(int size);
double alphaValue(const kx::ui::Control& control);
void alphaValue(kx::ui::Control& control, double alpha);
// Through the view's animator: the change animates.
void alphaValueAnimates(kx::ui::Control& control, double alpha);
void NSImage(kx::ui::ImageWell& well, kx::ns::Handle image);
// A drop shadow; the offset is the platform's (y up), so a positive y offset
// casts the shadow that many points higher on the screen. Colour: the
// framework's (bits 24–31 transparency, then red, green, blue).
void addShadow(kx::ui::Control& control, double x, double y, double blurRadius, std::uint32_t color);
bool isDark(const kx::ui::Control& control);
// Marks the view and every view below it as needing display, the last
// subview's tree first and the view itself last.
void NSView_invalidate(kx::ns::Handle view);

// ---- geometry ----
Foundation::NSPoint NSPointFromCenter(double x, double y, double radius, double angle);
double pointDistance(double x1, double y1, double x2, double y2);
Foundation::NSSize NSSize_scaleToFitWithin(Foundation::NSSize size, Foundation::NSSize box, bool neverEnlarge);
Foundation::NSSize NSSize_scaleToCover(Foundation::NSSize size, Foundation::NSSize box, bool neverEnlarge);

} // namespace Tarnkit
