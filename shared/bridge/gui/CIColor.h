// CoreImage's colour text on this machine, where CoreImage itself is absent:
// a colour of four components and its text form "r g b a", each number the
// shortest decimal that reads back to the same double.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include <QString>

namespace CoreImage {

class CIColor {
public:
    CIColor(double red, double green, double blue, double alpha) : m_rgba{red, green, blue, alpha} {}

    // The colour's components as they stand (no colour matching); opaque
    // black for none.
    static CIColor colorWithCGColor(const CoreGraphics::Color* color);
    // Up to four decimal numbers separated by white space; a missing or
    // unreadable component reads 0 and a missing alpha 1, so a text that is no
    // colour gives opaque black.
    static CIColor colorWithString(const QString& text);

    QString stringRepresentation() const;
    double red() const { return m_rgba[0]; }
    double green() const { return m_rgba[1]; }
    double blue() const { return m_rgba[2]; }
    double alpha() const { return m_rgba[3]; }

private:
    double m_rgba[4];
};

} // namespace CoreImage
