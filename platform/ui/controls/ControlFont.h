// The framework's font names and sizes as Qt fonts, in one place for every
// control, text style and graphics: "System" (or empty), "SmallSystem" and
// "MiniSystem" are the theme's system roles (13, 11 and 9 points); any other
// name is a family at the system role's size, and "<family>-<Weight>" that
// family at that weight (the system font of a weight is named so). A size is in points, and a
// point is a logical pixel, so it goes to Qt as a pixel size; sizes are
// whole points (a fraction is cut toward zero), and a size that is 0 after
// the cut means the role's own size. The system's own families that the
// program names (Menlo, Helvetica, …) draw in their stand-ins and keep their
// names (text/FontFamilies.h: read them back with text::familyName).
#pragma once

#include "platform/ui/art/Theme.h"

#include <QFont>
#include <QString>

#include <optional>

namespace kx::ui {

// The role a font name stands for: "System" and the empty name are
// `systemRole` (the caller's own system size), "SmallSystem" and
// "MiniSystem" their roles, letter case ignored; none for a family name.
std::optional<FontRole> fontRoleNamed(const QString& name, FontRole systemRole = FontRole::System);

// The Qt weight of a weight's name ("UltraLight", "Thin", "Light", "Regular",
// "Medium", "Semibold", "Bold", "Heavy", "Black"; letter case ignored).
std::optional<QFont::Weight> fontWeightNamed(const QString& name);

QFont frameworkFont(const QString& name, double size, FontRole systemRole = FontRole::System);

// The system role of a control size: 0 regular, 1 small, 2 mini (others
// are regular).
FontRole controlSizeRole(int controlSize);

// A control's font: the name's, with "System" at the control size's role.
QFont controlFont(const QString& name, double size, int controlSize = 0);

} // namespace kx::ui
