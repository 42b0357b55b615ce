// The workspace's icons on this machine, as images: the desktop theme's icon
// of a file or a file type, with Qt's standard icons where no theme answers,
// an application bundle's own icon file, and the classic badge icons. The
// native forms (the workspace's iconForFile: and iconForFileType:, the AppKit
// image helpers) are drawn from these. Icons are multi-size on macOS; here each is
// drawn once at kIconPixels square, enough for the largest use (128 points on
// a double-density screen). Needs the GUI's application object.
#pragma once

#include <QImage>
#include <QString>

namespace AppKit {

inline constexpr int kIconPixels = 256;

// iconForFile: the icon of an existing item (a folder's, a file's type's). A
// bundle whose Info.plist names an icon file (CFBundleIconFile, in its
// Resources, ".icns" added when the name has no extension) shows that icon,
// read through the registered icns reader; a package without one shows as
// iconImageForPackage does.
QImage iconImageForFile(const QString& path);
// A package as the file panels show it, as one item: an application's own
// icon, else the generic application icon, or for other packages the icon of
// their type (their extension), never a folder's.
QImage iconImageForPackage(const QString& path);
// iconForFileType: a file-name extension, or a classic four-character type
// code in single quotes ("'cbdg'", "'stop'": the image catalogue's picture of
// the code); an unknown type gives the plain document icon.
QImage iconImageForFileType(const QString& type);

// The icon of a classic type code, bare (cbdg) or quoted ('cbdg'); a text
// quoted at one end only counts as bare. "cbdg" is the caution badge: a
// warning sign in the lower right quarter of a clear square, made to be
// drawn over another icon.
QImage classicIconImage(const QString& code);

// A new image of the base's size: the base, then the whole badge scaled over
// it. Neither argument changes.
QImage stampImage(const QImage& base, const QImage& badge);

} // namespace AppKit
