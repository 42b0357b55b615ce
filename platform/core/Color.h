// The framework's colour value: red, green and blue bytes and a transparency
// byte (0 opaque, 255 fully transparent), packed as &cTTRRGGBB would show it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace kx {

struct Color {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    quint8 transparency = 0;

    // Transparency in bits 24–31, red 16–23, green 8–15, blue 0–7.
    quint32 packed() const
    {
        return quint32(transparency) << 24 | quint32(red) << 16 | quint32(green) << 8 | quint32(blue);
    }
    static Color fromPacked(quint32 value)
    {
        return {quint8(value >> 16), quint8(value >> 8), quint8(value), quint8(value >> 24)};
    }
    // "&c" and eight hexadecimal digits: red, green, blue, transparency.
    QString toString() const
    {
        return QStringLiteral("&c%1%2%3%4")
            .arg(red, 2, 16, QLatin1Char('0'))
            .arg(green, 2, 16, QLatin1Char('0'))
            .arg(blue, 2, 16, QLatin1Char('0'))
            .arg(transparency, 2, 16, QLatin1Char('0'))
            .toUpper()
            .replace(QLatin1String("&C"), QLatin1String("&c"));
    }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace kx
