/*
 * Judges a parsed requirement by walking its expression tree recursively against a context the
 * caller has filled. requirementNeeds() walks the same tree beforehand without judging anything,
 * so the caller can learn which costly parts of the context to gather. Certificate, Info.plist and
 * entitlement tests first reduce the value to optional text, which matches() then compares. An
 * operation the evaluator does not know yields false.
 */
#include "platform/security/StaticCodeRequirement.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

namespace kx::codesign {

namespace {

// The certificate at a requirement's index: 0 the leaf, 1 its issuer, …, -1 the anchor.
const security::Certificate* certificateAt(const RequirementContext& context, std::int32_t index)
{
    // The result points into the context's chain, so it is valid only while that list is
    // unchanged. An empty chain must be caught first, because last() needs an element.
    if (context.chain.isEmpty())
        return nullptr;
    // Tested before the range check, which would refuse this negative index. In a chain of one
    // certificate, index 0 and the anchor are the same certificate.
    if (index == kAnchorCertificate)
        return &context.chain.last();
    if (index < 0 || index >= context.chain.size())
        return nullptr;
    return &context.chain[index];
}

bool matches(MatchOp op, const std::optional<QString>& value, const QByteArray& expected)
{
    // Exists and Absent look only at whether there is a value, so they come before the test that
    // fails every other comparison on a missing one.
    if (op == MatchOp::Exists)
        return value.has_value();
    if (op == MatchOp::Absent)
        return !value.has_value();
    if (!value)
        return false;
    const QString want = QString::fromUtf8(expected);
    switch (op) {
    case MatchOp::Equal: return *value == want;
    case MatchOp::Contains: return value->contains(want);
    case MatchOp::BeginsWith: return value->startsWith(want);
    case MatchOp::EndsWith: return value->endsWith(want);
    case MatchOp::LessThan: return *value < want;
    case MatchOp::GreaterThan: return *value > want;
    case MatchOp::LessEqual: return *value <= want;
    case MatchOp::GreaterEqual: return *value >= want;
    default: return false;   // date comparisons have no text form to compare here
    }
}

std::optional<QString> plistValueText(const ns::Dictionary* dictionary, const QByteArray& key)
{
    if (!dictionary)
        return std::nullopt;
    const ns::Ref<ns::Object> value = dictionary->objectForKey(QString::fromUtf8(key));
    if (!value)
        return std::nullopt;
    // Booleans are numbers too, so they are singled out before the general description and spelled
    // as the words a requirement compares with.
    if (const auto number = ns::refCast<ns::Number>(value); number && number->isKindOfClass(ns::Class::Boolean()))
        return number->boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    return value->description();
}

bool hasExtension(const security::Certificate& certificate, const QByteArray& oidBody)
{
    const QString dotted = oidText(oidBody);
    if (dotted.isEmpty())
        return false;
    // The 1 makes OpenSSL accept only the dotted numeric form, never a name. The object returned
    // belongs to this function and is freed once the lookup is done.
    ASN1_OBJECT* object = OBJ_txt2obj(dotted.toLatin1().constData(), 1);
    if (!object)
        return false;
    const bool present = X509_get_ext_by_OBJ(certificate.x509(), object, -1) >= 0;
    ASN1_OBJECT_free(object);
    return present;
}

} // namespace

QString requirementTypeName(std::uint32_t type)
{
    switch (type) {
    case 1: return QStringLiteral("host");
    case 2: return QStringLiteral("guest");
    case 3: return QStringLiteral("designated");
    case 4: return QStringLiteral("library");
    case 5: return QStringLiteral("plugin");
    default: return QStringLiteral("type %1").arg(type);
    }
}

std::optional<QString> certificateField(const security::Certificate& certificate, const QByteArray& field)
{
    const qsizetype dot = field.indexOf('.');
    if (dot < 0 || certificate.isNull())
        return std::nullopt;
    const QByteArray part = field.left(dot);
    const QByteArray attribute = field.mid(dot + 1);
    const X509_NAME* name = part == "subject" ? X509_get_subject_name(certificate.x509())
        : part == "issuer"                    ? X509_get_issuer_name(certificate.x509())
                                              : nullptr;
    if (!name)
        return std::nullopt;
    int nid = OBJ_txt2nid(attribute.constData());
    if (nid == NID_undef && attribute == "UID")
        nid = NID_userId;
    if (nid == NID_undef)
        return std::nullopt;
    // Starting at -1 searches from the beginning, so the first entry is used when an attribute
    // occurs more than once.
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    if (at < 0)
        return std::nullopt;
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
    unsigned char* utf8 = nullptr;
    // OpenSSL allocates the buffer, which must go back through OPENSSL_free(). On a negative
    // length there is none to release.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return std::nullopt;
    // The explicit length keeps any zero byte inside the value, so the text is not cut short there
    // before it is compared.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

namespace {

// Flags are only ever set, never cleared, so one object collects the needs of the whole tree. An
// operation that reads one of these parts in evaluateRequirement() must be listed here too, or the
// caller is not told to gather it.
void addNeeds(const RequirementExpression& e, RequirementNeeds& needs)
{
    switch (e.op) {
    case RequirementOp::AnchorApple:
    case RequirementOp::AnchorAppleGeneric:
    case RequirementOp::NamedAnchor:
    case RequirementOp::AnchorTrusted:
    case RequirementOp::CertTrusted:
    case RequirementOp::AnchorHash:
    case RequirementOp::CertField:
    case RequirementOp::CertGeneric: needs.chain = true; break;
    case RequirementOp::InfoKeyValue:
    case RequirementOp::InfoKeyField: needs.infoPlist = true; break;
    case RequirementOp::EntitlementField: needs.entitlements = true; break;
    case RequirementOp::Notarized: needs.notarized = true; break;
    default: break;
    }
    // Both sides of an And or Or are counted, though evaluation may stop after the first.
    for (const RequirementExpression& operand : e.operands)
        addNeeds(operand, needs);
}

} // namespace

RequirementNeeds requirementNeeds(const RequirementExpression& expression)
{
    RequirementNeeds needs;
    addNeeds(expression, needs);
    return needs;
}

bool evaluateRequirement(const RequirementExpression& e, const RequirementContext& context)
{
    switch (e.op) {
    case RequirementOp::False: return false;
    case RequirementOp::True: return true;
    // An empty identifier in the requirement never matches, not even a context whose identifier is
    // empty.
    case RequirementOp::Identifier: return !e.data.isEmpty() && e.data == context.identifier;
    case RequirementOp::AnchorApple:
    case RequirementOp::AnchorAppleGeneric:
    case RequirementOp::NamedAnchor: return context.chainTrusted && context.systemAnchor;
    case RequirementOp::AnchorTrusted: return context.chainTrusted;
    // Trust is known for the chain as a whole, so all that remains to check is that the index
    // names a certificate in it.
    case RequirementOp::CertTrusted: return context.chainTrusted && certificateAt(context, e.certificate);
    case RequirementOp::AnchorHash: {
        const security::Certificate* certificate = certificateAt(context, e.certificate);
        return certificate && certificate->sha1() == e.data;
    }
    case RequirementOp::And:
        // The operand count is tested before indexing, so a malformed node is false and not an
        // access out of range. The same holds for Or and Not.
        return e.operands.size() == 2 && evaluateRequirement(e.operands[0], context) && evaluateRequirement(e.operands[1], context);
    case RequirementOp::Or:
        return e.operands.size() == 2 && (evaluateRequirement(e.operands[0], context) || evaluateRequirement(e.operands[1], context));
    case RequirementOp::Not: return e.operands.size() == 1 && !evaluateRequirement(e.operands[0], context);
    case RequirementOp::CdHash:
        for (const QByteArray& hash : context.cdhashes) {
            // A full 32-byte hash and a 20-byte one are compared on their first 20 bytes. The
            // minimum of 20 stops an empty or very short value from matching as a prefix of
            // everything.
            const qsizetype length = std::min(hash.size(), e.data.size());
            if (length >= 20 && hash.left(length) == e.data.left(length))
                return true;
        }
        return false;
    case RequirementOp::InfoKeyValue: {
        const std::optional<QString> value = plistValueText(context.infoPlist.get(), e.data);
        return value && *value == QString::fromUtf8(e.data2);
    }
    case RequirementOp::InfoKeyField: return matches(e.match, plistValueText(context.infoPlist.get(), e.data), e.matchValue);
    case RequirementOp::EntitlementField: return matches(e.match, plistValueText(context.entitlements.get(), e.data), e.matchValue);
    case RequirementOp::CertField: {
        const security::Certificate* certificate = certificateAt(context, e.certificate);
        return matches(e.match, certificate ? certificateField(*certificate, e.data) : std::nullopt, e.matchValue);
    }
    case RequirementOp::CertGeneric: {
        const security::Certificate* certificate = certificateAt(context, e.certificate);
        // Only the presence of the extension is judged, never its contents, so comparisons other
        // than Exists and Absent are false.
        const bool present = certificate && hasExtension(*certificate, e.data);
        if (e.match == MatchOp::Exists)
            return present;
        if (e.match == MatchOp::Absent)
            return !present;
        return false;
    }
    // 0 in the context stands for no platform, so it does not satisfy even a requirement whose
    // number is 0.
    case RequirementOp::Platform: return context.platform != 0 && context.platform == e.number;
    case RequirementOp::Notarized: return context.notarized;
    default: return false;
    }
}

} // namespace kx::codesign
