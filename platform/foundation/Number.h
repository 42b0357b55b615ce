// NSNumber: a value that keeps the C type code it was made with ("c", "i",
// "q", "Q", "d", …), because readers convert by that code. Booleans are
// numbers of type "c" whose class is the Boolean class, so a Boolean read from
// a property list stays a Boolean and never turns into the integer 1.
#pragma once

#include "platform/foundation/Object.h"

#include <cstdint>

namespace kx::ns {

class Number : public Object {
public:
    static Ref<Number> withBool(bool value);
    static Ref<Number> withChar(std::int8_t value);            // "c"
    static Ref<Number> withShort(std::int16_t value);          // "s"
    static Ref<Number> withInt(std::int32_t value);            // "i"
    static Ref<Number> withLong(std::int64_t value);           // "q" on a 64-bit Mac
    static Ref<Number> withLongLong(std::int64_t value);       // "q"
    static Ref<Number> withInteger(std::int64_t value);        // "q"
    static Ref<Number> withUnsignedShort(std::uint16_t value); // "S"
    static Ref<Number> withUnsignedInt(std::uint32_t value);   // "I"
    static Ref<Number> withUnsignedLong(std::uint64_t value);  // "Q"
    static Ref<Number> withUnsignedLongLong(std::uint64_t value); // "Q"
    static Ref<Number> withFloat(float value);                 // "f"
    static Ref<Number> withDouble(double value);               // "d"
    // Any other code, as a reader of foreign values may meet one.
    static Ref<Number> withTypeCode(char code, std::int64_t value);

    // The type code as the one-letter C string that objCType gives.
    const char* objCType() const { return m_code; }
    char typeCode() const { return m_code[0]; }
    bool isBoolean() const { return isKindOfClass(Class::Boolean()); }
    bool isFloatingPoint() const { return m_kind == Kind::Double; }
    // Made from an unsigned value: above 2^63 - 1 it is that value, not a negative one.
    bool isUnsigned() const { return m_kind == Kind::Unsigned; }

    bool boolValue() const;
    std::int8_t charValue() const { return static_cast<std::int8_t>(longLongValue()); }
    std::int16_t shortValue() const { return static_cast<std::int16_t>(longLongValue()); }
    std::int32_t intValue() const { return static_cast<std::int32_t>(longLongValue()); }
    std::int64_t longValue() const { return longLongValue(); }
    std::int64_t longLongValue() const;
    std::int64_t integerValue() const { return longLongValue(); }
    std::uint16_t unsignedShortValue() const { return static_cast<std::uint16_t>(unsignedLongLongValue()); }
    std::uint32_t unsignedIntValue() const { return static_cast<std::uint32_t>(unsignedLongLongValue()); }
    std::uint64_t unsignedLongValue() const { return unsignedLongLongValue(); }
    std::uint64_t unsignedLongLongValue() const;
    std::uint64_t unsignedIntegerValue() const { return unsignedLongLongValue(); }
    float floatValue() const { return static_cast<float>(doubleValue()); }
    double doubleValue() const;
    QString stringValue() const { return description(); }

    // Numbers compare by value across type codes (as 1, 1.0 and true do).
    bool isEqual(const Object* other) const override;
    QString description() const override;

private:
    enum class Kind { Signed, Unsigned, Double };
    Number(const Class* cls, char code, Kind kind) : Object(cls), m_code{code, 0}, m_kind(kind) {}
    static Ref<Number> makeSigned(char code, std::int64_t value);
    static Ref<Number> makeUnsigned(char code, std::uint64_t value);

    char m_code[2];
    Kind m_kind;
    union {
        std::int64_t m_signed;
        std::uint64_t m_unsigned;
        double m_double;
    };
};

} // namespace kx::ns
