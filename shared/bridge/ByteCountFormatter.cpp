/*
 * Turns a byte count into short English text. A count below one step of the base is printed whole
 * in bytes; a larger one is divided down to the largest fitting unit, and its quotient gets the
 * decimals that unit allows.
 */
#include "shared/bridge/ByteCountFormatter.h"

#include <cmath>

namespace Foundation {

QString NSByteCountFormatter_stringFromByteCount(std::int64_t byteCount, int countStyle)
{
    const double base = countStyle == kByteCountStyleBinary ? 1024.0 : 1000.0;
    if (byteCount == 0)
        return QStringLiteral("Zero KB");
    const bool negative = byteCount < 0;
    const double count = std::fabs(double(byteCount));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (count < base)
        return sign + QString::number(qint64(count)) + (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    double value = count / base;
    int unit = 0;
    // 1536000 in base 1000 becomes 1536, then 1.536 with unit 1, shown as "1.5 MB". The unit limit
    // keeps the index inside kByteCountUnits.
    while (value >= base && unit < kByteCountUnitCount - 1) {
        value /= base;
        ++unit;
    }
    return sign + byteCountNumber(value, unit) + u' ' + QLatin1String(kByteCountUnits[unit]);
}

int byteCountDecimals(int unit)
{
    return unit == 0 ? 0 : (unit == 1 ? 1 : 2);
}

QString byteCountNumber(double value, int unit)
{
    QString text = QString::number(value, 'f', byteCountDecimals(unit));
    // Without a point the zeros belong to the number: "120" must stay whole.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace Foundation
