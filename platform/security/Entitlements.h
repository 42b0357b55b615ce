// The entitlements blobs of a signature. The XML blob (0xFADE7171, slot 5)
// holds the property-list text exactly as written: slot 5's hash covers those
// bytes, so reading never re-serialises them. The DER blob (0xFADE7172, slot 7)
// holds the same dictionary in the DER form the system reads since macOS 12:
// [APPLICATION 16] { INTEGER 1, [CONTEXT 16] { SEQUENCE { UTF8String key,
// value } … sorted by key bytes } }, arrays as SEQUENCE, Booleans, INTEGERs
// and UTF8Strings; data, dates and reals have no DER form and are refused.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Dictionary.h"

#include <QByteArray>

#include <cstdint>

namespace kx::codesign {

class Entitlements {
public:
    // The blob around plist text, which must be a dictionary property list.
    static Expected<Entitlements> fromXml(const QByteArray& xml);
    // The deterministic XML form of `dictionary`.
    static Expected<Entitlements> fromPlist(const ns::Dictionary* dictionary);
    static Expected<Entitlements> parse(QByteArrayView blob);
    QByteArray serialize() const;

    const QByteArray& xml() const { return m_xml; }
    // The dictionary the text holds (checked when the blob was read or made).
    ns::Ref<ns::Dictionary> plist() const;

    bool operator==(const Entitlements& other) const { return m_xml == other.m_xml; }

private:
    QByteArray m_xml;
};

class EntitlementsDer {
public:
    static Expected<EntitlementsDer> fromPlist(const ns::Dictionary* dictionary);
    static Expected<EntitlementsDer> parse(QByteArrayView blob);
    QByteArray serialize() const;

    const QByteArray& der() const { return m_der; }
    // The dictionary the DER holds (checked when the blob was read).
    ns::Ref<ns::Dictionary> plist() const;
    // Decodes DER entitlements into a dictionary.
    static Expected<ns::Ref<ns::Dictionary>> decode(QByteArrayView der);
    static Expected<QByteArray> encode(const ns::Dictionary* dictionary);

    bool operator==(const EntitlementsDer& other) const { return m_der == other.m_der; }

private:
    QByteArray m_der;
};

// The CodeDirectory's executable-segment flags that a main executable's
// entitlements ask for (allow unsigned, debugger, JIT, …); each entitlement
// counts only when its value is the Boolean true. 0 for none.
std::uint64_t executableSegmentFlags(const ns::Dictionary* entitlements);

} // namespace kx::codesign
