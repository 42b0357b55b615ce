#include "platform/security/CodeResourcePatterns.h"

#include <QHash>

#include <array>
#include <optional>

namespace kx::codesign::detail {

namespace {

// The texts that literal characters and groups of alternatives spell, read
// from `at` up to an unmatched "|" or ")" or the end: "a(b|c)" spells "ab"
// and "ac". Nothing for any other syntax (a quantifier, a class, an option,
// a dot), for groups nested too deep, or for too many texts.
std::optional<QStringList> spelled(QStringView pattern, qsizetype& at, int depth)
{
    constexpr qsizetype kMostTexts = 64;
    constexpr int kMostDepth = 8;
    const auto quantified = [&](qsizetype next) {
        return next < pattern.size() && QStringView(u"*+?{").contains(pattern[next]);
    };
    QStringList texts{QString()};
    while (at < pattern.size() && pattern[at] != u'|' && pattern[at] != u')') {
        const QChar c = pattern[at];
        if (c == u'(') {
            if (depth >= kMostDepth || (at + 1 < pattern.size() && (pattern[at + 1] == u'?' || pattern[at + 1] == u'*')))
                return std::nullopt;
            ++at;
            QStringList alternatives;
            for (;;) {
                auto one = spelled(pattern, at, depth + 1);
                if (!one)
                    return std::nullopt;
                alternatives += *one;
                if (at >= pattern.size())
                    return std::nullopt;
                if (pattern[at++] == u')')
                    break;
            }
            if (quantified(at) || texts.size() * alternatives.size() > kMostTexts)
                return std::nullopt;
            QStringList joined;
            for (const QString& before : std::as_const(texts))
                for (const QString& alternative : std::as_const(alternatives))
                    joined.append(before + alternative);
            texts = std::move(joined);
            continue;
        }
        QChar literal;
        qsizetype next = at + 1;
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || QStringView(u"/-_ ,:;=!@%&~<>'\"").contains(c)))
            literal = c;
        else if (c == u'\\' && at + 1 < pattern.size() && pattern[at + 1].unicode() < 0x80 && pattern[at + 1].isPunct())
            literal = pattern[at + 1], next = at + 2;
        if (literal.isNull() || quantified(next))
            return std::nullopt;
        for (QString& text : texts)
            text += literal;
        at = next;
    }
    return texts;
}

ShapeOf shapeOf(const QString& pattern)
{
    if (pattern == QLatin1String("^.*") || pattern == QLatin1String(".*"))
        return {Shape::Anything, {}};
    if (pattern == QLatin1String("^[^/]+$"))
        return {Shape::OneName, {}};
    if (!pattern.startsWith(QLatin1Char('^')))
        return {};
    qsizetype end = pattern.size();
    Shape shape = Shape::Begins;
    // A last "$" or ".*" not escaped: an even run of backslashes before it.
    const auto unescapedAt = [&](qsizetype at) {
        qsizetype slashes = 0;
        while (at - 1 - slashes >= 0 && pattern[at - 1 - slashes] == u'\\')
            ++slashes;
        return slashes % 2 == 0;
    };
    if (pattern.endsWith(QLatin1Char('$')) && unescapedAt(end - 1)) {
        shape = Shape::Is;
        end -= 1;
    } else if (pattern.endsWith(QLatin1String(".*")) && unescapedAt(end - 2)) {
        end -= 2;
    }
    const QStringView body = QStringView(pattern).first(end);
    qsizetype at = 1;
    auto texts = spelled(body, at, 0);
    // Stopped early: an alternative at the top level, or a ")" with no "(".
    if (!texts || at != body.size())
        return {};
    return {shape, *texts};
}

PlainParts plainParts(const QString& pattern)
{
    PlainParts parts;
    if (pattern.contains(QLatin1String("\\Q")) || pattern.contains(QLatin1String("(?")) || pattern.contains(QLatin1String("(*"))
        || pattern.contains(QLatin1Char('[')))
        return parts;
    int depth = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // An escape other than a punctuation character's may stand for any
        // character, or a class, or take text after it ("\x52", "\p{L}").
        if (c == u'\\' && (i + 1 == pattern.size() || pattern[i + 1].unicode() >= 0x80 || !pattern[i + 1].isPunct()))
            return parts;
        if (c == u'\\')
            ++i;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u'|' && depth <= 0)
            return parts;
    }
    const auto isQuantifier = [](QChar c) { return c == u'*' || c == u'+' || c == u'?' || c == u'{'; };
    const bool anchored = pattern.startsWith(QLatin1Char('^'));
    bool atStart = anchored;
    QString run;
    const auto endRun = [&] {
        if (atStart)
            parts.start = run;
        if (run.size() > parts.within.size())
            parts.within = run;
        run.clear();
        atStart = false;
    };
    depth = 0;
    qsizetype i = anchored ? 1 : 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        qsizetype next = i + 1;
        if (c == u'\\' && i + 1 < pattern.size())
            next = i + 2;
        if (depth > 0 || c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            if (run.size() || atStart)
                endRun();
            i = next;
            continue;
        }
        // A counted quantifier's digits are not text of the path.
        if (c == u'{') {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i);
            next = close < 0 ? pattern.size() : close + 1;
        }
        QChar literal;
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || QStringView(u"/-_ ,:;=!@%&~<>'\"").contains(c)))
            literal = c;
        else if (c == u'\\')
            literal = pattern[i + 1];
        if (literal.isNull() || (next < pattern.size() && isQuantifier(pattern[next]))) {
            endRun();
            i = next;
            continue;
        }
        run += literal;
        i = next;
    }
    endRun();
    return parts;
}

} // namespace

// Sealing or checking a bundle matches every path against the same dozen
// patterns, and compiling a pattern costs far more than matching it: each
// thread keeps the patterns it has compiled. A seal read from outside brings
// its own patterns, so the cache is bounded.
const CompiledPattern& compiled(const QString& pattern)
{
    constexpr qsizetype kMostPatterns = 256;
    thread_local QHash<QString, CompiledPattern> cache;
    auto found = cache.constFind(pattern);
    if (found != cache.cend())
        return *found;
    if (cache.size() >= kMostPatterns)
        cache.clear();
    return *cache.insert(pattern, CompiledPattern{QRegularExpression(pattern), plainParts(pattern), shapeOf(pattern)});
}

const QRegularExpression& compiledPattern(const QString& pattern) { return compiled(pattern).expression; }

// A seal matches every path against the same one or two rule lists: each
// thread keeps the compiled patterns of the last few short lists it met, so
// a rule's pattern is not looked up by its text again for every path. A
// list equal to a kept one (the same list, mostly: that compares at once)
// takes its patterns; a long one, from a seal read from outside, goes
// pattern by pattern through the bounded cache.
const std::vector<CompiledPattern>* compiledList(const QList<CodeResourceRule>& rules)
{
    constexpr qsizetype kMostKeptRules = 64;
    struct Kept {
        QList<CodeResourceRule> rules;
        std::vector<CompiledPattern> patterns;
    };
    constexpr std::size_t kKeptLists = 4;
    thread_local std::array<Kept, kKeptLists> kept;
    thread_local std::size_t nextSlot = 0;
    if (rules.isEmpty() || rules.size() > kMostKeptRules)
        return nullptr;
    // Only the patterns count (a weight that is not a number equals nothing).
    const auto samePatterns = [&](const QList<CodeResourceRule>& other) {
        if (other.size() != rules.size())
            return false;
        if (other.constData() == rules.constData())
            return true;
        for (qsizetype i = 0; i < rules.size(); ++i)
            if (other[i].pattern != rules[i].pattern)
                return false;
        return true;
    };
    for (const Kept& list : kept)
        if (samePatterns(list.rules))
            return &list.patterns;
    Kept& slot = kept[nextSlot];
    nextSlot = (nextSlot + 1) % kKeptLists;
    slot.rules = rules;
    slot.patterns.clear();
    for (const CodeResourceRule& rule : rules)
        slot.patterns.push_back(compiled(rule.pattern));
    return &slot.patterns;
}

} // namespace kx::codesign::detail
