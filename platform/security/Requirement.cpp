#include "platform/security/Requirement.h"

#include "platform/security/CodeSignatureBytes.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/SuperBlob.h"

#include <QStringList>

namespace kx::codesign {

namespace {

// Nesting allowed in an expression: real ones nest fewer than ten levels.
constexpr int kMaxExpressionDepth = 256;
constexpr std::uint32_t kExpressionForm = 1;

// What follows an opcode in the binary form, read and written alike.
enum class Operands {
    None,
    Data,                    // one data value
    CertificateHash,         // certificate index, hash
    KeyAndValue,             // info key, info value
    Expressions,             // one expression (Not) or two (And, Or)
    KeyMatch,                // key, match
    CertificateFieldMatch,   // certificate index, field, match
    Certificate,             // certificate index
    Number,                  // platform
};

Operands operandsOf(RequirementOp op)
{
    switch (op) {
    case RequirementOp::False:
    case RequirementOp::True:
    case RequirementOp::AnchorApple:
    case RequirementOp::AnchorTrusted:
    case RequirementOp::AnchorAppleGeneric:
    case RequirementOp::Notarized:
    case RequirementOp::Legacy:
        return Operands::None;
    case RequirementOp::Identifier:
    case RequirementOp::CdHash:
    case RequirementOp::NamedAnchor:
    case RequirementOp::NamedCode:
        return Operands::Data;
    case RequirementOp::AnchorHash:
        return Operands::CertificateHash;
    case RequirementOp::InfoKeyValue:
        return Operands::KeyAndValue;
    case RequirementOp::And:
    case RequirementOp::Or:
    case RequirementOp::Not:
        return Operands::Expressions;
    case RequirementOp::InfoKeyField:
    case RequirementOp::EntitlementField:
        return Operands::KeyMatch;
    case RequirementOp::CertField:
    case RequirementOp::CertGeneric:
    case RequirementOp::CertPolicy:
    case RequirementOp::CertFieldDate:
        return Operands::CertificateFieldMatch;
    case RequirementOp::CertTrusted:
        return Operands::Certificate;
    case RequirementOp::Platform:
        return Operands::Number;
    }
    return Operands::None;
}

// What follows a match operation: a value (the comparisons), a date (the
// timestamp comparisons), or nothing (exists, absent).
bool matchTakesValue(MatchOp op)
{
    return op >= MatchOp::Equal && op <= MatchOp::GreaterEqual;
}

bool matchTakesDate(MatchOp op)
{
    return op >= MatchOp::On && op <= MatchOp::OnOrAfter;
}

class ExpressionReader {
public:
    explicit ExpressionReader(QByteArrayView blob) : m_cursor(blob, QStringLiteral("Requirement")) {}

    Expected<RequirementExpression> read(std::uint64_t& at, int depth);
    const QString& error() const { return m_cursor.error(); }

private:
    QByteArray data(std::uint64_t& at, const char* field)
    {
        const std::uint32_t length = m_cursor.u32(at, field);
        const QByteArray bytes = m_cursor.bytes(at + 4, length, field).toByteArray();
        at += 4 + (std::uint64_t(length) + 3) / 4 * 4;
        return bytes;
    }
    std::uint32_t word(std::uint64_t& at, const char* field)
    {
        const std::uint32_t value = m_cursor.u32(at, field);
        at += 4;
        return value;
    }
    void match(std::uint64_t& at, RequirementExpression& e);

    ByteCursor m_cursor;
};

void ExpressionReader::match(std::uint64_t& at, RequirementExpression& e)
{
    const std::uint32_t op = word(at, "match operation");
    if (op > static_cast<std::uint32_t>(MatchOp::Absent)) {
        m_cursor.fail(QStringLiteral("Requirement: match operation %1 at offset %2 is not known").arg(op).arg(at - 4));
        return;
    }
    e.match = static_cast<MatchOp>(op);
    if (matchTakesValue(e.match)) {
        e.matchValue = data(at, "match value");
    } else if (matchTakesDate(e.match)) {
        e.matchDate = static_cast<std::int64_t>(m_cursor.u64(at, "match date"));
        at += 8;
    }
}

Expected<RequirementExpression> ExpressionReader::read(std::uint64_t& at, int depth)
{
    if (depth > kMaxExpressionDepth)
        return unexpected(QStringLiteral("Requirement: expression nests deeper than %1 levels").arg(kMaxExpressionDepth));
    const std::uint64_t start = at;
    const std::uint32_t raw = word(at, "opcode");
    if (!m_cursor.ok())
        return unexpected(m_cursor.error());
    if (raw & 0xFF000000u)
        return unexpected(QStringLiteral("Requirement: opcode 0x%1 at offset %2 carries flags we cannot read").arg(raw, 8, 16, QLatin1Char('0')).arg(start));
    if (raw > static_cast<std::uint32_t>(RequirementOp::Legacy))
        return unexpected(QStringLiteral("Requirement: opcode %1 at offset %2 is not known").arg(raw).arg(start));
    RequirementExpression e;
    e.op = static_cast<RequirementOp>(raw);
    switch (operandsOf(e.op)) {
    case Operands::None:
        break;
    case Operands::Data:
        e.data = data(at, "data");
        break;
    case Operands::CertificateHash:
        e.certificate = static_cast<std::int32_t>(word(at, "certificate index"));
        e.data = data(at, "certificate hash");
        break;
    case Operands::KeyAndValue:
        e.data = data(at, "info key");
        e.data2 = data(at, "info value");
        break;
    case Operands::Expressions: {
        const int count = e.op == RequirementOp::Not ? 1 : 2;
        for (int i = 0; i < count; ++i) {
            auto operand = read(at, depth + 1);
            if (!operand)
                return operand;
            e.operands.push_back(std::move(*operand));
        }
        break;
    }
    case Operands::KeyMatch:
        e.data = data(at, "key");
        match(at, e);
        break;
    case Operands::CertificateFieldMatch:
        e.certificate = static_cast<std::int32_t>(word(at, "certificate index"));
        e.data = data(at, "field");
        match(at, e);
        break;
    case Operands::Certificate:
        e.certificate = static_cast<std::int32_t>(word(at, "certificate index"));
        break;
    case Operands::Number:
        e.number = word(at, "platform");
        break;
    }
    if (!m_cursor.ok())
        return unexpected(m_cursor.error());
    return e;
}

void writeData(ByteWriter& out, QByteArrayView bytes)
{
    out.u32(static_cast<std::uint32_t>(bytes.size()));
    out.bytes(bytes);
    out.padTo(4);
}

void writeExpression(ByteWriter& out, const RequirementExpression& e)
{
    out.u32(static_cast<std::uint32_t>(e.op));
    switch (operandsOf(e.op)) {
    case Operands::None:
        break;
    case Operands::Data:
        writeData(out, e.data);
        break;
    case Operands::CertificateHash:
        out.u32(static_cast<std::uint32_t>(e.certificate));
        writeData(out, e.data);
        break;
    case Operands::KeyAndValue:
        writeData(out, e.data);
        writeData(out, e.data2);
        break;
    case Operands::Expressions:
        for (const RequirementExpression& operand : e.operands)
            writeExpression(out, operand);
        break;
    case Operands::KeyMatch:
    case Operands::CertificateFieldMatch:
        if (operandsOf(e.op) == Operands::CertificateFieldMatch)
            out.u32(static_cast<std::uint32_t>(e.certificate));
        writeData(out, e.data);
        out.u32(static_cast<std::uint32_t>(e.match));
        if (matchTakesValue(e.match))
            writeData(out, e.matchValue);
        else if (matchTakesDate(e.match))
            out.u64(static_cast<std::uint64_t>(e.matchDate));
        break;
    case Operands::Certificate:
        out.u32(static_cast<std::uint32_t>(e.certificate));
        break;
    case Operands::Number:
        out.u32(e.number);
        break;
    }
}

// Bare when the text is alphanumeric only; quoted (with escapes) otherwise.
QString valueText(const QByteArray& value)
{
    bool simple = !value.isEmpty();
    for (char ch : value) {
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
            simple = false;
    }
    if (simple)
        return QString::fromUtf8(value);
    QString text = QString::fromUtf8(value);
    text.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString quoted(const QByteArray& value)
{
    QString text = QString::fromUtf8(value);
    text.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A key as the compiler reads it back: bare when it is one word, else quoted.
QString keyText(const QByteArray& key)
{
    bool word = !key.isEmpty();
    for (char ch : key) {
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-'))
            word = false;
    }
    return word ? QString::fromLatin1(key) : quoted(key);
}

QString certificateText(std::int32_t index)
{
    if (index == kLeafCertificate)
        return QStringLiteral("leaf");
    if (index == kAnchorCertificate)
        return QStringLiteral("root");
    return QString::number(index);
}

QString matchText(const RequirementExpression& e)
{
    switch (e.match) {
    case MatchOp::Exists: return QStringLiteral("/* exists */");
    case MatchOp::Absent: return QStringLiteral("/* absent */");
    case MatchOp::Equal: return QStringLiteral("= ") + valueText(e.matchValue);
    case MatchOp::Contains: return QStringLiteral("~ ") + valueText(e.matchValue);
    case MatchOp::BeginsWith: return QStringLiteral("= ") + quoted(e.matchValue + '*');
    case MatchOp::EndsWith: return QStringLiteral("= ") + quoted('*' + e.matchValue);
    case MatchOp::LessThan: return QStringLiteral("< ") + valueText(e.matchValue);
    case MatchOp::GreaterThan: return QStringLiteral("> ") + valueText(e.matchValue);
    case MatchOp::LessEqual: return QStringLiteral("<= ") + valueText(e.matchValue);
    case MatchOp::GreaterEqual: return QStringLiteral(">= ") + valueText(e.matchValue);
    case MatchOp::On: return QStringLiteral("= timestamp %1").arg(e.matchDate);
    case MatchOp::Before: return QStringLiteral("< timestamp %1").arg(e.matchDate);
    case MatchOp::After: return QStringLiteral("> timestamp %1").arg(e.matchDate);
    case MatchOp::OnOrBefore: return QStringLiteral("<= timestamp %1").arg(e.matchDate);
    case MatchOp::OnOrAfter: return QStringLiteral(">= timestamp %1").arg(e.matchDate);
    }
    return {};
}

} // namespace

QString oidText(QByteArrayView body)
{
    QStringList arcs;
    std::uint64_t value = 0;
    bool first = true;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(body[i]);
        if (value > (std::uint64_t(1) << 56))
            return {};
        value = (value << 7) | (byte & 0x7F);
        if (byte & 0x80)
            continue;
        if (first) {
            const std::uint64_t top = value < 80 ? value / 40 : 2;
            arcs << QString::number(top) << QString::number(value - top * 40);
            first = false;
        } else {
            arcs << QString::number(value);
        }
        value = 0;
    }
    if (body.isEmpty() || (static_cast<std::uint8_t>(body.back()) & 0x80))
        return {};
    return arcs.join(QLatin1Char('.'));
}

QByteArray oidBody(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    QList<std::uint64_t> arcs;
    for (const QString& part : parts) {
        bool ok = false;
        arcs << part.toULongLong(&ok);
        if (!ok)
            return {};
    }
    if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40))
        return {};
    QList<std::uint64_t> values{arcs[0] * 40 + arcs[1]};
    values.append(arcs.mid(2));
    QByteArray out;
    for (std::uint64_t v : values) {
        QByteArray group(1, static_cast<char>(v & 0x7F));
        for (v >>= 7; v; v >>= 7)
            group.prepend(static_cast<char>(0x80 | (v & 0x7F)));
        out += group;
    }
    return out;
}

RequirementExpression RequirementExpression::identifier(const QByteArray& id)
{
    RequirementExpression e;
    e.op = RequirementOp::Identifier;
    e.data = id;
    return e;
}

RequirementExpression RequirementExpression::anchorAppleGeneric()
{
    RequirementExpression e;
    e.op = RequirementOp::AnchorAppleGeneric;
    return e;
}

RequirementExpression RequirementExpression::anchorHash(std::int32_t certificate, const QByteArray& sha1)
{
    RequirementExpression e;
    e.op = RequirementOp::AnchorHash;
    e.certificate = certificate;
    e.data = sha1;
    return e;
}

RequirementExpression RequirementExpression::cdhash(const QByteArray& hash)
{
    RequirementExpression e;
    e.op = RequirementOp::CdHash;
    e.data = hash;
    return e;
}

RequirementExpression RequirementExpression::certField(std::int32_t certificate, const QByteArray& field, MatchOp match, const QByteArray& value)
{
    RequirementExpression e;
    e.op = RequirementOp::CertField;
    e.certificate = certificate;
    e.data = field;
    e.match = match;
    e.matchValue = value;
    return e;
}

RequirementExpression RequirementExpression::certGeneric(std::int32_t certificate, const QString& oid, MatchOp match, const QByteArray& value)
{
    RequirementExpression e = certField(certificate, oidBody(oid), match, value);
    e.op = RequirementOp::CertGeneric;
    return e;
}

RequirementExpression RequirementExpression::both(RequirementExpression a, RequirementExpression b)
{
    RequirementExpression e;
    e.op = RequirementOp::And;
    e.operands.push_back(std::move(a));
    e.operands.push_back(std::move(b));
    return e;
}

RequirementExpression RequirementExpression::either(RequirementExpression a, RequirementExpression b)
{
    RequirementExpression e = both(std::move(a), std::move(b));
    e.op = RequirementOp::Or;
    return e;
}

QString RequirementExpression::toText() const
{
    const auto operandText = [this](std::size_t i, bool parenthesiseOr) {
        const RequirementExpression& o = operands.at(i);
        const QString text = o.toText();
        const bool needs = (o.op == RequirementOp::Or && parenthesiseOr) || (op == RequirementOp::Not && (o.op == RequirementOp::And || o.op == RequirementOp::Or));
        return needs ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };
    const QString cert = QStringLiteral("certificate ") + certificateText(certificate);
    switch (op) {
    case RequirementOp::False: return QStringLiteral("never");
    case RequirementOp::True: return QStringLiteral("always");
    case RequirementOp::Identifier: return QStringLiteral("identifier ") + quoted(data);
    case RequirementOp::AnchorApple: return QStringLiteral("anchor apple");
    case RequirementOp::AnchorHash: return cert + QStringLiteral(" = H\"") + hexText(data) + QLatin1Char('"');
    case RequirementOp::InfoKeyValue: return QStringLiteral("info[%1] = %2").arg(keyText(data), quoted(data2));
    case RequirementOp::And: return operandText(0, true) + QStringLiteral(" and ") + operandText(1, true);
    case RequirementOp::Or: return operandText(0, false) + QStringLiteral(" or ") + operandText(1, false);
    case RequirementOp::CdHash: return QStringLiteral("cdhash H\"") + hexText(data) + QLatin1Char('"');
    case RequirementOp::Not: return QStringLiteral("! ") + operandText(0, true);
    case RequirementOp::InfoKeyField: return QStringLiteral("info[%1] %2").arg(keyText(data), matchText(*this));
    case RequirementOp::CertField: return QStringLiteral("%1[%2] %3").arg(cert, QString::fromUtf8(data), matchText(*this));
    case RequirementOp::CertTrusted: return cert + QStringLiteral(" trusted");
    case RequirementOp::AnchorTrusted: return QStringLiteral("anchor trusted");
    case RequirementOp::CertGeneric: return QStringLiteral("%1[field.%2] %3").arg(cert, oidText(data), matchText(*this));
    case RequirementOp::AnchorAppleGeneric: return QStringLiteral("anchor apple generic");
    case RequirementOp::EntitlementField: return QStringLiteral("entitlement[%1] %2").arg(quoted(data), matchText(*this));
    case RequirementOp::CertPolicy: return QStringLiteral("%1[policy.%2] %3").arg(cert, oidText(data), matchText(*this));
    case RequirementOp::NamedAnchor: return QStringLiteral("anchor apple ") + QString::fromUtf8(data);
    case RequirementOp::NamedCode: return QLatin1Char('(') + QString::fromUtf8(data) + QLatin1Char(')');
    case RequirementOp::Platform: return QStringLiteral("platform = %1").arg(number);
    case RequirementOp::Notarized: return QStringLiteral("notarized");
    case RequirementOp::CertFieldDate: return QStringLiteral("%1[timestamp.%2] %3").arg(cert, oidText(data), matchText(*this));
    case RequirementOp::Legacy: return QStringLiteral("legacy");
    }
    return {};
}

Expected<Requirement> Requirement::parse(QByteArrayView input)
{
    auto blob = blobBytes(input, BlobMagic::Requirement, 12, QStringLiteral("Requirement"));
    if (!blob)
        return unexpected(blob.error());
    ByteCursor header(*blob, QStringLiteral("Requirement"));
    const std::uint32_t kind = header.u32(8, "kind");
    if (kind != kExpressionForm)
        return unexpected(QStringLiteral("Requirement: kind %1 is not the expression form").arg(kind));
    ExpressionReader reader(*blob);
    std::uint64_t at = 12;
    auto expression = reader.read(at, 0);
    if (!expression)
        return unexpected(expression.error());
    if (at != static_cast<std::uint64_t>(blob->size()))
        return unexpected(QStringLiteral("Requirement: the expression ends at offset %1, not at the length %2").arg(at).arg(blob->size()));
    Requirement result;
    result.expression = std::move(*expression);
    return result;
}

QByteArray Requirement::serialize() const
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(BlobMagic::Requirement));
    out.u32(0);
    out.u32(kExpressionForm);
    writeExpression(out, expression);
    out.patchU32(4, static_cast<std::uint32_t>(out.size()));
    return out.take();
}

Requirement Requirement::developerId(const QByteArray& identifier, const QByteArray& teamId)
{
    using E = RequirementExpression;
    Requirement r;
    r.expression = E::both(E::identifier(identifier),
        E::both(E::anchorAppleGeneric(),
            E::both(E::certGeneric(1, QStringLiteral("1.2.840.113635.100.6.2.6"), MatchOp::Exists),
                E::both(E::certGeneric(kLeafCertificate, QStringLiteral("1.2.840.113635.100.6.1.13"), MatchOp::Exists),
                    E::certField(kLeafCertificate, "subject.OU", MatchOp::Equal, teamId)))));
    return r;
}

Requirement Requirement::appleDevelopment(const QByteArray& identifier, const QByteArray& leafCommonName)
{
    using E = RequirementExpression;
    Requirement r;
    r.expression = E::both(E::identifier(identifier),
        E::both(E::anchorAppleGeneric(),
            E::both(E::certField(kLeafCertificate, "subject.CN", MatchOp::Equal, leafCommonName),
                E::certGeneric(1, QStringLiteral("1.2.840.113635.100.6.2.1"), MatchOp::Exists))));
    return r;
}

Requirement Requirement::certificateHash(const QByteArray& identifier, std::int32_t certificate, const QByteArray& sha1)
{
    using E = RequirementExpression;
    Requirement r;
    r.expression = E::both(E::identifier(identifier), E::anchorHash(certificate, sha1));
    return r;
}

Requirement Requirement::cdhashes(const QList<QByteArray>& hashes)
{
    Requirement r;
    if (hashes.isEmpty()) {
        r.expression.op = RequirementOp::False;
        return r;
    }
    // Nested to the right, so the text prints flat.
    r.expression = RequirementExpression::cdhash(hashes.last());
    for (qsizetype i = hashes.size() - 2; i >= 0; --i)
        r.expression = RequirementExpression::either(RequirementExpression::cdhash(hashes[i]), std::move(r.expression));
    return r;
}

} // namespace kx::codesign
