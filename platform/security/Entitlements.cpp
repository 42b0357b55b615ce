#include "platform/security/Entitlements.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/security/CodeSignatureBytes.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/DerParts.h"
#include "platform/security/SuperBlob.h"

#include <algorithm>

namespace kx::codesign {

namespace {

constexpr int kMaxDepth = 128;
constexpr quint8 kTagBoolean = 0x01;
constexpr quint8 kTagInteger = 0x02;
constexpr quint8 kTagUtf8String = 0x0C;
constexpr quint8 kTagSequence = 0x30;
constexpr quint8 kTagSet = 0x31;
constexpr quint8 kTagApplication16 = 0x70;
constexpr quint8 kTagContext16 = 0xB0;

QByteArray blobAround(BlobMagic magic, const QByteArray& payload)
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(magic));
    out.u32(static_cast<std::uint32_t>(8 + payload.size()));
    out.bytes(payload);
    return out.take();
}

Expected<ns::Ref<ns::Dictionary>> xmlDictionary(QByteArrayView xml)
{
    auto root = ns::PropertyListSerialization::propertyListWithData(xml);
    if (!root)
        return unexpected(QStringLiteral("Entitlements: the property list cannot be read: %1").arg(root.error()->localizedDescription()));
    auto dictionary = ns::refCast<ns::Dictionary>(*root);
    if (!dictionary)
        return unexpected(QStringLiteral("Entitlements: the property list is not a dictionary"));
    return dictionary;
}

// --- DER writing ---

QByteArray integerContent(std::int64_t value)
{
    QByteArray bytes;
    for (int i = 7; i >= 0; --i)
        bytes.append(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
    // Minimal two's complement: drop leading bytes that only repeat the sign.
    while (bytes.size() > 1) {
        const auto b0 = static_cast<quint8>(bytes[0]);
        const auto b1 = static_cast<quint8>(bytes[1]);
        if ((b0 == 0x00 && !(b1 & 0x80)) || (b0 == 0xFF && (b1 & 0x80)))
            bytes.remove(0, 1);
        else
            break;
    }
    return bytes;
}

Expected<QByteArray> encodeValue(const ns::Object* value, int depth);

Expected<QByteArray> encodeDictionary(const ns::Dictionary* dictionary, int depth)
{
    QList<QPair<QByteArray, QString>> keys;
    for (const QString& key : dictionary->keys())
        keys.append({key.toUtf8(), key});
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray content;
    for (const auto& [bytes, key] : keys) {
        auto value = encodeValue(dictionary->borrowObjectForKey(key), depth + 1);
        if (!value)
            return unexpected(QStringLiteral("%1 → %2").arg(key, value.error()));
        QByteArray pair;
        pair += security::der::element(kTagUtf8String, bytes);
        pair.append(*value);
        content += security::der::element(kTagSequence, pair);
    }
    QByteArray out;
    out += security::der::element(kTagContext16, content);
    return out;
}

Expected<QByteArray> encodeValue(const ns::Object* value, int depth)
{
    if (depth > kMaxDepth)
        return unexpected(QStringLiteral("nests deeper than %1 levels").arg(kMaxDepth));
    QByteArray out;
    if (auto* dictionary = ns::objectCast<const ns::Dictionary>(value))
        return encodeDictionary(dictionary, depth);
    if (auto* array = ns::objectCast<const ns::Array>(value)) {
        QByteArray content;
        for (const auto& element : array->objects()) {
            auto encoded = encodeValue(element.get(), depth + 1);
            if (!encoded)
                return encoded;
            content.append(*encoded);
        }
        out += security::der::element(kTagSequence, content);
        return out;
    }
    if (auto* string = ns::objectCast<const ns::String>(value)) {
        out += security::der::element(kTagUtf8String, string->value().toUtf8());
        return out;
    }
    if (auto* number = ns::objectCast<const ns::Number>(value)) {
        if (number->isBoolean()) {
            out += security::der::element(kTagBoolean, QByteArray(1, number->boolValue() ? '\xFF' : '\0'));
            return out;
        }
        if (!number->isFloatingPoint()) {
            out += security::der::element(kTagInteger, integerContent(number->longLongValue()));
            return out;
        }
        return unexpected(QStringLiteral("a real number has no DER entitlements form"));
    }
    return unexpected(QStringLiteral("a value of class %1 has no DER entitlements form").arg(value ? value->className() : QStringLiteral("nil")));
}

// --- DER reading ---

struct Element {
    quint8 tag = 0;
    QByteArrayView content;
};

class DerReader {
public:
    explicit DerReader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_at >= m_bytes.size(); }

    Expected<Element> next()
    {
        if (m_bytes.size() - m_at < 2)
            return unexpected(QStringLiteral("a DER element is cut short at offset %1").arg(m_at));
        Element e;
        e.tag = static_cast<quint8>(m_bytes[m_at]);
        quint64 length = static_cast<quint8>(m_bytes[m_at + 1]);
        qsizetype at = m_at + 2;
        if (length & 0x80) {
            const int count = static_cast<int>(length & 0x7F);
            if (count == 0 || count > 4)
                return unexpected(QStringLiteral("DER length form 0x%1 at offset %2 is not supported").arg(length, 2, 16, QLatin1Char('0')).arg(m_at + 1));
            if (m_bytes.size() - at < count)
                return unexpected(QStringLiteral("a DER length is cut short at offset %1").arg(at));
            length = 0;
            for (int i = 0; i < count; ++i)
                length = (length << 8) | static_cast<quint8>(m_bytes[at++]);
        }
        if (length > static_cast<quint64>(m_bytes.size() - at))
            return unexpected(QStringLiteral("a DER element of %1 bytes at offset %2 extends past its container").arg(length).arg(m_at));
        e.content = m_bytes.sliced(at, static_cast<qsizetype>(length));
        m_at = at + static_cast<qsizetype>(length);
        return e;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

Expected<ns::Ref<ns::Object>> decodeValue(const Element& element, int depth);

Expected<ns::Ref<ns::Object>> decodeDictionary(QByteArrayView content, int depth)
{
    auto dictionary = ns::Dictionary::makeMutable();
    DerReader reader(content);
    while (!reader.atEnd()) {
        auto pair = reader.next();
        if (!pair)
            return unexpected(pair.error());
        if (pair->tag != kTagSequence)
            return unexpected(QStringLiteral("a dictionary entry has tag 0x%1, not SEQUENCE").arg(pair->tag, 2, 16, QLatin1Char('0')));
        DerReader inner(pair->content);
        auto key = inner.next();
        if (!key)
            return unexpected(key.error());
        if (key->tag != kTagUtf8String)
            return unexpected(QStringLiteral("a dictionary key has tag 0x%1, not UTF8String").arg(key->tag, 2, 16, QLatin1Char('0')));
        auto valueElement = inner.next();
        if (!valueElement)
            return unexpected(valueElement.error());
        if (!inner.atEnd())
            return unexpected(QStringLiteral("a dictionary entry holds more than a key and a value"));
        auto value = decodeValue(*valueElement, depth + 1);
        if (!value)
            return value;
        dictionary->setObject(*value, QString::fromUtf8(key->content));
    }
    return ns::Ref<ns::Object>(dictionary);
}

Expected<ns::Ref<ns::Object>> decodeValue(const Element& element, int depth)
{
    if (depth > kMaxDepth)
        return unexpected(QStringLiteral("the DER entitlements nest deeper than %1 levels").arg(kMaxDepth));
    switch (element.tag) {
    case kTagBoolean:
        if (element.content.size() != 1)
            return unexpected(QStringLiteral("a BOOLEAN is %1 bytes long").arg(element.content.size()));
        return ns::Ref<ns::Object>(ns::Number::withBool(element.content[0] != 0));
    case kTagInteger: {
        if (element.content.isEmpty() || element.content.size() > 8)
            return unexpected(QStringLiteral("an INTEGER of %1 bytes is not supported").arg(element.content.size()));
        std::int64_t value = static_cast<std::int8_t>(element.content[0]);
        for (qsizetype i = 1; i < element.content.size(); ++i)
            value = static_cast<std::int64_t>((static_cast<std::uint64_t>(value) << 8) | static_cast<quint8>(element.content[i]));
        return ns::Ref<ns::Object>(ns::Number::withInteger(value));
    }
    case kTagUtf8String:
        return ns::Ref<ns::Object>(ns::String::make(QString::fromUtf8(element.content)));
    case kTagSequence: {
        auto array = ns::Array::makeMutable();
        DerReader reader(element.content);
        while (!reader.atEnd()) {
            auto child = reader.next();
            if (!child)
                return unexpected(child.error());
            auto value = decodeValue(*child, depth + 1);
            if (!value)
                return value;
            array->addObject(*value);
        }
        return ns::Ref<ns::Object>(array);
    }
    case kTagContext16:
        return decodeDictionary(element.content, depth);
    default:
        break;
    }
    return unexpected(QStringLiteral("DER tag 0x%1 is not an entitlements value").arg(element.tag, 2, 16, QLatin1Char('0')));
}

} // namespace

Expected<Entitlements> Entitlements::fromXml(const QByteArray& xml)
{
    // The nested code of a bundle mostly carries one set of entitlements,
    // read again with each slice's signature: the text this thread found to
    // be a dictionary last is not parsed again. Only the very same bytes
    // pass unparsed.
    thread_local QByteArray lastDictionary;
    thread_local bool known = false;
    if (!known || xml != lastDictionary) {
        auto dictionary = xmlDictionary(xml);
        if (!dictionary)
            return unexpected(dictionary.error());
        lastDictionary = xml;
        known = true;
    }
    Entitlements result;
    result.m_xml = xml;
    return result;
}

Expected<Entitlements> Entitlements::fromPlist(const ns::Dictionary* dictionary)
{
    auto xml = ns::PropertyListSerialization::dataWithPropertyList(dictionary, ns::PropertyListFormat::XML);
    if (!xml)
        return unexpected(QStringLiteral("Entitlements: %1").arg(xml.error()->localizedDescription()));
    Entitlements result;
    result.m_xml = *xml;
    return result;
}

Expected<Entitlements> Entitlements::parse(QByteArrayView input)
{
    auto blob = blobBytes(input, BlobMagic::EntitlementsXml, 8, QStringLiteral("Entitlements"));
    if (!blob)
        return unexpected(blob.error());
    return fromXml(blob->sliced(8).toByteArray());
}

QByteArray Entitlements::serialize() const
{
    return blobAround(BlobMagic::EntitlementsXml, m_xml);
}

ns::Ref<ns::Dictionary> Entitlements::plist() const
{
    auto dictionary = xmlDictionary(m_xml);
    return dictionary ? *dictionary : ns::Dictionary::make();
}

Expected<QByteArray> EntitlementsDer::encode(const ns::Dictionary* dictionary)
{
    auto body = encodeDictionary(dictionary, 0);
    if (!body)
        return unexpected(QStringLiteral("DER entitlements: %1").arg(body.error()));
    QByteArray content;
    content += security::der::element(kTagInteger, QByteArray(1, '\x01'));
    content.append(*body);
    QByteArray out;
    out += security::der::element(kTagApplication16, content);
    return out;
}

Expected<ns::Ref<ns::Dictionary>> EntitlementsDer::decode(QByteArrayView der)
{
    const auto failed = [](const QString& reason) { return unexpected(QStringLiteral("DER entitlements: ") + reason); };
    DerReader top(der);
    auto outer = top.next();
    if (!outer)
        return failed(outer.error());
    if (!top.atEnd())
        return failed(QStringLiteral("bytes follow the top-level element"));
    if (outer->tag != kTagApplication16 && outer->tag != kTagSet)
        return failed(QStringLiteral("top-level tag 0x%1 is neither [APPLICATION 16] nor SET").arg(outer->tag, 2, 16, QLatin1Char('0')));
    DerReader inner(outer->content);
    auto version = inner.next();
    if (!version)
        return failed(version.error());
    if (version->tag != kTagInteger || version->content != QByteArrayView("\x01", 1))
        return failed(QStringLiteral("the version is not INTEGER 1"));
    auto body = inner.next();
    if (!body)
        return failed(body.error());
    if (body->tag != kTagContext16 || !inner.atEnd())
        return failed(QStringLiteral("the version is not followed by exactly one dictionary"));
    auto dictionary = decodeValue(*body, 0);
    if (!dictionary)
        return failed(dictionary.error());
    return ns::refCast<ns::Dictionary>(*dictionary);
}

Expected<EntitlementsDer> EntitlementsDer::fromPlist(const ns::Dictionary* dictionary)
{
    auto der = encode(dictionary);
    if (!der)
        return unexpected(der.error());
    EntitlementsDer result;
    result.m_der = *der;
    return result;
}

Expected<EntitlementsDer> EntitlementsDer::parse(QByteArrayView input)
{
    auto blob = blobBytes(input, BlobMagic::EntitlementsDer, 8, QStringLiteral("DER entitlements"));
    if (!blob)
        return unexpected(blob.error());
    const QByteArrayView der = blob->sliced(8);
    auto checked = decode(der);
    if (!checked)
        return unexpected(checked.error());
    EntitlementsDer result;
    result.m_der = der.toByteArray();
    return result;
}

QByteArray EntitlementsDer::serialize() const
{
    return blobAround(BlobMagic::EntitlementsDer, m_der);
}

ns::Ref<ns::Dictionary> EntitlementsDer::plist() const
{
    auto dictionary = decode(m_der);
    return dictionary ? *dictionary : ns::Dictionary::make();
}

std::uint64_t executableSegmentFlags(const ns::Dictionary* entitlements)
{
    // The entitlements the system's signer maps onto exec-segment flags.
    static const struct {
        const char* key;
        std::uint64_t flag;
    } table[] = {
        {"get-task-allow", execsegflags::kAllowUnsigned},
        {"run-unsigned-code", execsegflags::kAllowUnsigned},
        {"com.apple.private.cs.debugger", execsegflags::kDebugger},
        {"dynamic-codesigning", execsegflags::kJit},
        {"com.apple.private.skip-library-validation", execsegflags::kSkipLibraryValidation},
        {"com.apple.private.amfi.can-load-cdhash", execsegflags::kCanLoadCdHash},
        {"com.apple.private.amfi.can-execute-cdhash", execsegflags::kCanExecCdHash},
    };
    std::uint64_t flags = 0;
    if (!entitlements)
        return flags;
    for (const auto& entry : table) {
        const ns::Ref<ns::Object> object = entitlements->objectForKey(QString::fromLatin1(entry.key));
        const auto* value = dynamic_cast<const ns::Number*>(object.get());
        if (value && value->isBoolean() && value->boolValue())
            flags |= entry.flag;
    }
    return flags;
}

} // namespace kx::codesign
