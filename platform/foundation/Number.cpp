/*
 * Boxes integers, doubles and booleans in one class. The makers set a kind that says which of the
 * signed, unsigned and double fields holds the value, and the accessors, comparison and text
 * switch on that kind. The type code and class are kept beside it and play no part in conversion
 * here. Doubles are clamped on their way to an integer, while conversions between signed and
 * unsigned keep the 64 bits.
 */
#include "platform/foundation/Number.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kx::ns {

namespace {

// Converting an out-of-range double to an integer is undefined in C++; clamp
// instead, so a stray 1e300 in a property list cannot make the reader misbehave.
template <typename I>
I clampToInteger(double value)
{
    // NaN fails both comparisons below and would reach the cast, so it is handled first.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    // The largest 64-bit signed value, 2^63 - 1, rounds up to 2^63 as a double. The test must
    // therefore be >=, since 2^63 itself does not fit.
    if (value >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    // In range now, so the cast only drops the fraction: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<I>(value);
}

} // namespace

// The kind and the field set here have to agree, because readers look only at the field the kind
// names.
Ref<Number> Number::makeSigned(char code, std::int64_t value)
{
    auto number = Ref<Number>::adopt(new Number(Class::NSNumber(), code, Kind::Signed));
    number->m_signed = value;
    return number;
}

Ref<Number> Number::makeUnsigned(char code, std::uint64_t value)
{
    auto number = Ref<Number>::adopt(new Number(Class::NSNumber(), code, Kind::Unsigned));
    number->m_unsigned = value;
    return number;
}

// Has the Boolean class but is stored as a signed 0 or 1, so isEqual finds true equal to the
// integer 1.
Ref<Number> Number::withBool(bool value)
{
    auto number = Ref<Number>::adopt(new Number(Class::Boolean(), 'c', Kind::Signed));
    number->m_signed = value ? 1 : 0;
    return number;
}

Ref<Number> Number::withChar(std::int8_t value) { return makeSigned('c', value); }
Ref<Number> Number::withShort(std::int16_t value) { return makeSigned('s', value); }
Ref<Number> Number::withInt(std::int32_t value) { return makeSigned('i', value); }
Ref<Number> Number::withLong(std::int64_t value) { return makeSigned('q', value); }
Ref<Number> Number::withLongLong(std::int64_t value) { return makeSigned('q', value); }
Ref<Number> Number::withInteger(std::int64_t value) { return makeSigned('q', value); }
Ref<Number> Number::withUnsignedShort(std::uint16_t value) { return makeUnsigned('S', value); }
Ref<Number> Number::withUnsignedInt(std::uint32_t value) { return makeUnsigned('I', value); }
Ref<Number> Number::withUnsignedLong(std::uint64_t value) { return makeUnsigned('Q', value); }
Ref<Number> Number::withUnsignedLongLong(std::uint64_t value) { return makeUnsigned('Q', value); }
// The code is only a label: the value is stored as given and not narrowed to the type the code
// names.
Ref<Number> Number::withTypeCode(char code, std::int64_t value) { return makeSigned(code, value); }

Ref<Number> Number::withFloat(float value)
{
    auto number = Ref<Number>::adopt(new Number(Class::NSNumber(), 'f', Kind::Double));
    // Widening to double is exact, so 0.1f is kept as about 0.100000001490116, not as 0.1.
    number->m_double = value;
    return number;
}

Ref<Number> Number::withDouble(double value)
{
    auto number = Ref<Number>::adopt(new Number(Class::NSNumber(), 'd', Kind::Double));
    number->m_double = value;
    return number;
}

bool Number::boolValue() const
{
    switch (m_kind) {
    case Kind::Signed: return m_signed != 0;
    case Kind::Unsigned: return m_unsigned != 0;
    case Kind::Double: return m_double != 0.0;
    }
    return false;
}

std::int64_t Number::longLongValue() const
{
    switch (m_kind) {
    case Kind::Signed: return m_signed;
    // Values above the signed maximum turn negative: 2^64 - 1 reads as -1.
    case Kind::Unsigned: return static_cast<std::int64_t>(m_unsigned);
    case Kind::Double: return clampToInteger<std::int64_t>(m_double);
    }
    return 0;
}

std::uint64_t Number::unsignedLongLongValue() const
{
    switch (m_kind) {
    case Kind::Signed: return static_cast<std::uint64_t>(m_signed);
    case Kind::Unsigned: return m_unsigned;
    case Kind::Double:
        // A negative double goes through the signed type so that it agrees with a signed integer:
        // -1.0 and -1 both give 2^64 - 1. Clamping straight to unsigned would give 0.
        return m_double < 0 ? static_cast<std::uint64_t>(clampToInteger<std::int64_t>(m_double))
                            : clampToInteger<std::uint64_t>(m_double);
    }
    return 0;
}

double Number::doubleValue() const
{
    switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned: return static_cast<double>(m_unsigned);
    case Kind::Double: return m_double;
    }
    return 0;
}

bool Number::isEqual(const Object* other) const
{
    const auto* number = dynamic_cast<const Number*>(other);
    if (!number)
        return false;
    // One double is enough to compare both as doubles, so the integer 3 equals 3.0.
    if (m_kind == Kind::Double || number->m_kind == Kind::Double)
        return doubleValue() == number->doubleValue();
    // 128 bits hold both 64-bit ranges, so a signed -1 stays different from the unsigned 2^64 - 1,
    // whose bits are the same.
    const auto wide = [](const Number& n) -> __int128 {
        return n.m_kind == Kind::Unsigned ? static_cast<__int128>(n.m_unsigned) : static_cast<__int128>(n.m_signed);
    };
    return wide(*this) == wide(*number);
}

QString Number::description() const
{
    switch (m_kind) {
    case Kind::Signed: return QString::number(m_signed);
    case Kind::Unsigned: return QString::number(m_unsigned);
    // Uses the fewest digits that read back as the same double, so 0.1 prints as "0.1".
    case Kind::Double: return QString::number(m_double, 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

} // namespace kx::ns
