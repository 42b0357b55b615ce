// The font a control shows its text in, from the framework's font name and
// size: "System" (or empty) and "SmallSystem" are the theme's system roles,
// sized in pixels because a point is a logical pixel here; any other name is
// a family. A size of 0 means the role's (or the control size's) own size.
#pragma once

#include <QFont>
#include <QString>

namespace kx::ui {

// controlSize: 0 regular, 1 small, 2 mini; it picks the role when the name
// does not.
QFont controlFont(const QString& name, double size, int controlSize = 0);

} // namespace kx::ui
