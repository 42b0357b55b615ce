// The AppKit module's colours, fonts and appearance: system colours with a
// fallback for older systems (the message chosen once per run), a colour kept
// as keyed-archive data, a label's text in a colour, system font names of a
// weight, and whether an appearance is dark or a view vibrant.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QString>

#include <cstdint>

namespace kx::ui {
class Control;
class ContainerControl;
class Label;
} // namespace kx::ui

namespace AppKit {

// Objects AppKit owns; the list is an NSArray of NSColor.
kx::ns::Object* NSColor_alternatingContentBackgroundColors();
kx::ns::Object* NSColor_selectedContentBackgroundColor();
kx::ns::Object* NSColor_unemphasizedSelectedContentBackgroundColor();
kx::ns::Object* NSColor_controlAccentColor();
// A red that stays readable on dark menus (11 and later); systemRedColor before.
kx::ns::Object* NSColor_destructiveLabelDarkVariant();

// The colour as keyed-archive data; nil (and a reason in `error`) when it
// cannot be archived. A nil colour gives nil and leaves `error` alone.
kx::ns::Ref<kx::ns::Object> NSColor_data(kx::ns::Object* color, QString& error);
// The colour in the data; nil (and a reason in `error`) when it holds none.
kx::ns::Ref<kx::ns::Object> NSColor_withNSData(kx::ns::Object* data, QString& error);

// Shows the label's text in the colour, keeping its font, boldness,
// alignment and underline.
void setTextNSColor(kx::ui::Label& label, kx::ns::Object* color);

// The PostScript name of the system font of that weight ("NSFontWeightMedium")
// and size; the equal-width-digit variant when asked.
QString NSFont_systemFontName(const QString& weightName, float size, bool monospacedDigits);
double NSFont_weight(const QString& weightName);

// Whether the view's effective appearance allows vibrancy; a control's is
// false before 10.14 without asking.
bool isVibrant(kx::ui::Control& control);
bool isVibrant(kx::ui::ContainerControl& container);

kx::ns::Object* NSAppearance_current();
// "Dark" anywhere in the appearance's name.
bool NSAppearance_isDark(kx::ns::Object* appearance);

std::int64_t NSTextAlignment_center();
std::int64_t NSTextAlignment_right();

// Tests only: forgets the messages chosen so far, as a new run would.
void forgetChosenColourSelectors();

} // namespace AppKit
