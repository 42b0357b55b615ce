/*
 * Holds one value of many types in a std::variant and converts it on request. The conversions look
 * at the held type and, where nothing fits, give a plain fallback such as 0 or an empty text.
 * kind() folds the held types into fewer kinds and identity() turns a value into a key text;
 * operator== builds on both. An object whose guard has expired counts as nil in kind(), isNil()
 * and identity().
 */
#include "platform/core/Variant.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/core/MemoryBlock.h"

#include <charconv>
#include <cmath>

namespace kx {

namespace {

// Merges lambdas into one visitor. A lambda for the exact type wins over a const auto& one, which
// serves as the default for the remaining types.
template <class... Ts>
struct Overload : Ts... {
    using Ts::operator()...;
};
// Lets Overload{...} work out its types from the lambdas, whose types have no names to write out.
template <class... Ts>
Overload(Ts...) -> Overload<Ts...>;

// Whole numbers below 1e15 are written without fraction or exponent: 3.0 gives "3", while 0.5 and
// 1e15 go to the shortest form. isfinite() guards the cast, as converting infinity or NaN to
// qint64 is undefined.
QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A single-precision value in its own shortest form (0.1f is "0.1", not the
// digits of the double it widens to).
QString singleText(float value)
{
    // A float holds whole numbers exactly up to 16777216, so below 1e7 the integer digits are the
    // value's own.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e7f)
        return QString::number(qint64(value));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from result.ptr.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

Variant::Variant(const QList<Variant>& values) : m_value(std::make_shared<QList<Variant>>(values)) {}
// An object without data isn't stored, here and in the next two constructors, so visitors such as
// toString() can follow the pointer without a null test.
Variant::Variant(const Dictionary& value)
{
    if (value.data())
        m_value = value.data();
}
Variant::Variant(const JSONItem& value)
{
    if (value.data())
        m_value = value.data();
}
Variant::Variant(const MemoryBlock& value)
{
    if (value.data())
        m_value = value.data();
}
Variant::Variant(const FileItem& value)
{
    if (!value.isNull())
        m_value = std::make_shared<FileItem>(value);
}

// Only a guarded reference can be gone; for one stored without a guard this is false.
bool Variant::isGoneObject() const
{
    const auto* ref = std::get_if<ObjectRef>(&m_value);
    return ref && ref->guarded && ref->guard.expired();
}

bool Variant::isNil() const
{
    return std::holds_alternative<std::monostate>(m_value) || isGoneObject();
}

// Unsigned values report the signed kind of the same width, so a caller that cares needs
// isUnsigned() as well. The gone test comes first, since the visitor would report an expired
// reference as Object.
int Variant::kind() const
{
    if (isGoneObject())
        return Nil;
    return std::visit(Overload{
                          [](std::monostate) { return int(Nil); },
                          [](qint32) { return int(Int32); },
                          [](qint64) { return int(Int64); },
                          [](quint32) { return int(Int32); },
                          [](quint64) { return int(Int64); },
                          [](float) { return int(Single); },
                          [](double) { return int(Double); },
                          [](bool) { return int(Boolean); },
                          [](const QString&) { return int(String); },
                          [](const DateTime&) { return int(Date); },
                          [](const kx::Color&) { return int(Color); },
                          [](const std::shared_ptr<QList<Variant>>&) { return int(Array); },
                          [](const auto&) { return int(Object); },
                      },
                      m_value);
}

bool Variant::isNumeric() const
{
    const int k = kind();
    return k == Int32 || k == Int64 || k == Single || k == Double;
}

bool Variant::isUnsigned() const
{
    return std::holds_alternative<quint32>(m_value) || std::holds_alternative<quint64>(m_value);
}

// kind() reports these four as Object alike, so the stored pointer type is what tells them apart.
bool Variant::isDictionary() const { return std::holds_alternative<std::shared_ptr<DictionaryData>>(m_value); }
bool Variant::isJSONItem() const { return std::holds_alternative<std::shared_ptr<JSONItemData>>(m_value); }
bool Variant::isMemoryBlock() const { return std::holds_alternative<std::shared_ptr<MemoryBlockData>>(m_value); }
bool Variant::isFileItem() const { return std::holds_alternative<std::shared_ptr<FileItem>>(m_value); }

// Arrays, dictionaries, JSON items and object references have no text form here and give an empty
// string. The bytes of a memory block are read as UTF-8.
QString Variant::toString() const
{
    return std::visit(Overload{
                          [](std::monostate) { return QString(); },
                          [](qint32 v) { return QString::number(v); },
                          [](qint64 v) { return QString::number(v); },
                          [](quint32 v) { return QString::number(v); },
                          [](quint64 v) { return QString::number(v); },
                          [](float v) { return singleText(v); },
                          [](double v) { return numberText(v); },
                          [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); },
                          [](const QString& v) { return v; },
                          [](const DateTime& v) { return v.sqlDateTime(); },
                          [](const kx::Color& v) { return v.toString(); },
                          [](const std::shared_ptr<MemoryBlockData>& v) { return QString::fromUtf8(v->bytes); },
                          [](const std::shared_ptr<FileItem>& v) { return v->nativePath(); },
                          [](const auto&) { return QString(); },
                      },
                      m_value);
}

// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. A quint64 above the qint64 range
// comes out negative, so 18446744073709551615 gives -1. Dates, colours and objects give 0.
qint64 Variant::toInt64() const
{
    return std::visit(Overload{
                          [](qint32 v) { return qint64(v); },
                          [](qint64 v) { return v; },
                          [](quint32 v) { return qint64(v); },
                          [](quint64 v) { return qint64(v); },
                          [](float v) { return qint64(v); },
                          [](double v) { return qint64(v); },
                          [](bool v) { return qint64(v ? 1 : 0); },
                          [](const QString& v) {
                              bool ok = false;
                              const qint64 n = v.trimmed().toLongLong(&ok);
                              // Text that isn't a whole number gets a second try as a double:
                              // "12.7" gives 12, "1e3" gives 1000 and "abc" gives 0.
                              return ok ? n : qint64(v.trimmed().toDouble());
                          },
                          [](const auto&) { return qint64(0); },
                      },
                      m_value);
}

// Unlike in toInt64(), a date has a number here, its total seconds. Whole numbers beyond 2^53 may
// be rounded, as a double has 53 bits of precision.
double Variant::toDouble() const
{
    return std::visit(Overload{
                          [](qint32 v) { return double(v); },
                          [](qint64 v) { return double(v); },
                          [](quint32 v) { return double(v); },
                          [](quint64 v) { return double(v); },
                          [](float v) { return double(v); },
                          [](double v) { return v; },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](const QString& v) { return v.trimmed().toDouble(); },
                          [](const DateTime& v) { return v.totalSeconds(); },
                          [](const auto&) { return 0.0; },
                      },
                      m_value);
}

// Types without a case of their own, such as dates, colours and even an empty array, count as
// true. An object reference is true while get() still yields an object.
bool Variant::toBool() const
{
    return std::visit(Overload{
                          [](qint32 v) { return v != 0; },
                          [](qint64 v) { return v != 0; },
                          [](quint32 v) { return v != 0; },
                          [](quint64 v) { return v != 0; },
                          [](float v) { return v != 0; },
                          [](double v) { return v != 0; },
                          [](bool v) { return v; },
                          [](const QString& v) {
                              const QString t = v.trimmed();
                              return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                  || (t.toDouble() != 0);
                          },
                          [](std::monostate) { return false; },
                          [](const ObjectRef& v) { return bool(v.get()); },
                          [](const auto&) { return true; },
                      },
                      m_value);
}

quint64 Variant::toUInt64() const
{
    if (const auto* v = std::get_if<quint64>(&m_value))
        return *v;
    return quint64(toInt64());
}

kx::Color Variant::toColor() const
{
    if (const auto* v = std::get_if<kx::Color>(&m_value))
        return *v;
    return {};
}

std::optional<DateTime> Variant::toDate() const
{
    if (const auto* date = std::get_if<DateTime>(&m_value))
        return *date;
    if (const auto* text = std::get_if<QString>(&m_value))
        return DateTime::fromSQLDateTime(*text);
    return std::nullopt;
}

QList<Variant> Variant::toArray() const
{
    // The caller gets a copy, so adding to the result doesn't change the stored list.
    if (const auto* list = std::get_if<std::shared_ptr<QList<Variant>>>(&m_value))
        return **list;
    return {};
}

Dictionary Variant::toDictionary() const
{
    if (const auto* d = std::get_if<std::shared_ptr<DictionaryData>>(&m_value))
        return Dictionary(*d);
    return Dictionary(nullptr);
}

JSONItem Variant::toJSONItem() const
{
    if (const auto* d = std::get_if<std::shared_ptr<JSONItemData>>(&m_value))
        return JSONItem(*d);
    return JSONItem(nullptr);
}

MemoryBlock Variant::toMemoryBlock() const
{
    if (const auto* d = std::get_if<std::shared_ptr<MemoryBlockData>>(&m_value))
        return MemoryBlock(*d);
    return MemoryBlock(nullptr);
}

FileItem Variant::toFileItem() const
{
    if (const auto* d = std::get_if<std::shared_ptr<FileItem>>(&m_value))
        return **d;
    // Only an absolute path is taken from text: "/a/b" becomes a file, while "a/b" gives a default
    // FileItem.
    if (const auto* text = std::get_if<QString>(&m_value); text && text->startsWith('/'))
        return FileItem(*text);
    return {};
}

// The prefix keeps types apart: the number 1 gives "n:1" and the text "1" gives "s:1". With
// foldCase, "Ab" and "aB" share a key. Dictionaries, arrays and other shared data are keyed by
// address, so two with equal content still differ, while files go by their path.
QString Variant::identity(bool foldCase) const
{
    // Numbers of every kind share one space so 1, 1L and 1.0 are one key.
    if (isNumeric())
        return QStringLiteral("n:") + numberText(toDouble());
    // An expired reference gets the key of nil, in step with isNil() and kind().
    if (isGoneObject())
        return QStringLiteral("0:");
    return std::visit(Overload{
                          [](std::monostate) { return QStringLiteral("0:"); },
                          [](bool v) { return QStringLiteral("b:") + (v ? '1' : '0'); },
                          [foldCase](const QString& v) { return QStringLiteral("s:") + (foldCase ? v.toCaseFolded() : v); },
                          [](const DateTime& v) { return QStringLiteral("d:") + QString::number(v.msecsSinceEpoch()); },
                          [](const kx::Color& v) { return QStringLiteral("c:") + v.toString(); },
                          [](const std::shared_ptr<FileItem>& v) { return QStringLiteral("f:") + v->nativePath(); },
                          [](const ObjectRef& v) {
                              return QStringLiteral("o:") + QString::number(quintptr(v.get().get()), 16);
                          },
                          [](const auto& v) {
                              // Numbers have already returned above, but std::visit needs a body
                              // that compiles for each held type, and a number has no get().
                              if constexpr (std::is_arithmetic_v<std::decay_t<decltype(v)>>)
                                  return QStringLiteral("n:") + numberText(double(v));
                              else
                                  return QStringLiteral("o:") + QString::number(quintptr(v.get()), 16);
                          },
                      },
                      m_value);
}

bool operator==(const Variant& a, const Variant& b)
{
    if (a.isNumeric() && b.isNumeric()) {
        if (a.isUnsigned() != b.isUnsigned() && (a.toInt64() < 0 || b.toInt64() < 0))
            return false;   // a huge unsigned value is not the negative number of its bits
        // Both forms must agree: 1 and 1.5 are equal as qint64 but not as double, while
        // 9007199254740992 and 9007199254740993 are equal as double but not as qint64.
        return a.toDouble() == b.toDouble() && a.toInt64() == b.toInt64();
    }
    if (a.kind() != b.kind())
        return false;
    // Arrays compare element by element, since identity() would use the address of the list, and
    // equal arrays can sit in different lists.
    if (a.kind() == Variant::Array)
        return a.toArray() == b.toArray();
    // Case counts here, so "A" and "a" differ. A file and a dictionary share the kind Object but
    // differ by prefix.
    return a.identity(false) == b.identity(false);
}

} // namespace kx
