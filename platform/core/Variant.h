// A value of any kind the framework passes around untyped: tags, dictionary
// keys and values, JSON members. A value type; objects inside it (dictionaries,
// JSON items, memory blocks, objects of the program) are shared handles, so a
// copy of the variant refers to the same object.
//
// kind() gives the framework's kind codes, which converters test.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <QList>
#include <QString>

#include <memory>
#include <typeinfo>
#include <variant>

namespace kx {

class Dictionary;
class JSONItem;
class MemoryBlock;
class FileItem;
struct DictionaryData;
struct JSONItemData;
struct MemoryBlockData;

class Variant {
public:
    enum Kind {
        Nil = 0,
        Int32 = 2,
        Int64 = 3,
        Single = 4,
        Double = 5,
        Date = 7,
        String = 8,
        Object = 9,
        Boolean = 11,
        Color = 16,
        Array = 4096,
    };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(int value) : m_value(qint32(value)) {}
    Variant(qint64 value) : m_value(value) {}
    Variant(long value) : m_value(qint64(value)) {}
    // Unsigned integers report the kinds of their signed families (2 and 3)
    // but keep their full range.
    Variant(quint32 value) : m_value(value) {}
    Variant(quint64 value) : m_value(value) {}
    Variant(unsigned long value) : m_value(quint64(value)) {}
    Variant(float value) : m_value(value) {}
    Variant(double value) : m_value(value) {}
    Variant(bool value) : m_value(value) {}
    Variant(const QString& value) : m_value(value) {}
    Variant(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    Variant(const DateTime& value) : m_value(value) {}
    Variant(const kx::Color& value) : m_value(value) {}
    Variant(const QList<Variant>& values);
    Variant(const Dictionary& value);
    Variant(const JSONItem& value);
    Variant(const MemoryBlock& value);
    Variant(const FileItem& value);

    // Any object of the program, kept by shared ownership.
    template <typename T>
    static Variant fromObject(std::shared_ptr<T> object)
    {
        Variant v;
        if (object)
            v.m_value = ObjectRef{std::shared_ptr<const void>(object, object.get()), &typeid(T), {}, false};
        return v;
    }
    // An object the variant does not keep alive (a window or control): it
    // reads as the object while that lives and as nil once it is gone.
    template <typename T>
    static Variant fromGuardedObject(const std::weak_ptr<T>& object)
    {
        Variant v;
        if (!object.expired())
            v.m_value = ObjectRef{{}, &typeid(T), std::weak_ptr<const void>(object), true};
        return v;
    }
    // The object when the variant holds one of exactly that class; else null.
    // A guarded object's pointer is for the moment: its lifetime is its owner's.
    template <typename T>
    std::shared_ptr<T> toObject() const
    {
        const auto* ref = std::get_if<ObjectRef>(&m_value);
        if (!ref || *ref->type != typeid(T))
            return {};
        return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(ref->get()));
    }

    int kind() const;
    bool isNil() const;
    bool isNumeric() const;   // integers and floats (not Booleans)
    bool isUnsigned() const;
    bool isColor() const { return std::holds_alternative<kx::Color>(m_value); }
    bool isDictionary() const;
    bool isJSONItem() const;
    bool isMemoryBlock() const;
    bool isFileItem() const;
    bool isArray() const { return kind() == Array; }

    // Conversions as the framework reads values: nil is "", 0, false.
    QString toString() const;
    qint64 toInt64() const;
    quint64 toUInt64() const;
    kx::Color toColor() const;   // black when the variant holds no colour
    int toInt() const { return int(toInt64()); }
    double toDouble() const;
    bool toBool() const;
    std::optional<DateTime> toDate() const;
    QList<Variant> toArray() const;
    // None (nil) handles when the variant holds something else.
    Dictionary toDictionary() const;
    JSONItem toJSONItem() const;
    MemoryBlock toMemoryBlock() const;
    FileItem toFileItem() const;

    // Same kind family and value; text compares case-sensitively; objects by identity.
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

    // A key that identifies the value for hashing: numbers by value, text as
    // given or folded, objects by address.
    QString identity(bool foldCase) const;

private:
    struct ObjectRef {
        std::shared_ptr<const void> object;
        const std::type_info* type;
        std::weak_ptr<const void> guard;
        bool guarded = false;
        std::shared_ptr<const void> get() const { return guarded ? guard.lock() : object; }
    };
    bool isGoneObject() const;

    std::variant<std::monostate, qint32, qint64, quint32, quint64, float, double, bool, QString, DateTime, kx::Color, std::shared_ptr<QList<Variant>>,
                 std::shared_ptr<DictionaryData>, std::shared_ptr<JSONItemData>, std::shared_ptr<MemoryBlockData>,
                 std::shared_ptr<FileItem>, ObjectRef>
        m_value;
};

} // namespace kx
