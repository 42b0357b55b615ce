// The one reader of icon files (icns) that the framework's images use: the
// picture of an icns file as representations of one size in points. The
// layer does not decode icns itself; the program registers its icon-file
// reader at start (tests register it too). Without one, icns files read as
// nothing.
#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

namespace kx::ui {

struct IconFilePicture {
    // The size in points the representations are drawn at.
    QSizeF size;
    // Each representation's device pixel ratio is its pixels per point.
    QList<QImage> representations;

    bool isNull() const { return representations.isEmpty(); }
};

using IcnsReader = std::function<IconFilePicture(const QString& path)>;

// Replaces the registered reader; an empty function removes it.
void registerIcnsReader(IcnsReader reader);
bool hasIcnsReader();

// Whether the file begins with the icns signature.
bool isIcnsFile(const QString& path);
// The file's picture through the registered reader; null when there is no
// reader or the file does not read.
IconFilePicture readIcnsFile(const QString& path);

} // namespace kx::ui
