/*
 * Turns a tree of property list objects into XML bytes, or into an error text that starts with the
 * path to the refused value. A private writer object holds the growing buffer; writeObject
 * recurses through arrays and dictionaries, tests the C++ type of each value, and hands strings
 * and keys to writeText. Helpers for reals and dates return only the fault, and writeObject puts
 * the path in front. The first refusal passes straight up through each level, so the partly filled
 * buffer is dropped with the writer and no caller sees half a document.
 */
#include "platform/foundation/PropertyListXmlWriter.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/String.h"

#include <QLocale>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kx::ns {

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// XML 1.0 cannot carry most control characters, not even escaped; a string
// holding one is refused rather than written as a file nothing can read back.
bool isXmlCharacter(char32_t c)
{
    // The gaps between the ranges leave out the surrogates as well as U+FFFE and U+FFFF. Below
    // 0x20 only tab, LF and CR pass.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A real as text that reads back with the same bits. A NaN's text holds
// only its sign: one with a payload has none, and is refused.
Expected<QString> realText(double value)
{
    if (std::isnan(value)) {
        // Clearing bit 63 takes the sign out of the comparison, so a plain NaN of either sign
        // passes and only other payload bits are refused.
        const auto bits = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t(1) << 63);
        if (bits != std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()))
            return unexpected(QStringLiteral("is a NaN with the bits %1, which XML can write only as nan")
                                  .arg(std::bit_cast<std::uint64_t>(value), 16, 16, QLatin1Char('0')));
        return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    }
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    // The shortest text of -0.0 is "0", which reads back as +0.0.
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0.0");
    // Zero with a sign, NaN and the infinities have returned by now. The shortest form is enough
    // for the exact bits: 0.1 gives "0.1", not seventeen digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Days since 1970-01-01 to a proleptic Gregorian year, month and day.
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    // Moves day 0 to 0000-03-01. With years that start in March the leap day comes last, so month
    // lengths need no leap-year case. Day 0 of 1970 becomes 719468: era 4, day 135080 of it, year
    // 369, day 306, month index 10, which is 1 January 1970.
    days += 719468;
    // Division rounds toward zero, so a negative count is first lowered to get the floor. An era
    // is 400 years, or 146097 days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. For the era's last day, 146096, plain
    // division would give year 400; here 145999 / 365 gives 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March span 153 days, which yields the month without a table; index 0 is
    // March.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close a March-based year, so they belong to the next calendar year.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The format's one form of a date, YYYY-MM-DDTHH:MM:SSZ in UTC: whole seconds
// of the years 1 to 9999. Any other date is refused, not rounded or clamped.
Expected<QByteArray> dateText(const Date& date)
{
    const double since2001 = date.timeIntervalSinceReferenceDate();
    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z, from 2001.
    constexpr double kFirst = -63113904000.0;
    constexpr double kLast = 252423993599.0;
    // The finite test is needed for NaN, which would pass both range comparisons.
    if (!std::isfinite(since2001) || since2001 < kFirst || since2001 > kLast)
        return unexpected(QStringLiteral("is a date of %1 seconds from 2001, outside the years 1 to 9999 an XML date can hold")
                              .arg(since2001, 0, 'g', 17));
    if (since2001 != std::floor(since2001))
        return unexpected(QStringLiteral("is a date with a fraction of a second (%1 seconds from 2001), which an XML date cannot hold")
                              .arg(since2001, 0, 'f', 6));
    const auto seconds = static_cast<std::int64_t>(since2001) + static_cast<std::int64_t>(Date::kSecondsFrom1970To2001);
    // Floors the division for times before 1970: -1 second gives day -1 and 86399 seconds in it,
    // 23:59:59, where plain division would give day 0 and a negative time.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - days * 86400;
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[32];
    // The range check above keeps the year within four digits, so the text is 20 characters.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(year), month, day, int(inDay / 3600),
                  int(inDay / 60 % 60), int(inDay % 60));
    return QByteArray(text);
}

// The first UTF-16 unit of `text` that is half of no pair, or -1.
qsizetype loneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

} // namespace

Expected<QByteArray> PropertyListXmlWriter::write(const Object& root)
{
    PropertyListXmlWriter writer;
    writer.m_out = kHeader;
    if (auto written = writer.writeObject(root, 0, QStringLiteral("the root object")); !written)
        return unexpected(written.error());
    writer.m_out += "</plist>\n";
    return writer.m_out;
}

void PropertyListXmlWriter::indent(int depth)
{
    m_out.append(depth, '\t');
}

// Both checks run before the element is begun. The tag goes out unescaped, so it must be a plain
// element name.
Expected<void> PropertyListXmlWriter::writeText(const char* tag, const QString& text, const QString& where)
{
    // Must precede toUcs4, which replaces a lone surrogate with U+FFFD, a character the next check
    // accepts.
    if (const qsizetype lone = loneSurrogate(text); lone >= 0)
        return unexpected(QStringLiteral("%1 holds the lone surrogate U+%2, half of a character, which no property list can hold")
                              .arg(where).arg(text.at(lone).unicode(), 4, 16, QLatin1Char('0')));
    const auto codePoints = text.toUcs4();
    for (const char32_t c : codePoints) {
        if (!isXmlCharacter(c))
            return unexpected(QStringLiteral("%1 holds the character U+%2, which an XML property list cannot hold")
                                  .arg(where).arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')));
    }
    m_out += '<';
    m_out += tag;
    m_out += '>';
    QString escaped = text;
    // The ampersand goes first; otherwise the one in a fresh "&lt;" would be escaped again.
    // "a<b&c" becomes "a&lt;b&amp;c".
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    // Every XML reader turns a raw CR, and CR LF, into LF.
    escaped.replace(u'\r', QStringLiteral("&#13;"));
    m_out += escaped.toUtf8();
    m_out += "</";
    m_out += tag;
    m_out += ">\n";
    return {};
}

Expected<void> PropertyListXmlWriter::writeObject(const Object& object, int depth, const QString& where)
{
    // Bounds the recursion, so a container that holds itself ends in an error instead of
    // exhausting the stack. The root is at depth 0, and a value at exactly kMaxDepth is still
    // written.
    if (depth > plistcheck::kMaxDepth)
        return unexpected(QStringLiteral("%1 nests containers deeper than %2 levels (does a container hold itself?)")
                              .arg(where).arg(plistcheck::kMaxDepth));
    indent(depth);
    if (const auto* string = dynamic_cast<const String*>(&object))
        return writeText("string", string->value(), where);
    if (const auto* number = dynamic_cast<const Number*>(&object)) {
        if (number->isBoolean())
            m_out += number->boolValue() ? "<true/>\n" : "<false/>\n";
        else if (number->isFloatingPoint()) {
            const auto text = realText(number->doubleValue());
            if (!text)
                return unexpected(QStringLiteral("%1 %2").arg(where, text.error()));
            m_out += "<real>" + text->toLatin1() + "</real>\n";
        }
        else
            m_out += "<integer>" + number->description().toLatin1() + "</integer>\n";
        return {};
    }
    if (const auto* data = dynamic_cast<const Data*>(&object)) {
        m_out += "<data>\n";
        const QByteArray base64 = data->bytes().toBase64();
        // 68 characters are 17 whole base64 groups, or 51 bytes: 100 bytes give two full lines.
        // Empty data writes no line between the tags.
        for (qsizetype i = 0; i < base64.size(); i += 68) {
            indent(depth);
            m_out += base64.mid(i, 68);
            m_out += '\n';
        }
        indent(depth);
        m_out += "</data>\n";
        return {};
    }
    if (const auto* date = dynamic_cast<const Date*>(&object)) {
        const auto text = dateText(*date);
        if (!text)
            return unexpected(QStringLiteral("%1 %2").arg(where, text.error()));
        m_out += "<date>" + *text + "</date>\n";
        return {};
    }
    if (const auto* array = dynamic_cast<const Array*>(&object)) {
        if (array->count() == 0) {
            m_out += "<array/>\n";
            return {};
        }
        m_out += "<array>\n";
        qsizetype index = 0;
        for (const auto& element : array->objects()) {
            if (auto written = writeObject(*element, depth + 1, QStringLiteral("%1, element %2").arg(where).arg(index++)); !written)
                return written;
        }
        indent(depth);
        m_out += "</array>\n";
        return {};
    }
    if (const auto* dictionary = dynamic_cast<const Dictionary*>(&object)) {
        if (dictionary->count() == 0) {
            m_out += "<dict/>\n";
            return {};
        }
        m_out += "<dict>\n";
        for (const QString& key : dictionary->keys()) {
            // Key and value share this place, so a refusal of either names the same entry.
            const QString place = QStringLiteral("%1, key \"%2\"").arg(where, key);
            indent(depth + 1);
            if (auto written = writeText("key", key, place); !written)
                return written;
            // The key comes from this dictionary's own list, so the lookup is dereferenced without
            // a null test.
            if (auto written = writeObject(*dictionary->borrowObjectForKey(key), depth + 1, place); !written)
                return written;
        }
        indent(depth);
        m_out += "</dict>\n";
        return {};
    }
    return unexpected(QStringLiteral("%1 is of class %2, which a property list cannot hold").arg(where, object.className()));
}

} // namespace kx::ns
