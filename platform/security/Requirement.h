// A code requirement: the compiled expression (blob 0xFADE0C00, kind 1) in
// prefix form, every opcode a u32, read into a tree and written back, plus its
// text form and the designated requirements a signer synthesises.
//
// Opcodes whose high byte carries the "sized" flags are refused: their operand
// layout is not one we can check. The text form follows the display's usual
// spelling; when a match value is printed bare rather than quoted (alphanumeric
// text only) is believed, not verified.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace kx::codesign {

enum class RequirementOp : std::uint32_t {
    False = 0, True = 1, Identifier = 2, AnchorApple = 3, AnchorHash = 4, InfoKeyValue = 5,
    And = 6, Or = 7, CdHash = 8, Not = 9, InfoKeyField = 10, CertField = 11, CertTrusted = 12,
    AnchorTrusted = 13, CertGeneric = 14, AnchorAppleGeneric = 15, EntitlementField = 16,
    CertPolicy = 17, NamedAnchor = 18, NamedCode = 19, Platform = 20, Notarized = 21,
    CertFieldDate = 22, Legacy = 23,
};

enum class MatchOp : std::uint32_t {
    Exists = 0, Equal = 1, Contains = 2, BeginsWith = 3, EndsWith = 4, LessThan = 5, GreaterThan = 6,
    LessEqual = 7, GreaterEqual = 8, On = 9, Before = 10, After = 11, OnOrBefore = 12, OnOrAfter = 13,
    Absent = 14,
};

// Certificate indices: 0 the leaf, 1 its issuer, …, -1 the anchor.
inline constexpr std::int32_t kLeafCertificate = 0;
inline constexpr std::int32_t kAnchorCertificate = -1;

struct RequirementExpression {
    RequirementOp op = RequirementOp::False;
    QByteArray data;                   // identifier, hash, key, field, OID body, name
    QByteArray data2;                  // info value (InfoKeyValue)
    std::int32_t certificate = 0;      // certificate index
    std::uint32_t number = 0;          // platform
    MatchOp match = MatchOp::Exists;
    QByteArray matchValue;             // match ops 1–8
    std::int64_t matchDate = 0;        // match ops 9–13
    std::vector<RequirementExpression> operands;   // And/Or: two; Not: one

    static RequirementExpression identifier(const QByteArray& id);
    static RequirementExpression anchorAppleGeneric();
    static RequirementExpression anchorHash(std::int32_t certificate, const QByteArray& sha1);
    static RequirementExpression cdhash(const QByteArray& hash);
    static RequirementExpression certField(std::int32_t certificate, const QByteArray& field, MatchOp match, const QByteArray& value = {});
    // `oid` in dotted text ("1.2.840.113635.100.6.2.6"); stored as its DER body.
    static RequirementExpression certGeneric(std::int32_t certificate, const QString& oid, MatchOp match, const QByteArray& value = {});
    static RequirementExpression both(RequirementExpression a, RequirementExpression b);
    static RequirementExpression either(RequirementExpression a, RequirementExpression b);

    QString toText() const;
    bool operator==(const RequirementExpression& other) const = default;
};

class Requirement {
public:
    RequirementExpression expression;

    static Expected<Requirement> parse(QByteArrayView blob);
    QByteArray serialize() const;
    QString toText() const { return expression.toText(); }

    // The designated requirements a signer writes, ANDs nested to the right.
    static Requirement developerId(const QByteArray& identifier, const QByteArray& teamId);
    static Requirement appleDevelopment(const QByteArray& identifier, const QByteArray& leafCommonName);
    static Requirement certificateHash(const QByteArray& identifier, std::int32_t certificate, const QByteArray& sha1);
    // Ad hoc: cdhash H"…" ORed over every directory (of every slice).
    static Requirement cdhashes(const QList<QByteArray>& hashes);

    bool operator==(const Requirement& other) const = default;
};

// Dotted text of an OID's DER body; empty when the body is malformed.
QString oidText(QByteArrayView body);
// DER body of a dotted OID; empty when the text is not an OID.
QByteArray oidBody(const QString& dotted);

} // namespace kx::codesign
