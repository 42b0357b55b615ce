/*
 * Builds the plain geometry and version values and converts them to and from text. Reading is
 * lenient: missing or unreadable numbers become 0 and no error is reported. Versions are compared
 * by folding their three parts into one integer.
 */
#include "shared/bridge/FoundationStructures.h"

#include <QRegularExpression>
#include <QStringList>

namespace Foundation {

NSSize NSMakeSize(double width, double height)
{
    return {width, height};
}

NSPoint NSMakePoint(double x, double y)
{
    return {x, y};
}

NSRect NSMakeRect(double x, double y, double width, double height)
{
    return {{x, y}, {width, height}};
}

QString NSStringFromRect(const NSRect& rect)
{
    // 17 significant digits let a double be read back as exactly the same value, at the price of
    // texts such as 0.10000000000000001 for 0.1.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.origin.x), number(rect.origin.y), number(rect.size.width), number(rect.size.height));
}

// Takes the first four numbers in order, whatever stands between them. "{{1, 2}, {3, 4}}" gives
// origin 1, 2 and size 3, 4; with fewer numbers the rest stay 0.
NSRect NSRectFromString(const QString& text)
{
    static const QRegularExpression numberPattern(QStringLiteral("[-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?"));
    double values[4] = {0, 0, 0, 0};
    int count = 0;
    for (auto match = numberPattern.globalMatch(text); match.hasNext() && count < 4;)
        values[count++] = match.next().captured().toDouble();
    return NSMakeRect(values[0], values[1], values[2], values[3]);
}

NSOperatingSystemVersion NSMakeOperatingSystemVersion(std::int64_t major, std::int64_t minor, std::int64_t patch)
{
    return {major, minor, patch};
}

namespace {

// The leading decimal number of a field ("7b" is 7, "" and "x" are 0), its
// fraction dropped.
std::int64_t leadingNumber(const QString& field)
{
    const QString text = field.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    bool ok = false;
    // Fails for an empty text, a lone sign or a number past 64 bits, which then count as 0.
    const std::int64_t value = text.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

// The last two digits of a part as a two-digit field: "00" + digits, cut to two.
std::int64_t twoDigits(std::int64_t part)
{
    const QString text = QStringLiteral("00") + QString::number(part);
    return text.right(2).toLongLong();
}

} // namespace

// "10.15.4" gives 10, 15 and 4, "14" gives 14, 0 and 0; fields past the third are ignored.
NSOperatingSystemVersion NSMakeOperatingSystemVersionFromString(const QString& text)
{
    const QStringList fields = text.split(u'.');
    NSOperatingSystemVersion version;
    version.major = fields.size() > 0 ? leadingNumber(fields[0]) : 0;
    version.minor = fields.size() > 1 ? leadingNumber(fields[1]) : 0;
    version.patch = fields.size() > 2 ? leadingNumber(fields[2]) : 0;
    return version;
}

std::int64_t versionNumber(std::int64_t major, std::int64_t minor, std::int64_t patch)
{
    // 10.15.4 becomes 101504 and 11.0.0 becomes 110000, so plain integer order is version order
    // for parts from 0 to 99.
    return twoDigits(major) * 10000 + twoDigits(minor) * 100 + twoDigits(patch);
}

bool NSOperatingSystemIsAtLeastVersion(const NSOperatingSystemVersion& version, std::int64_t major, std::int64_t minor,
                                       std::int64_t patch)
{
    return versionNumber(version) >= versionNumber(major, minor, patch);
}

} // namespace Foundation
