// Two looks for native menu items: the destructive look (a red title in the
// menu font, the image tinted the same red) and the section-header look (a
// disabled title in the menu bar font). Both are set once: a later change of
// appearance does not restyle the item.
#pragma once

#include "platform/foundation/Class.h"

#include <QColor>
#include <QImage>

namespace Tarnkit {

// A native menu item's handle (MenuItem::handle); none does nothing. A size
// of 0 is the standard menu (bar) font size.
void NSMenuItem_markAsDestructive(kx::ns::Handle nativeItem, double size);
void NSMenuItem_markAsSectionHeader(kx::ns::Handle nativeItem, double size);

// The red of destructive labels in the current appearance.
QColor destructiveColor();
// The point sizes that a size of 0 stands for.
double standardMenuFontSize();
double standardMenuBarFontSize();

// The picture of an NSImage handle at its size, null for none.
QImage imageOfHandle(kx::ns::Handle image);

// The image tinted with the colour over its shape (AppKit's colorize).
QImage colorizeImage(const QImage& image, const QColor& color);

} // namespace Tarnkit
