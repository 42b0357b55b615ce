// Pictures and comparisons shared by the icon tests.
#pragma once

#include "app/tools/icons/icnsElement.h"

#include <QByteArray>
#include <QImage>

#include <memory>

namespace icontest {

// A w × h ARGB32 picture with distinct colours and a transparent border.
QImage pattern(int w, int h, bool opaque = false);
// An opaque side × side picture of gradients with fine noise, far more colours
// than a palette holds: PNG stores it poorly, a reduced palette well.
QImage photo(int side);
// An element of `type` holding `picture` as its image.
std::shared_ptr<icnsElement> elementWithImage(const QString& type, const QImage& picture);
// Largest per-channel difference between two pictures of the same size (-1 when the sizes differ).
int maxDifference(const QImage& a, const QImage& b);
// Transparent pixels may carry any colour; compare only where either is visible.
int maxVisibleDifference(const QImage& a, const QImage& b);

} // namespace icontest
