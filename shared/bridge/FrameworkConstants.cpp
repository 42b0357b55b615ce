/*
 * Keeps one process-wide table of named bundles, each mapping symbol names to strings, numbers or
 * objects. The first call to any of the functions at the end builds the table with its starting
 * entries. Look-ups and registrations then take the same mutex, so a registration on one thread
 * cannot rearrange a map that another is reading. Bundles and values sit in their own heap blocks
 * and are not removed, so a pointer stays usable after the lock is released.
 */
#include "shared/bridge/FrameworkConstants.h"

#include <QHash>

#include <mutex>

namespace Foundation {

// Does no locking itself: the functions below hold the table's mutex around each call.
class FrameworkBundle {
public:
    explicit FrameworkBundle(QString name) : m_name(std::move(name)) {}

    // Entries are never removed, so the addresses handed out stay valid.
    const void* find(const QString& symbol) const
    {
        // Strings are tried first, then numbers, then objects. What is returned is the address of
        // the stored variable, so for a string the caller reads a String* through it, and for a
        // number a double.
        const auto string = m_strings.constFind(symbol);
        if (string != m_strings.cend())
            return string->get();
        const auto number = m_numbers.constFind(symbol);
        if (number != m_numbers.cend())
            return number->get();
        const auto object = m_objects.constFind(symbol);
        if (object != m_objects.cend())
            return object->get();
        return nullptr;
    }
    const kx::ns::String* string(const QString& symbol) const
    {
        const auto found = m_strings.constFind(symbol);
        // The first * gives the shared_ptr, the second the String* inside it.
        return found == m_strings.cend() ? nullptr : **found;
    }
    kx::ns::Object* object(const QString& symbol) const
    {
        // Strings count as objects too, but live in their own map, so that one is asked first.
        if (const kx::ns::String* text = string(symbol))
            return const_cast<kx::ns::String*>(text);
        const auto found = m_objects.constFind(symbol);
        return found == m_objects.cend() ? nullptr : **found;
    }
    const double* number(const QString& symbol) const
    {
        const auto found = m_numbers.constFind(symbol);
        return found == m_numbers.cend() ? nullptr : found->get();
    }
    void add(const QString& symbol, const QString& value)
    {
        // The first registration wins. Replacing the entry would free the variable whose address
        // find may already have given out. Testing before make also means a repeat leaks no second
        // string.
        if (!m_strings.contains(symbol))
            m_strings.insert(symbol, std::make_shared<kx::ns::String*>(kx::ns::String::make(value).leak()));
    }
    void add(const QString& symbol, double value)
    {
        if (!m_numbers.contains(symbol))
            m_numbers.insert(symbol, std::make_shared<double>(value));
    }
    // A null value is ignored. The reference leaked is that of a copy, so the caller's own Ref is
    // untouched.
    void add(const QString& symbol, const kx::ns::Ref<kx::ns::Object>& value)
    {
        // Kept for the run, as a framework's exported objects are.
        if (value && !m_objects.contains(symbol) && !m_strings.contains(symbol))
            m_objects.insert(symbol, std::make_shared<kx::ns::Object*>(kx::ns::Ref<kx::ns::Object>(value).leak()));
    }

private:
    QString m_name;
    // QHash may move its entries when it grows; the shared_ptr keeps each variable at a fixed
    // address regardless.
    QHash<QString, std::shared_ptr<kx::ns::String*>> m_strings;
    QHash<QString, std::shared_ptr<double>> m_numbers;
    QHash<QString, std::shared_ptr<kx::ns::Object*>> m_objects;
};

namespace {

struct Table {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<FrameworkBundle>> frameworks;

    FrameworkBundle& framework(const QString& name)
    {
        // operator[] inserts an empty slot for a new name, filled just below. The slot reference
        // may dangle after the next insertion, but the bundle returned does not move.
        auto& slot = frameworks[name];
        if (!slot)
            slot = std::make_shared<FrameworkBundle>(name);
        return *slot;
    }

    // Runs without the mutex, since the initialisation of the static in table() already admits one
    // thread only.
    Table()
    {
        // Keys of code-signing information and keychain queries.
        FrameworkBundle& security = framework(QStringLiteral("Security"));
        const std::pair<const char*, const char*> securityStrings[] = {
            {"kSecCodeInfoCertificates", "certificates"},
            {"kSecClass", "class"},
            {"kSecClassIdentity", "idnt"},
            {"kSecClassCertificate", "cert"},
            {"kSecMatchLimit", "m_Limit"},
            {"kSecMatchLimitAll", "m_LimitAll"},
            {"kSecMatchLimitOne", "m_LimitOne"},
            {"kSecReturnRef", "r_Ref"},
            {"kSecReturnAttributes", "r_Attributes"},
            {"kSecAttrLabel", "labl"},
        };
        for (const auto& [symbol, value] : securityStrings)
            security.add(QLatin1String(symbol), QLatin1String(value));

        // Font weights, which Cocoa re-exports from AppKit.
        const std::pair<const char*, double> weights[] = {
            {"NSFontWeightUltraLight", -0.8}, {"NSFontWeightThin", -0.6}, {"NSFontWeightLight", -0.4},
            {"NSFontWeightRegular", 0.0},     {"NSFontWeightMedium", 0.23}, {"NSFontWeightSemibold", 0.3},
            {"NSFontWeightBold", 0.4},        {"NSFontWeightHeavy", 0.56},  {"NSFontWeightBlack", 0.62},
        };
        // Text styles, whose values name themselves: the font messages take
        // them by these names.
        const char* const textStyles[] = {
            "NSFontTextStyleLargeTitle", "NSFontTextStyleTitle1",      "NSFontTextStyleTitle2",
            "NSFontTextStyleTitle3",     "NSFontTextStyleHeadline",    "NSFontTextStyleSubheadline",
            "NSFontTextStyleBody",       "NSFontTextStyleCallout",     "NSFontTextStyleFootnote",
            "NSFontTextStyleCaption1",   "NSFontTextStyleCaption2",
        };
        // Each name gets its own bundle and copies, so NSFontWeightBold has a different address
        // under each, and a later registration under one does not appear in the other.
        for (const char* name : {"Cocoa", "AppKit"}) {
            FrameworkBundle& appKit = framework(QLatin1String(name));
            for (const auto& [symbol, value] : weights)
                appKit.add(QLatin1String(symbol), value);
            for (const char* style : textStyles)
                appKit.add(QLatin1String(style), QLatin1String(style));
        }
        // Registered empty, so that looking up these names gives a bundle rather than null.
        framework(QStringLiteral("Foundation"));
        framework(QStringLiteral("CoreFoundation"));
    }
};

Table& table()
{
    static Table instance;
    return instance;
}

} // namespace

const FrameworkBundle* frameworkBundleNamed(const QString& frameworkName)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Uses constFind rather than framework(), which would create a bundle for whatever name is
    // asked.
    const auto found = t.frameworks.constFind(frameworkName);
    return found == t.frameworks.cend() ? nullptr : found->get();
}

const void* dataPointerForName(const FrameworkBundle* bundle, const QString& symbolName)
{
    if (!bundle)
        return nullptr;
    std::lock_guard lock(table().mutex);
    return bundle->find(symbolName);
}

const kx::ns::String* stringConstantForName(const FrameworkBundle* bundle, const QString& symbolName)
{
    if (!bundle)
        return nullptr;
    std::lock_guard lock(table().mutex);
    return bundle->string(symbolName);
}

const double* numberConstantForName(const FrameworkBundle* bundle, const QString& symbolName)
{
    if (!bundle)
        return nullptr;
    std::lock_guard lock(table().mutex);
    // Test the pointer, not the value: NSFontWeightRegular gives a valid pointer to 0.0.
    return bundle->number(symbolName);
}

kx::ns::Object* objectConstantForName(const FrameworkBundle* bundle, const QString& symbolName)
{
    if (!bundle)
        return nullptr;
    std::lock_guard lock(table().mutex);
    return bundle->object(symbolName);
}

void registerConstant(const QString& frameworkName, const QString& symbolName, const kx::ns::Ref<kx::ns::Object>& object)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // An unknown framework name creates its bundle, even when a null object then adds no symbol.
    t.framework(frameworkName).add(symbolName, object);
}

void registerConstant(const QString& frameworkName, const QString& symbolName, const QString& stringValue)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.framework(frameworkName).add(symbolName, stringValue);
}

void registerConstant(const QString& frameworkName, const QString& symbolName, double value)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.framework(frameworkName).add(symbolName, value);
}

} // namespace Foundation
