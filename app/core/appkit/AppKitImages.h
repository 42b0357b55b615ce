// The AppKit module's image helpers: native images found by name, path, file
// type, classic type code, bundle identifier and symbol name, and new images
// copied, stamped, scaled and padded, or tinted from others.
//
// No result is owned by the caller: it is an image AppKit caches (named
// images, the workspace's icons are autoreleased anew) or a new image already
// sent autorelease. A caller that keeps one past the current turn of the
// event loop retains it.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"

#include <QImage>
#include <QRectF>
#include <QString>

namespace AppKit {

// Registers the names of AppKit's image-name constants ("NSImageNameCaution")
// with their values ("NSCaution") in the AppKit constant table, and makes the
// main bundle's Resources folder the first place imageNamed: looks. Done once;
// the helpers below call it on first use.
void installImageHelpers();

kx::ns::Object* NSImageForFileType(const QString& type);
kx::ns::Object* NSImageForBundleIdentifier(const QString& bundleIdentifier);
kx::ns::Object* NSImage_withBundleIdentifier(const QString& bundleIdentifier);
kx::ns::Object* NSImage_withClassicIcon(const QString& code);
kx::ns::Object* NSImage_withName(const QString& name);
kx::ns::Object* NSImage_withPath(const QString& path);
// A none item raises kx::NilObjectException.
kx::ns::Object* NSImage_withFolderItem(const kx::FileItem& item);
// The system symbol of that name, or nil when the system has none by it.
kx::ns::Object* NSImage_withSymbolName(const QString& symbolName, const QString& description);
// An image object drawn at twice its point size, as a control shows it on a
// sharp screen; a null image for nil or anything that is no image.
QImage NSImage_pixels(kx::ns::Object* image);
// The same symbol drawn so; a null image when there is none.
QImage NSImage_symbolPixels(const QString& symbolName, const QString& description);
kx::ns::Object* NSImage_withSymbolNameAndFallBack(const QString& symbolName, const QString& description,
                                                  const QString& fallbackName);
kx::ns::Object* NSImageWithSymbolNameAndFallBack(const QString& symbolName, const QString& description,
                                                 const QString& fallbackName);

kx::ns::Object* NSImage_clone(kx::ns::Object* image);
kx::ns::Object* NSImageCloneWithSize(kx::ns::Object* image, double width, double height);
kx::ns::Object* NSImage_stamp(kx::ns::Object* base, kx::ns::Object* stamp);
kx::ns::Object* NSImage_scaleAndPadToSize(kx::ns::Object* image, double width, double height);
kx::ns::Object* NSImage_colorize(kx::ns::Object* image, kx::ns::Object* color);

// Where a source of `source` points lands in a padded image of `target`
// points: scaled to fit, centred, fractions kept. Empty when either size has
// no area.
QRectF scaleAndPadRect(const QSizeF& source, const QSizeF& target);

} // namespace AppKit
