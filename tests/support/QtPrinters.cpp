/*
 * Writes Qt strings and byte arrays to a standard stream as quoted text. Strings are walked by
 * UTF-16 unit, surrogate pairs are joined into one code point, and the code point's Unicode
 * category decides between plain UTF-8 and a numeric escape. Byte arrays are never decoded, so
 * invalid UTF-8 shows up byte by byte.
 */
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <ostream>

QT_BEGIN_NAMESPACE

namespace {

bool escapedInText(char32_t codePoint)
{
    if (codePoint == U' ')
        return false;
    const QChar::Category category = QChar::category(codePoint);
    switch (category) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

void printEscape(char32_t codePoint, std::ostream& out)
{
    char buffer[12];
    if (codePoint <= 0xFFFF)
        std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(codePoint));
    else
        std::snprintf(buffer, sizeof buffer, "\\U%08X", unsigned(codePoint));
    out << buffer;
}

} // namespace

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t codePoint = text.at(i).unicode();
        // A pair makes one code point; a half without its partner stays a
        // lone surrogate and is escaped below.
        if (QChar::isHighSurrogate(codePoint) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (codePoint) {
        case U'"': *out << "\\\""; continue;
        case U'\\': *out << "\\\\"; continue;
        case U'\n': *out << "\\n"; continue;
        case U'\r': *out << "\\r"; continue;
        case U'\t': *out << "\\t"; continue;
        default: break;
        }
        if (escapedInText(codePoint))
            printEscape(codePoint, *out);
        else
            *out << QString::fromUcs4(&codePoint, 1).toStdString();
    }
    *out << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"';
    for (const char c : bytes) {
        // Where char is signed, 0xC3 is negative and would widen to 0xFFFFFFC3, whose eight digits
        // do not fit the five-byte buffer below.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': *out << "\\\""; continue;
        case '\\': *out << "\\\\"; continue;
        case '\n': *out << "\\n"; continue;
        case '\r': *out << "\\r"; continue;
        case '\t': *out << "\\t"; continue;
        default: break;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            *out << c;
        } else {
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned(byte));
            *out << buffer;
        }
    }
    *out << '"';
}

QT_END_NAMESPACE
