// The workspace's own reader of an Info.plist's top entries (binary and XML),
// which looks up applications by bundle identifier in folders anyone can
// write to. It may not crash, loop or read outside the bytes, whatever they
// are. And wherever the full property-list reader reads the bytes as a
// dictionary, that dictionary written out again (binary and XML, by the
// program's writer) reads back here as the full reader reads it: every
// string entry (trimmed) and Boolean entry it holds under a non-empty key.
// On a binary input itself only the string values both readers take are
// compared: the full reader takes some damaged objects this one refuses.

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/system/Workspace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool hasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

void compare(const kx::ns::Dictionary& dictionary, const QByteArray& written, bool xml)
{
    using namespace kx::ns;
    const QHash<QString, QString> entries = kx::system::workspace::infoPlistEntries(written);
    for (const QString& key : dictionary.keys()) {
        // The XML reading takes an empty <key/> as no key; nothing looks the empty key up.
        if (key.isEmpty())
            continue;
        const Object* value = dictionary.borrowObjectForKey(key);
        QString expected;
        if (value && value->isKindOfClass(Class::NSString()))
            expected = static_cast<const String*>(value)->value().trimmed();
        else if (value && value->isKindOfClass(Class::Boolean()))
            expected = static_cast<const Number*>(value)->boolValue() ? QStringLiteral("true") : QStringLiteral("false");
        else
            continue;
        // XML reads a CR as a line end, and other control characters are no
        // XML: the full reader takes them as written, this one as XML says.
        if (xml && (hasControl(key) || hasControl(expected)))
            continue;
        if (!entries.contains(key) || entries.value(key) != expected) {
            std::fprintf(stderr, "entry \"%s\": written \"%s\", read back %s\n", qPrintable(key), qPrintable(expected),
                         entries.contains(key) ? qPrintable(u'"' + entries.value(key) + u'"') : "none");
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::ns;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const auto root = PropertyListSerialization::propertyListWithData(bytes);
    if (!root || !(*root) || !(*root)->isKindOfClass(Class::NSDictionary()))
        return 0;
    const auto* dictionary = static_cast<const Dictionary*>(root->get());
    // On the input itself, each value this reader takes agrees with the full
    // reader's where both read the key (a one-byte string decoded alike).
    // UTF-16 surrogate halves are taken as they are here; the full reader
    // moves, pairs or drops them by rules of its own, so a key holding one can
    // become another key there, or the same as one next to it (and win over
    // it). Such input is left out of this comparison: no identifier holds one.
    const QHash<QString, QString> raw = kx::system::workspace::infoPlistEntries(bytes);
    const auto holdsSurrogates = [](const QString& text) {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    };
    bool surrogates = false;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        surrogates = surrogates || holdsSurrogates(it.key()) || holdsSurrogates(it.value());
    for (auto it = raw.cbegin(); it != raw.cend() && !surrogates; ++it) {
        const Object* value = dictionary->borrowObjectForKey(it.key());
        if (!value || !value->isKindOfClass(Class::NSString()))
            continue;
        const QString expected = static_cast<const String*>(value)->value().trimmed();
        if (bytes.startsWith("bplist") && expected != it.value()) {
            std::fprintf(stderr, "entry \"%s\": full reader \"%s\", workspace \"%s\"\n", qPrintable(it.key()),
                         qPrintable(expected), qPrintable(it.value()));
            std::abort();
        }
    }
    for (const PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        const auto written = PropertyListSerialization::dataWithPropertyList(dictionary, format);
        if (!written)
            continue;
        // Compared with what was written as the full reader reads it back
        // (the writer ends a string at a NUL character).
        const auto reread = PropertyListSerialization::propertyListWithData(*written);
        if (!reread || !(*reread) || !(*reread)->isKindOfClass(Class::NSDictionary()))
            std::abort();
        compare(*static_cast<const Dictionary*>(reread->get()), *written, format == PropertyListFormat::XML);
    }
    return 0;
}
