#include "platform/foundation/PropertyListXmlWriter.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/String.h"

#include <QLocale>

#include <cmath>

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
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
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

Expected<void> PropertyListXmlWriter::writeText(const char* tag, const QString& text, const QString& where)
{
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
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    m_out += escaped.toUtf8();
    m_out += "</";
    m_out += tag;
    m_out += ">\n";
    return {};
}

Expected<void> PropertyListXmlWriter::writeObject(const Object& object, int depth, const QString& where)
{
    if (depth > plistcheck::kMaxDepth)
        return unexpected(QStringLiteral("%1 nests containers deeper than %2 levels (does a container hold itself?)")
                              .arg(where).arg(plistcheck::kMaxDepth));
    indent(depth);
    if (const auto* string = dynamic_cast<const String*>(&object))
        return writeText("string", string->value(), where);
    if (const auto* number = dynamic_cast<const Number*>(&object)) {
        if (number->isBoolean())
            m_out += number->boolValue() ? "<true/>\n" : "<false/>\n";
        else if (number->isFloatingPoint())
            m_out += "<real>" + realText(number->doubleValue()).toLatin1() + "</real>\n";
        else
            m_out += "<integer>" + number->description().toLatin1() + "</integer>\n";
        return {};
    }
    if (const auto* data = dynamic_cast<const Data*>(&object)) {
        m_out += "<data>\n";
        const QByteArray base64 = data->bytes().toBase64();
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
        const QDateTime utc = Date::withTimeIntervalSince1970(std::floor(date->timeIntervalSince1970()))->toDateTime();
        m_out += "<date>" + utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1() + "</date>\n";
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
            const QString place = QStringLiteral("%1, key \"%2\"").arg(where, key);
            indent(depth + 1);
            if (auto written = writeText("key", key, place); !written)
                return written;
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
