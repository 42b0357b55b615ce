// The catalogue's second source of system symbols: the outlines of an icon
// font, found through a table of ours that maps a system symbol name to the
// font's icon name ("star" to the outlined star, "star.fill" to the filled
// one where the font has both). Weights other than Regular widen the outline
// (heavier) or erode it (lighter) by the catalogue's line widths. The
// catalogue's own drawings take precedence; a name in neither is unknown.
#pragma once

#include <QPainterPath>
#include <QString>
#include <QStringList>

namespace kx::ui {

enum class SymbolWeight;

namespace art {

// The symbol's outline on the catalogue's 24-point grid, y down; empty for a
// name the table does not have or the font lacks.
QPainterPath symbolFontOutline(const QString& name, SymbolWeight weight);
// Every system name of the table, in table order.
QStringList symbolFontNames();
// The font's icon name a system name maps to; empty for none.
QString symbolFontIcon(const QString& name);

} // namespace art
} // namespace kx::ui
