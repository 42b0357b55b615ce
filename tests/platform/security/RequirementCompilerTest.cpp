// The requirement language: texts as the signatures' designated requirements
// print them compile to the same bytes; every kind of expression survives
// model → text → model; precedence, wildcards, sets and refusals.

#include "platform/security/Requirement.h"
#include "platform/security/RequirementCompiler.h"

#include <gtest/gtest.h>

namespace {

using namespace kx::codesign;
using E = RequirementExpression;

// Records a failed compile as a non-fatal error and hands back a default Requirement, so the
// caller's comparison still runs instead of reading an absent result.
Requirement compiled(const QString& text)
{
    auto result = RequirementCompiler::compile(text);
    EXPECT_TRUE(result) << text.toStdString() << ": " << (result ? "" : result.error().toStdString());
    return result ? *result : Requirement();
}

E simple(RequirementOp op)
{
    E e;
    e.op = op;
    return e;
}

// Exists and Absent take no operand, so value and date can be left out. Date matches pass an empty
// value and put the operand in date.
E withMatch(RequirementOp op, const QByteArray& data, MatchOp match, const QByteArray& value = {}, std::int64_t date = 0)
{
    E e;
    e.op = op;
    e.data = data;
    e.match = match;
    e.matchValue = value;
    e.matchDate = date;
    return e;
}

E negated(E operand)
{
    E e = simple(RequirementOp::Not);
    e.operands.push_back(std::move(operand));
    return e;
}

TEST(RequirementCompiler, DesignatedRequirementTextsCompileToTheSignersBytes)
{
    const Requirement developerId = Requirement::developerId("com.example.app", "ABCDE12345");
    const QString text = QStringLiteral(
        "identifier \"com.example.app\" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] "
        "/* exists */ and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate "
        "leaf[subject.OU] = ABCDE12345");
    EXPECT_EQ(developerId.toText(), text);
    EXPECT_EQ(compiled(text).serialize(), developerId.serialize());

    const Requirement development = Requirement::appleDevelopment("com.example.app", "Apple Development: Ann (XXXXXXXXXX)");
    EXPECT_EQ(compiled(development.toText()).serialize(), development.serialize());
    // Certificate -1 is the chain's root and is printed as "root"; compiling has to turn the word
    // back into the same number.
    const Requirement pinned = Requirement::certificateHash("tool", -1, QByteArray(20, '\x5a'));
    EXPECT_EQ(compiled(pinned.toText()), pinned);
    const Requirement adhoc = Requirement::cdhashes({QByteArray(20, '\x01'), QByteArray(20, '\x02')});
    EXPECT_EQ(compiled(adhoc.toText()), adhoc);
    // Spellings the text form does not print but the language takes.
    EXPECT_EQ(compiled("identifier = com.example.app and anchor apple generic and cert 1[field.1.2.840.113635.100.6.2.6] exists "
                       "and certificate 0[field.1.2.840.113635.100.6.1.13] and (certificate leaf[subject.OU] = \"ABCDE12345\")")
                  .serialize(),
              developerId.serialize());
}

TEST(RequirementCompiler, EveryExpressionKindSurvivesTextAndBack)
{
    // Several rows put the printer's quoting to work: an identifier with quotes and a backslash, a
    // key with a space, the value "a b", and the value "and", which would read as an operator if
    // printed bare. Others hold a negative date, or trees such as (a or b) and c that change
    // meaning without parentheses. The lambdas set fields the helpers above leave alone.
    const QList<E> expressions = {
        simple(RequirementOp::True),
        simple(RequirementOp::False),
        simple(RequirementOp::AnchorApple),
        simple(RequirementOp::AnchorTrusted),
        simple(RequirementOp::Notarized),
        simple(RequirementOp::Legacy),
        E::identifier("com.example.with \"quotes\" and \\ slash"),
        E::anchorHash(3, QByteArray(20, '\x7f')),
        E::cdhash(QByteArray::fromHex("2c9f1b48f1e2ddc02d637580ce030b4441ff6256")),
        withMatch(RequirementOp::InfoKeyField, "CFBundleVersion", MatchOp::BeginsWith, "1."),
        withMatch(RequirementOp::InfoKeyField, "Odd Key", MatchOp::EndsWith, "beta"),
        withMatch(RequirementOp::InfoKeyField, "LSMinimumSystemVersion", MatchOp::GreaterEqual, "10.13"),
        withMatch(RequirementOp::InfoKeyField, "Count", MatchOp::LessThan, "5"),
        withMatch(RequirementOp::InfoKeyField, "Count", MatchOp::GreaterThan, "a b"),
        withMatch(RequirementOp::InfoKeyField, "Count", MatchOp::LessEqual, "and"),
        withMatch(RequirementOp::EntitlementField, "com.apple.security.app-sandbox", MatchOp::Exists),
        withMatch(RequirementOp::EntitlementField, "com.apple.developer.team-identifier", MatchOp::Contains, "CDE"),
        withMatch(RequirementOp::EntitlementField, "get-task-allow", MatchOp::Absent),
        E::certField(kAnchorCertificate, "subject.O", MatchOp::Equal, "Example Org"),
        E::certGeneric(2, QStringLiteral("1.2.840.113635.100.6.2.1"), MatchOp::Absent),
        [] { E e = E::certGeneric(kLeafCertificate, QStringLiteral("1.2.3.4"), MatchOp::Exists); e.op = RequirementOp::CertPolicy; return e; }(),
        [] { E e = E::certGeneric(kLeafCertificate, QStringLiteral("1.2.840.113635.100.6.1.33"), MatchOp::OnOrAfter); e.op = RequirementOp::CertFieldDate; e.matchDate = 1700000000; return e; }(),
        withMatch(RequirementOp::InfoKeyField, "Built", MatchOp::Before, {}, -5),
        [] { E e = simple(RequirementOp::CertTrusted); e.certificate = 1; return e; }(),
        [] { E e = simple(RequirementOp::NamedAnchor); e.data = "Developer"; return e; }(),
        [] { E e = simple(RequirementOp::NamedCode); e.data = "helper"; return e; }(),
        [] { E e = simple(RequirementOp::Platform); e.number = 2; return e; }(),
        negated(E::identifier("a")),
        negated(E::both(E::identifier("a"), E::identifier("b"))),
        negated(negated(simple(RequirementOp::AnchorApple))),
        E::both(E::either(E::identifier("a"), E::identifier("b")), E::identifier("c")),
        E::either(E::identifier("a"), E::both(E::identifier("b"), negated(E::either(E::identifier("c"), E::identifier("d"))))),
        E::both(simple(RequirementOp::AnchorApple), E::identifier("x")),
    };
    // Goes from model to text and back, then compares three ways: the text shows that printing is
    // stable, the model that nothing was lost or regrouped, and the bytes that the result
    // serialises identically.
    for (const E& expression : expressions) {
        Requirement requirement;
        requirement.expression = expression;
        const QString text = requirement.toText();
        auto back = RequirementCompiler::compile(text);
        ASSERT_TRUE(back) << text.toStdString() << ": " << back.error().toStdString();
        EXPECT_EQ(back->toText(), text);
        EXPECT_EQ(*back, requirement) << text.toStdString();
        EXPECT_EQ(back->serialize(), requirement.serialize()) << text.toStdString();
    }
}

TEST(RequirementCompiler, PrecedenceAndWildcards)
{
    // "and" binds tighter than "or"; "!" tighter than both; both group to the right.
    EXPECT_EQ(compiled("identifier a or identifier b and identifier c").expression,
              E::either(E::identifier("a"), E::both(E::identifier("b"), E::identifier("c"))));
    EXPECT_EQ(compiled("! identifier a and identifier b").expression, E::both(negated(E::identifier("a")), E::identifier("b")));
    EXPECT_EQ(compiled("not (identifier a or identifier b)").expression,
              negated(E::either(E::identifier("a"), E::identifier("b"))));
    // A chain of equal operators becomes a and (b and c). Grouping to the left would mean the same
    // but give another tree and other bytes.
    EXPECT_EQ(compiled("identifier a and identifier b and identifier c").expression,
              E::both(E::identifier("a"), E::both(E::identifier("b"), E::identifier("c"))));

    // A star at the end of the value is a wildcard inside the quotes or just after them: "1.*" and
    // "1."* both give BeginsWith with "1.". One in front gives EndsWith, and one at both ends
    // gives Contains, like "~". A lone quoted star has no text beside it and stays a literal under
    // Equal. No operator means Exists, and a comment may stand before the operator.
    const struct {
        const char* text;
        MatchOp match;
        QByteArray value;
    } cases[] = {
        {"info[V] = \"1.*\"", MatchOp::BeginsWith, "1."},
        {"info[V] = \"1.\"*", MatchOp::BeginsWith, "1."},
        {"info[V] = *\"beta\"", MatchOp::EndsWith, "beta"},
        {"info[V] = *mid*", MatchOp::Contains, "mid"},
        {"info[V] ~ mid", MatchOp::Contains, "mid"},
        {"info[V] = \"*\"", MatchOp::Equal, "*"},
        {"info[V]", MatchOp::Exists, {}},
        {"info[V] /* a remark */ = exact", MatchOp::Equal, "exact"},
    };
    for (const auto& c : cases) {
        const E e = compiled(QString::fromUtf8(c.text)).expression;
        EXPECT_EQ(e.match, c.match) << c.text;
        EXPECT_EQ(e.matchValue, c.value) << c.text;
    }
    // Bare "anchor" with "=" is short for the hash of the anchor certificate. The two-byte hash
    // compiles too: the length is not held to a digest's twenty.
    EXPECT_EQ(compiled("anchor = H\"0102\"").expression, E::anchorHash(kAnchorCertificate, QByteArray::fromHex("0102")));
    EXPECT_EQ(compiled("anchor[subject.CN] = Root").expression, E::certField(kAnchorCertificate, "subject.CN", MatchOp::Equal, "Root"));
}

TEST(RequirementCompiler, RefusesBrokenTextWithWhereItBroke)
{
    // Offsets count characters from zero and point at the start of the offending token; when the
    // text ends too early they equal its length, so "identifier" reports 10. An unterminated
    // string or comment is reported where it opens. The last row nests a thousand levels, far past
    // the limit of 256, and its message carries no offset.
    const struct {
        QString text;
        const char* message;
    } cases[] = {
        {"", "expected a requirement at offset 0, found the end"},
        {"identifier", "expected an identifier at offset 10, found the end"},
        {"identifier \"open", "unterminated string at offset 11"},
        {"identifier a b", "expected \"and\", \"or\" or the end at offset 13, found \"b\""},
        {"identifier a or", "expected a requirement at offset 15, found the end"},
        {"(identifier a", "expected \")\" at offset 13, found the end"},
        {"cdhash H\"abc\"", "H\"…\" at offset 7 is not an even number of hexadecimal digits"},
        {"cdhash \"ab\"", "expected H\"…\" after \"cdhash\" at offset 7, found \"ab\""},
        {"certificate leaf[field.1.x] exists", "\"field.1.x\" at offset 17 does not name an OID"},
        {"certificate middle[subject.CN]", "expected a certificate (leaf, root, anchor or a number) at offset 12, found \"middle\""},
        {"certificate leaf[subject.CN] =", "expected a match value after \"=\" at offset 30, found the end"},
        {"info[key", "expected \"]\" after the key at offset 8, found the end"},
        {"platform = x", "expected a platform number at offset 11, found \"x\""},
        {"identifier a /* open", "unterminated comment at offset 13"},
        {"identifier a; identifier b", "unexpected character ';' at offset 12"},
        {QString(1000, '!') + "always", "the requirement nests deeper than 256 levels"},
    };
    // Only the first forty characters are shown on failure, because the last text is over a
    // thousand long.
    for (const auto& c : cases) {
        auto result = RequirementCompiler::compile(c.text);
        ASSERT_FALSE(result) << c.text.left(40).toStdString();
        // One of the messages holds a non-ASCII ellipsis, so they are decoded as UTF-8 before the
        // comparison.
        EXPECT_EQ(result.error(), QString::fromUtf8(c.message)) << c.text.left(40).toStdString();
    }
}

TEST(RequirementCompiler, SetsOfTypedRequirements)
{
    // Nothing separates the entries: "host" ends the first requirement because "=>" follows it.
    // The second one is then read up to the end of the text.
    auto set = RequirementCompiler::compileSet("designated => identifier a and anchor apple host => anchor apple generic");
    ASSERT_TRUE(set) << set.error().toStdString();
    ASSERT_EQ(set->entries().size(), 2);
    // Host is written second but listed first: its type 1 sorts before the designated
    // requirement's 3.
    EXPECT_EQ(set->entries()[0].type, 1u);   // ascending type order
    EXPECT_EQ(set->requirement(RequirementType::Host)->expression, E::anchorAppleGeneric());
    EXPECT_EQ(set->designated()->expression, E::both(E::identifier("a"), simple(RequirementOp::AnchorApple)));

    // Without a label the text is taken as the designated requirement.
    auto lone = RequirementCompiler::compileSet("identifier b");
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->designated()->expression, E::identifier("b"));

    // A repeated label is refused instead of replacing the first; the offset is that of the second
    // "host", fifteen characters in.
    auto twice = RequirementCompiler::compileSet("host => always host => never");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "\"host\" at offset 15 is given twice");
    EXPECT_FALSE(RequirementCompiler::compileSet("designated =>"));
    // No "=>" follows "identifier", so it cannot start a new entry, and without an operator it
    // cannot continue the first.
    EXPECT_FALSE(RequirementCompiler::compileSet("designated => always identifier x"));
}

} // namespace
