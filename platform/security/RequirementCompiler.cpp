#include "platform/security/RequirementCompiler.h"

#include <QList>

#include <utility>

namespace kx::codesign {

namespace {

constexpr int kMaxCompileDepth = 256;

enum class TokenKind { End, Word, String, Hash, Punct, Exists, Absent };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;        // word, punctuation or string contents
    QByteArray bytes;    // hash bytes
    qsizetype offset = 0;
};

bool isWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('.') || ch == QLatin1Char('_') || ch == QLatin1Char('-');
}

Expected<QList<Token>> tokenize(const QString& text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar ch = text[i];
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        Token token;
        token.offset = i;
        if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return unexpected(QStringLiteral("unterminated comment at offset %1").arg(i));
            const QString inside = text.mid(i + 2, end - i - 2).trimmed();
            i = end + 2;
            // The text form writes these two matches as comments.
            if (inside == QLatin1String("exists"))
                token.kind = TokenKind::Exists;
            else if (inside == QLatin1String("absent"))
                token.kind = TokenKind::Absent;
            else
                continue;
            tokens.append(token);
            continue;
        }
        const bool hash = ch == QLatin1Char('H') && i + 1 < n && text[i + 1] == QLatin1Char('"');
        if (ch == QLatin1Char('"') || hash) {
            qsizetype at = hash ? i + 2 : i + 1;
            QString value;
            bool closed = false;
            while (at < n) {
                const QChar c = text[at++];
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\\') && at < n)
                    value += text[at++];
                else
                    value += c;
            }
            if (!closed)
                return unexpected(QStringLiteral("unterminated string at offset %1").arg(i));
            if (hash) {
                const QByteArray digits = value.toLatin1();
                bool valid = !digits.isEmpty() && digits.size() % 2 == 0 && value.size() == digits.size();
                for (char d : digits)
                    valid = valid && ((d >= '0' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'));
                if (!valid)
                    return unexpected(QStringLiteral("H\"…\" at offset %1 is not an even number of hexadecimal digits").arg(i));
                token.kind = TokenKind::Hash;
                token.bytes = QByteArray::fromHex(digits);
            } else {
                token.kind = TokenKind::String;
                token.text = value;
            }
            i = at;
            tokens.append(token);
            continue;
        }
        for (const char* punct : {"=>", "<=", ">=", "(", ")", "[", "]", "=", "~", "<", ">", "!", "*"}) {
            const QLatin1String p(punct);
            if (text.mid(i, p.size()) == p) {
                token.kind = TokenKind::Punct;
                token.text = p;
                break;
            }
        }
        if (token.kind == TokenKind::Punct) {
            i += token.text.size();
            tokens.append(token);
            continue;
        }
        if (!isWordChar(ch))
            return unexpected(QStringLiteral("unexpected character '%1' at offset %2").arg(ch).arg(i));
        qsizetype end = i;
        while (end < n && isWordChar(text[end]))
            ++end;
        token.kind = TokenKind::Word;
        token.text = text.mid(i, end - i);
        i = end;
        tokens.append(token);
    }
    Token end;
    end.offset = n;
    tokens.append(end);
    return tokens;
}

bool isRequirementType(const Token& token, std::uint32_t* type = nullptr)
{
    static const QList<std::pair<QLatin1String, std::uint32_t>> types = {
        {QLatin1String("host"), 1}, {QLatin1String("guest"), 2}, {QLatin1String("designated"), 3},
        {QLatin1String("library"), 4}, {QLatin1String("plugin"), 5},
    };
    if (token.kind != TokenKind::Word)
        return false;
    for (const auto& [name, value] : types) {
        if (token.text == name) {
            if (type)
                *type = value;
            return true;
        }
    }
    return false;
}

class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    const Token& peek(qsizetype ahead = 0) const
    {
        return m_tokens[std::min(m_at + ahead, m_tokens.size() - 1)];
    }
    bool atEnd() const { return peek().kind == TokenKind::End; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // expr := and ("or" expr)?
    RequirementExpression expression(int depth = 0)
    {
        if (depth > kMaxCompileDepth) {
            fail(QStringLiteral("the requirement nests deeper than %1 levels").arg(kMaxCompileDepth));
            return {};
        }
        RequirementExpression left = conjunction(depth + 1);
        if (failed() || !isWord(QLatin1String("or")))
            return left;
        next();
        RequirementExpression right = expression(depth + 1);
        return RequirementExpression::either(std::move(left), std::move(right));
    }

    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }
    void expected(const QString& what)
    {
        const Token& token = peek();
        const QString found = token.kind == TokenKind::End ? QStringLiteral("the end") : QLatin1Char('"') + token.text + QLatin1Char('"');
        fail(QStringLiteral("expected %1 at offset %2, found %3").arg(what).arg(token.offset).arg(found));
    }
    const Token& next() { const Token& token = peek(); if (m_at < m_tokens.size() - 1) ++m_at; return token; }
    bool isWord(QLatin1String word) const { return peek().kind == TokenKind::Word && peek().text == word; }
    bool isPunct(QLatin1String punct) const { return peek().kind == TokenKind::Punct && peek().text == punct; }
    bool takePunct(QLatin1String punct, const QString& what)
    {
        if (!isPunct(punct)) {
            expected(what);
            return false;
        }
        next();
        return true;
    }

private:
    RequirementExpression conjunction(int depth)
    {
        RequirementExpression left = unary(depth + 1);
        if (failed() || !isWord(QLatin1String("and")))
            return left;
        next();
        RequirementExpression right = conjunction(depth + 1);
        return RequirementExpression::both(std::move(left), std::move(right));
    }

    RequirementExpression unary(int depth)
    {
        if (depth > kMaxCompileDepth) {
            fail(QStringLiteral("the requirement nests deeper than %1 levels").arg(kMaxCompileDepth));
            return {};
        }
        if (isPunct(QLatin1String("!")) || isWord(QLatin1String("not"))) {
            next();
            RequirementExpression e;
            e.op = RequirementOp::Not;
            e.operands.push_back(unary(depth + 1));
            return e;
        }
        return primary(depth + 1);
    }

    RequirementExpression simple(RequirementOp op)
    {
        next();
        RequirementExpression e;
        e.op = op;
        return e;
    }

    RequirementExpression primary(int depth)
    {
        const Token& token = peek();
        if (token.kind == TokenKind::Punct && token.text == QLatin1String("("))
            return parenthesised(depth);
        if (token.kind != TokenKind::Word) {
            expected(QStringLiteral("a requirement"));
            return {};
        }
        const QString word = token.text;
        if (word == QLatin1String("always"))
            return simple(RequirementOp::True);
        if (word == QLatin1String("never"))
            return simple(RequirementOp::False);
        if (word == QLatin1String("notarized"))
            return simple(RequirementOp::Notarized);
        if (word == QLatin1String("legacy"))
            return simple(RequirementOp::Legacy);
        if (word == QLatin1String("identifier")) {
            next();
            if (isPunct(QLatin1String("=")))
                next();
            QByteArray value;
            if (!text(value, QStringLiteral("an identifier")))
                return {};
            return RequirementExpression::identifier(value);
        }
        if (word == QLatin1String("cdhash")) {
            next();
            if (peek().kind != TokenKind::Hash) {
                expected(QStringLiteral("H\"…\" after \"cdhash\""));
                return {};
            }
            return RequirementExpression::cdhash(next().bytes);
        }
        if (word == QLatin1String("platform")) {
            next();
            if (!takePunct(QLatin1String("="), QStringLiteral("\"=\" after \"platform\"")))
                return {};
            bool ok = false;
            const std::uint32_t number = peek().kind == TokenKind::Word ? peek().text.toUInt(&ok) : 0;
            if (!ok) {
                expected(QStringLiteral("a platform number"));
                return {};
            }
            next();
            RequirementExpression e;
            e.op = RequirementOp::Platform;
            e.number = number;
            return e;
        }
        if (word == QLatin1String("info") || word == QLatin1String("entitlement")) {
            next();
            RequirementExpression e;
            e.op = word == QLatin1String("info") ? RequirementOp::InfoKeyField : RequirementOp::EntitlementField;
            if (!takePunct(QLatin1String("["), QStringLiteral("\"[\" after \"%1\"").arg(word)) || !text(e.data, QStringLiteral("a key"))
                || !takePunct(QLatin1String("]"), QStringLiteral("\"]\" after the key")))
                return {};
            match(e);
            return e;
        }
        if (word == QLatin1String("anchor")) {
            next();
            if (isWord(QLatin1String("apple"))) {
                next();
                if (isWord(QLatin1String("generic")))
                    return simple(RequirementOp::AnchorAppleGeneric);
                if ((peek().kind == TokenKind::Word && !isKeywordAfterTerm()) || peek().kind == TokenKind::String) {
                    RequirementExpression e;
                    e.op = RequirementOp::NamedAnchor;
                    e.data = next().text.toUtf8();
                    return e;
                }
                RequirementExpression e;
                e.op = RequirementOp::AnchorApple;
                return e;
            }
            if (isWord(QLatin1String("trusted")))
                return simple(RequirementOp::AnchorTrusted);
            return certificateTest(kAnchorCertificate);
        }
        if (word == QLatin1String("certificate") || word == QLatin1String("cert")) {
            next();
            std::int32_t index = 0;
            const Token& slot = peek();
            bool ok = slot.kind == TokenKind::Word;
            if (ok && slot.text == QLatin1String("leaf"))
                index = kLeafCertificate;
            else if (ok && (slot.text == QLatin1String("root") || slot.text == QLatin1String("anchor")))
                index = kAnchorCertificate;
            else if (ok)
                index = slot.text.toInt(&ok);
            if (!ok) {
                expected(QStringLiteral("a certificate (leaf, root, anchor or a number)"));
                return {};
            }
            next();
            return certificateTest(index);
        }
        expected(QStringLiteral("a requirement"));
        return {};
    }

    // "and" and "or" end a term; so does a requirement-set type before "=>".
    bool isKeywordAfterTerm() const
    {
        return isWord(QLatin1String("and")) || isWord(QLatin1String("or"))
               || (isRequirementType(peek()) && peek(1).kind == TokenKind::Punct && peek(1).text == QLatin1String("=>"));
    }

    RequirementExpression parenthesised(int depth)
    {
        next();
        // "(name)" is named code; a lone keyword in parentheses is an expression.
        const Token& inner = peek();
        if (inner.kind == TokenKind::Word && peek(1).kind == TokenKind::Punct && peek(1).text == QLatin1String(")")
            && inner.text != QLatin1String("always") && inner.text != QLatin1String("never")
            && inner.text != QLatin1String("notarized") && inner.text != QLatin1String("legacy")) {
            RequirementExpression e;
            e.op = RequirementOp::NamedCode;
            e.data = next().text.toUtf8();
            next();
            return e;
        }
        RequirementExpression e = expression(depth + 1);
        if (!failed())
            takePunct(QLatin1String(")"), QStringLiteral("\")\""));
        return e;
    }

    RequirementExpression certificateTest(std::int32_t index)
    {
        RequirementExpression e;
        e.certificate = index;
        if (isWord(QLatin1String("trusted"))) {
            next();
            e.op = RequirementOp::CertTrusted;
            return e;
        }
        if (isPunct(QLatin1String("="))) {
            next();
            if (peek().kind != TokenKind::Hash) {
                expected(QStringLiteral("H\"…\" (a certificate's SHA-1)"));
                return {};
            }
            e.op = RequirementOp::AnchorHash;
            e.data = next().bytes;
            return e;
        }
        if (!takePunct(QLatin1String("["), QStringLiteral("\"trusted\", \"=\" or \"[\" after the certificate")))
            return {};
        QByteArray field;
        const qsizetype fieldOffset = peek().offset;
        if (!text(field, QStringLiteral("a certificate field")) || !takePunct(QLatin1String("]"), QStringLiteral("\"]\" after the field")))
            return {};
        const QString name = QString::fromUtf8(field);
        const std::pair<QLatin1String, RequirementOp> prefixed[] = {
            {QLatin1String("field."), RequirementOp::CertGeneric},
            {QLatin1String("policy."), RequirementOp::CertPolicy},
            {QLatin1String("timestamp."), RequirementOp::CertFieldDate},
        };
        e.op = RequirementOp::CertField;
        e.data = field;
        for (const auto& [prefix, op] : prefixed) {
            if (!name.startsWith(prefix))
                continue;
            e.op = op;
            e.data = oidBody(name.mid(prefix.size()));
            if (e.data.isEmpty()) {
                fail(QStringLiteral("\"%1\" at offset %2 does not name an OID").arg(name).arg(fieldOffset));
                return {};
            }
        }
        match(e);
        return e;
    }

    // A quoted text or a bare word; where a text must come, any word is one.
    bool text(QByteArray& value, const QString& what)
    {
        const Token& token = peek();
        if (token.kind != TokenKind::String && token.kind != TokenKind::Word) {
            expected(what);
            return false;
        }
        value = next().text.toUtf8();
        return true;
    }

    void match(RequirementExpression& e)
    {
        if (peek().kind == TokenKind::Exists || isWord(QLatin1String("exists"))) {
            next();
            e.match = MatchOp::Exists;
            return;
        }
        if (peek().kind == TokenKind::Absent || isWord(QLatin1String("absent"))) {
            next();
            e.match = MatchOp::Absent;
            return;
        }
        struct Operator {
            QLatin1String text;
            MatchOp value;
            MatchOp date;
        };
        static const Operator operators[] = {
            {QLatin1String("="), MatchOp::Equal, MatchOp::On},
            {QLatin1String("~"), MatchOp::Contains, MatchOp::Exists},
            {QLatin1String("<"), MatchOp::LessThan, MatchOp::Before},
            {QLatin1String(">"), MatchOp::GreaterThan, MatchOp::After},
            {QLatin1String("<="), MatchOp::LessEqual, MatchOp::OnOrBefore},
            {QLatin1String(">="), MatchOp::GreaterEqual, MatchOp::OnOrAfter},
        };
        const Operator* found = nullptr;
        for (const Operator& op : operators) {
            if (isPunct(op.text))
                found = &op;
        }
        if (!found) {
            e.match = MatchOp::Exists;   // a bare field asks whether it is there
            return;
        }
        const QString opText = next().text;
        const bool equal = found->value == MatchOp::Equal;
        if (isWord(QLatin1String("timestamp")) && peek(1).kind == TokenKind::Word && found->date != MatchOp::Exists) {
            bool ok = false;
            const qint64 seconds = peek(1).text.toLongLong(&ok);
            if (ok) {
                next();
                next();
                e.match = found->date;
                e.matchDate = seconds;
                return;
            }
        }
        bool starBefore = false;
        if (equal && isPunct(QLatin1String("*"))) {
            next();
            starBefore = true;
        }
        QByteArray value;
        if (!text(value, QStringLiteral("a match value after \"%1\"").arg(opText)))
            return;
        bool starAfter = false;
        if (equal && isPunct(QLatin1String("*"))) {
            next();
            starAfter = true;
        }
        if (equal && value.size() > 1 && value.startsWith('*')) {
            starBefore = true;
            value.remove(0, 1);
        }
        if (equal && value.size() > 1 && value.endsWith('*')) {
            starAfter = true;
            value.chop(1);
        }
        e.match = found->value;
        if (starBefore && starAfter)
            e.match = MatchOp::Contains;
        else if (starBefore)
            e.match = MatchOp::EndsWith;
        else if (starAfter)
            e.match = MatchOp::BeginsWith;
        e.matchValue = value;
    }

    QList<Token> m_tokens;
    qsizetype m_at = 0;
    QString m_error;
};

} // namespace

Expected<Requirement> RequirementCompiler::compile(const QString& text)
{
    auto tokens = tokenize(text);
    if (!tokens)
        return unexpected(tokens.error());
    Parser parser(std::move(*tokens));
    Requirement requirement;
    requirement.expression = parser.expression();
    if (!parser.failed() && !parser.atEnd())
        parser.expected(QStringLiteral("\"and\", \"or\" or the end"));
    if (parser.failed())
        return unexpected(parser.error());
    return requirement;
}

Expected<RequirementSet> RequirementCompiler::compileSet(const QString& text)
{
    auto tokens = tokenize(text);
    if (!tokens)
        return unexpected(tokens.error());
    Parser parser(std::move(*tokens));
    RequirementSet set;
    const auto isEntryStart = [&parser] {
        return isRequirementType(parser.peek()) && parser.peek(1).kind == TokenKind::Punct
               && parser.peek(1).text == QLatin1String("=>");
    };
    if (!isEntryStart()) {
        Requirement requirement;
        requirement.expression = parser.expression();
        if (!parser.failed() && !parser.atEnd())
            parser.expected(QStringLiteral("\"and\", \"or\" or the end"));
        if (parser.failed())
            return unexpected(parser.error());
        set.setRequirement(RequirementType::Designated, requirement);
        return set;
    }
    while (!parser.atEnd()) {
        std::uint32_t type = 0;
        if (!isEntryStart()) {
            parser.expected(QStringLiteral("a requirement type and \"=>\""));
            return unexpected(parser.error());
        }
        isRequirementType(parser.peek(), &type);
        const Token entry = parser.next();
        parser.next();
        if (set.requirement(static_cast<RequirementType>(type)))
            return unexpected(QStringLiteral("\"%1\" at offset %2 is given twice").arg(entry.text).arg(entry.offset));
        Requirement requirement;
        requirement.expression = parser.expression();
        if (parser.failed())
            return unexpected(parser.error());
        set.setRequirement(static_cast<RequirementType>(type), requirement);
    }
    return set;
}

} // namespace kx::codesign
