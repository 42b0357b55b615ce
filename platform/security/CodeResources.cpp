#include "platform/security/CodeResources.h"

#include "platform/core/AtOnce.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace kx::codesign {

namespace {

using ns::Ref;

QString resourcesFailure(const QString& reason) { return QStringLiteral("CodeResources: ") + reason; }

// What every path a pattern matches plainly holds, read from the pattern's
// text: "^Resources/.*\.lproj/" matches only paths that begin with
// "Resources/" and hold ".lproj/", "^(.*/)?\.DS_Store$" only paths that hold
// ".DS_Store". A seal's rules are mostly of these forms, and a path without
// what they need is passed over without running the expression, which
// costs far more. Only literal characters outside groups count, and not one
// a quantifier makes optional or repeats; a pattern with an alternative at
// the top level, a character class, an escape of a letter or digit, quoting
// or options needs nothing.
struct PlainParts {
    QString start;    // what a path begins with
    QString within;   // the longest run of text a path holds
};

// The shapes of pattern a seal's rules mostly have, which decide a path
// without the expression: "^.*" takes every path, "^Resources/" every path
// that begins so, "^(MacOS|Library/(Spotlight|LoginItems))/" every path
// that begins with one of the texts its groups spell out, "^Info\\.plist$"
// one path (and that path with a newline after it, as "$" also matches
// before a last newline), "^[^/]+$" a name with no folder. Anything else is
// left to the expression.
enum class Shape { Expression, Anything, Begins, Is, OneName };

struct ShapeOf {
    Shape shape = Shape::Expression;
    QStringList texts;   // for Begins and Is: any one of them
};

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

struct CompiledPattern {
    QRegularExpression expression;
    PlainParts plain;
    ShapeOf shape;

    // `wellFormed`: the path is valid UTF-16, without which the expression
    // takes nothing, so neither may a shape.
    bool matches(const QString& path, bool wellFormed) const
    {
        switch (wellFormed ? shape.shape : Shape::Expression) {
        case Shape::Anything: return true;
        case Shape::Begins:
            return std::any_of(shape.texts.cbegin(), shape.texts.cend(), [&](const QString& text) { return path.startsWith(text); });
        case Shape::Is:
            return std::any_of(shape.texts.cbegin(), shape.texts.cend(), [&](const QString& text) {
                return path.size() >= text.size() && path.size() <= text.size() + 1 && path.startsWith(text)
                       && (path.size() == text.size() || path.back() == u'\n');
            });
        case Shape::OneName: return !path.isEmpty() && !path.contains(QLatin1Char('/'));
        case Shape::Expression: break;
        }
        return path.startsWith(plain.start) && path.contains(plain.within) && expression.match(path).hasMatch();
    }
};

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

Ref<ns::Dictionary> sortedDictionary(QList<std::pair<QString, Ref<ns::Object>>> entries)
{
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return ns::Dictionary::make(entries);
}

Ref<ns::Object> ruleObject(const CodeResourceRule& rule)
{
    if (rule.isPlain())
        return ns::Number::withBool(true);
    QList<std::pair<QString, Ref<ns::Object>>> entries;
    if (rule.nested)
        entries.append({QStringLiteral("nested"), ns::Number::withBool(true)});
    if (rule.omit)
        entries.append({QStringLiteral("omit"), ns::Number::withBool(true)});
    if (rule.optional)
        entries.append({QStringLiteral("optional"), ns::Number::withBool(true)});
    if (rule.weight)
        entries.append({QStringLiteral("weight"), ns::Number::withDouble(*rule.weight)});
    return sortedDictionary(entries);
}

Ref<ns::Object> rulesObject(const QList<CodeResourceRule>& rules)
{
    QList<std::pair<QString, Ref<ns::Object>>> entries;
    for (const CodeResourceRule& rule : rules)
        entries.append({rule.pattern, ruleObject(rule)});
    return sortedDictionary(entries);
}

Ref<ns::Object> entryObject(const CodeResourceEntry& entry, bool version1)
{
    if (version1 && entry.hash && !entry.optional)
        return ns::Data::make(*entry.hash);
    QList<std::pair<QString, Ref<ns::Object>>> entries;
    if (entry.cdhash)
        entries.append({QStringLiteral("cdhash"), ns::Data::make(*entry.cdhash)});
    if (entry.hash)
        entries.append({QStringLiteral("hash"), ns::Data::make(*entry.hash)});
    if (entry.hash2 && !version1)
        entries.append({QStringLiteral("hash2"), ns::Data::make(*entry.hash2)});
    if (entry.optional)
        entries.append({QStringLiteral("optional"), ns::Number::withBool(true)});
    if (entry.requirement)
        entries.append({QStringLiteral("requirement"), ns::String::make(*entry.requirement)});
    if (entry.symlink)
        entries.append({QStringLiteral("symlink"), ns::String::make(*entry.symlink)});
    return sortedDictionary(entries);
}

Ref<ns::Object> filesObject(const QMap<QString, CodeResourceEntry>& files, bool version1)
{
    QList<std::pair<QString, Ref<ns::Object>>> entries;
    for (auto it = files.begin(); it != files.end(); ++it)
        entries.append({it.key(), entryObject(it.value(), version1)});
    return sortedDictionary(entries);
}

bool isBoolean(const ns::Object* object)
{
    auto* number = ns::objectCast<const ns::Number>(object);
    return number && number->isBoolean();
}

Expected<QList<CodeResourceRule>> readRules(const ns::Dictionary* dictionary, const QString& section)
{
    QList<CodeResourceRule> rules;
    for (const QString& pattern : dictionary->keys()) {
        const ns::Object* value = dictionary->borrowObjectForKey(pattern);
        const QString where = QStringLiteral("%1 rule \"%2\"").arg(section, pattern);
        CodeResourceRule rule;
        rule.pattern = pattern;
        if (isBoolean(value)) {
            // `false` is not a rule the writer makes; read it as "omit".
            rule.omit = !ns::objectCast<const ns::Number>(value)->boolValue();
        } else if (auto* dict = ns::objectCast<const ns::Dictionary>(value)) {
            for (const QString& key : dict->keys()) {
                const ns::Object* field = dict->borrowObjectForKey(key);
                if (key == QLatin1String("weight")) {
                    auto* number = ns::objectCast<const ns::Number>(field);
                    if (!number || number->isBoolean())
                        return unexpected(resourcesFailure(where + QStringLiteral(": weight is not a number")));
                    rule.weight = number->doubleValue();
                } else if (key == QLatin1String("omit") || key == QLatin1String("optional") || key == QLatin1String("nested")) {
                    if (!isBoolean(field))
                        return unexpected(resourcesFailure(where + QStringLiteral(": %1 is not a Boolean").arg(key)));
                    const bool on = ns::objectCast<const ns::Number>(field)->boolValue();
                    (key == QLatin1String("omit") ? rule.omit : key == QLatin1String("optional") ? rule.optional : rule.nested) = on;
                }
            }
        } else {
            return unexpected(resourcesFailure(where + QStringLiteral(" is neither true nor a dictionary")));
        }
        if (!compiledPattern(pattern).isValid())
            return unexpected(resourcesFailure(where + QStringLiteral(" is not a valid regular expression")));
        rules.append(rule);
    }
    return rules;
}

Expected<CodeResourceEntry> readEntry(const ns::Object* value, const QString& where)
{
    CodeResourceEntry entry;
    if (auto* data = ns::objectCast<const ns::Data>(value)) {
        entry.hash = data->bytes();
        return entry;
    }
    auto* dict = ns::objectCast<const ns::Dictionary>(value);
    if (!dict)
        return unexpected(resourcesFailure(where + QStringLiteral(" is neither data nor a dictionary")));
    for (const QString& key : dict->keys()) {
        const ns::Object* field = dict->borrowObjectForKey(key);
        if (key == QLatin1String("hash") || key == QLatin1String("hash2") || key == QLatin1String("cdhash")) {
            auto* data = ns::objectCast<const ns::Data>(field);
            if (!data)
                return unexpected(resourcesFailure(where + QStringLiteral(": %1 is not data").arg(key)));
            (key == QLatin1String("hash") ? entry.hash : key == QLatin1String("hash2") ? entry.hash2 : entry.cdhash) = data->bytes();
        } else if (key == QLatin1String("symlink") || key == QLatin1String("requirement")) {
            auto* string = ns::objectCast<const ns::String>(field);
            if (!string)
                return unexpected(resourcesFailure(where + QStringLiteral(": %1 is not a string").arg(key)));
            (key == QLatin1String("symlink") ? entry.symlink : entry.requirement) = string->value();
        } else if (key == QLatin1String("optional")) {
            if (!isBoolean(field))
                return unexpected(resourcesFailure(where + QStringLiteral(": optional is not a Boolean")));
            entry.optional = ns::objectCast<const ns::Number>(field)->boolValue();
        }
    }
    if (!entry.hash && !entry.hash2 && !entry.symlink && !entry.cdhash)
        return unexpected(resourcesFailure(where + QStringLiteral(" has no hash, symlink or cdhash")));
    return entry;
}

Expected<QMap<QString, CodeResourceEntry>> readFiles(const ns::Dictionary* dictionary, const QString& section)
{
    QMap<QString, CodeResourceEntry> files;
    for (const QString& path : dictionary->keys()) {
        auto entry = readEntry(dictionary->borrowObjectForKey(path), QStringLiteral("%1 entry \"%2\"").arg(section, path));
        if (!entry)
            return unexpected(entry.error());
        files.insert(path, *entry);
    }
    return files;
}

CodeResourceRule rule(const QString& pattern, std::optional<double> weight = std::nullopt, bool omit = false, bool optional = false, bool nested = false)
{
    CodeResourceRule r;
    r.pattern = pattern;
    r.weight = weight;
    r.omit = omit;
    r.optional = optional;
    r.nested = nested;
    return r;
}

// Without Resources/, the lproj and Base rules apply from the top.
QString resourcesPattern(const QString& pattern, bool withResources)
{
    if (withResources)
        return pattern;
    QString p = pattern;
    if (p == QLatin1String("^Resources/"))
        return QStringLiteral("^.*");
    return p.replace(QLatin1String("^Resources/"), QLatin1String("^"));
}

// In the order they are written (and read back): sorted by pattern.
QList<CodeResourceRule> sortedRules(QList<CodeResourceRule> rules)
{
    std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) { return a.pattern < b.pattern; });
    return rules;
}

// A string that the property list's XML carries back unchanged whatever
// reads it: no control character (not even a tab or a line end, which a
// reader may normalise), no surrogate, no non-character, and no blank at
// either end.
bool carriedAsIs(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || c.isSurrogate() || u >= 0xfffe)
            return false;
    }
    return text.isEmpty() || (text.front() != u' ' && text.back() != u' ');
}

// Whether the XML serialize() writes straight carries a seal back as it is:
// not so for a string the XML might not carry back unchanged, a rule written
// twice, or a pattern or an entry the reader refuses. Such a seal is written
// through the property list's objects instead. The entries are judged where
// they are written, part by part.
bool plainRules(const QList<CodeResourceRule>& rules)
{
    const QList<CodeResourceRule> sorted = sortedRules(rules);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const CodeResourceRule& rule = sorted[i];
        if (!carriedAsIs(rule.pattern) || (i > 0 && sorted[i - 1].pattern == rule.pattern)
            || (rule.weight && !std::isfinite(*rule.weight)) || !compiledPattern(rule.pattern).isValid())
            return false;
    }
    return true;
}

bool plainEntry(const QString& path, const CodeResourceEntry& entry, bool version1)
{
    // A version-1 entry is written as its SHA-1 alone when it has one and is not optional.
    const bool hashOnly = version1 && entry.hash && !entry.optional;
    const bool hasHash2 = entry.hash2 && !version1;
    return carriedAsIs(path) && !(!hashOnly && entry.symlink && !carriedAsIs(*entry.symlink))
           && !(!hashOnly && entry.requirement && !carriedAsIs(*entry.requirement))
           && !(!entry.hash && !hasHash2 && !(!hashOnly && entry.symlink) && !(!hashOnly && entry.cdhash));
}

// The XML that the property list writer makes of a seal's objects, written
// straight from the seal: building and writing ten thousand objects for a
// big bundle's seal costs several times writing their text. Nothing for a
// seal whose strings, rules or entries are not plain.
class SealXml {
public:
    std::optional<QByteArray> write(const CodeResources& seal)
    {
        if (!plainRules(seal.rules) || (seal.hasFiles2 && !plainRules(seal.rules2)))
            return std::nullopt;
        // The entries of both lists are written in parts, all at once, and
        // the parts joined in the maps' order: the same bytes however many
        // threads wrote them.
        struct Part {
            bool version1 = false;
            qsizetype from = 0, to = 0;
            QByteArray out;
            bool plain = true;
        };
        constexpr qsizetype kPart = 512;
        using At = QMap<QString, CodeResourceEntry>::const_iterator;
        std::vector<At> at[2];
        std::vector<Part> parts;
        // Walking a big map's nodes is a stretch of its own: the two are walked side by side.
        const auto walk = [&](qsizetype list) {
            const QMap<QString, CodeResourceEntry>& files = list == 0 ? seal.files : seal.files2;
            if (list == 1 && !seal.hasFiles2)
                return;
            at[list].reserve(size_t(files.size()));
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                at[list].push_back(it);
        };
        if (seal.files.size() + seal.files2.size() <= kPart) {
            walk(0);
            walk(1);
        } else {
            forEachAtOnce(2, walk);
        }
        const auto cut = [&](bool version1) {
            const qsizetype count = qsizetype(at[version1 ? 0 : 1].size());
            for (qsizetype from = 0; from < count; from += kPart)
                parts.push_back({version1, from, std::min(count, from + kPart), {}, true});
        };
        cut(true);
        const std::size_t firstList2 = parts.size();
        cut(false);
        const auto write = [&](qsizetype index) {
            Part& part = parts[size_t(index)];
            const std::vector<At>& list = at[part.version1 ? 0 : 1];
            SealXml writer;
            writer.m_out.reserve(kPart * 256);
            for (qsizetype i = part.from; i < part.to; ++i) {
                const At& it = list[size_t(i)];
                if (!plainEntry(it.key(), it.value(), part.version1)) {
                    part.plain = false;
                    return;
                }
                writer.text(2, "key", it.key());
                writer.entry(2, it.value(), part.version1);
            }
            part.out = std::move(writer.m_out);
        };
        // A small seal (a framework's, mostly) is written in less time than a thread takes to start.
        if (at[0].size() + at[1].size() <= std::size_t(kPart)) {
            for (qsizetype index = 0; index < qsizetype(parts.size()); ++index)
                write(index);
        } else {
            forEachAtOnce(qsizetype(parts.size()), write);
        }
        if (std::any_of(parts.cbegin(), parts.cend(), [](const Part& part) { return !part.plain; }))
            return std::nullopt;
        qsizetype size = 4096;
        for (const Part& part : parts)
            size += part.out.size();
        m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n"
                "<dict>\n";
        m_out.reserve(size);
        text(1, "key", QStringLiteral("files"));
        files(parts.data(), parts.data() + firstList2);
        if (seal.hasFiles2) {
            text(1, "key", QStringLiteral("files2"));
            files(parts.data() + firstList2, parts.data() + parts.size());
        }
        text(1, "key", QStringLiteral("rules"));
        rules(seal.rules);
        if (seal.hasFiles2) {
            text(1, "key", QStringLiteral("rules2"));
            rules(seal.rules2);
        }
        m_out += "</dict>\n</plist>\n";
        return std::move(m_out);
    }

private:
    void indent(int depth) { m_out.append(depth, '\t'); }

    void text(int depth, const char* tag, const QString& value)
    {
        indent(depth);
        m_out += '<';
        m_out += tag;
        m_out += '>';
        const QByteArray utf8 = value.toUtf8();
        // Runs without a character to escape go in whole.
        qsizetype from = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            const char c = utf8[i];
            if (c != '&' && c != '<' && c != '>')
                continue;
            m_out += QByteArrayView(utf8).sliced(from, i - from);
            m_out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
            from = i + 1;
        }
        m_out += QByteArrayView(utf8).sliced(from);
        m_out += "</";
        m_out += tag;
        m_out += ">\n";
    }

    void yes(int depth)
    {
        indent(depth);
        m_out += "<true/>\n";
    }

    void data(int depth, const QByteArray& bytes)
    {
        indent(depth);
        m_out += "<data>\n";
        const QByteArray base64 = bytes.toBase64();
        for (qsizetype i = 0; i < base64.size(); i += 68) {
            indent(depth);
            m_out += QByteArrayView(base64).sliced(i, std::min<qsizetype>(68, base64.size() - i));
            m_out += '\n';
        }
        indent(depth);
        m_out += "</data>\n";
    }

    void entry(int depth, const CodeResourceEntry& entry, bool version1)
    {
        if (version1 && entry.hash && !entry.optional)
            return data(depth, *entry.hash);
        indent(depth);
        m_out += "<dict>\n";
        if (entry.cdhash) {
            text(depth + 1, "key", QStringLiteral("cdhash"));
            data(depth + 1, *entry.cdhash);
        }
        if (entry.hash) {
            text(depth + 1, "key", QStringLiteral("hash"));
            data(depth + 1, *entry.hash);
        }
        if (entry.hash2 && !version1) {
            text(depth + 1, "key", QStringLiteral("hash2"));
            data(depth + 1, *entry.hash2);
        }
        if (entry.optional) {
            text(depth + 1, "key", QStringLiteral("optional"));
            yes(depth + 1);
        }
        if (entry.requirement) {
            text(depth + 1, "key", QStringLiteral("requirement"));
            text(depth + 1, "string", *entry.requirement);
        }
        if (entry.symlink) {
            text(depth + 1, "key", QStringLiteral("symlink"));
            text(depth + 1, "string", *entry.symlink);
        }
        indent(depth);
        m_out += "</dict>\n";
    }

    // A list of files from its parts, written already.
    template <typename Part>
    void files(const Part* from, const Part* to)
    {
        indent(1);
        if (from == to) {
            m_out += "<dict/>\n";
            return;
        }
        m_out += "<dict>\n";
        for (const Part* part = from; part != to; ++part)
            m_out += part->out;
        indent(1);
        m_out += "</dict>\n";
    }

    void rules(const QList<CodeResourceRule>& unsorted)
    {
        indent(1);
        if (unsorted.isEmpty()) {
            m_out += "<dict/>\n";
            return;
        }
        m_out += "<dict>\n";
        for (const CodeResourceRule& rule : sortedRules(unsorted)) {
            text(2, "key", rule.pattern);
            if (rule.isPlain()) {
                yes(2);
                continue;
            }
            indent(2);
            m_out += "<dict>\n";
            for (const auto& [name, on] : {std::pair{"nested", rule.nested}, {"omit", rule.omit}, {"optional", rule.optional}}) {
                if (!on)
                    continue;
                text(3, "key", QLatin1String(name));
                yes(3);
            }
            if (rule.weight) {
                text(3, "key", QStringLiteral("weight"));
                indent(3);
                m_out += "<real>" + QString::number(*rule.weight, 'g', QLocale::FloatingPointShortest).toLatin1() + "</real>\n";
            }
            indent(2);
            m_out += "</dict>\n";
        }
        indent(1);
        m_out += "</dict>\n";
    }

    QByteArray m_out;
};

// A reader of the layout SealXml writes, byte for byte, for the lists of
// files, which are nearly all of a big seal: reading them through the
// property list's objects costs several times as much. Anything it does not
// expect (another layout, an entity, a character the XML might not carry
// back as it is, a key twice, a key the entries do not have, a value of
// another type) sends the whole seal to the property list reader, so what
// it gives is what that reader gives. The rules are few and are always read
// by the property list reader.
class PlainSealReader {
public:
    explicit PlainSealReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<CodeResources> read()
    {
        static constexpr QByteArrayView kHead =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n";
        if (m_bytes.size() > ns::plistcheck::kMaxBytes || !take(kHead) || !take("\t<key>files</key>\n"))
            return std::nullopt;
        CodeResources seal;
        std::vector<QByteArrayView> parts;
        if (!files(parts))
            return std::nullopt;
        const std::size_t firstList = parts.size();
        seal.hasFiles2 = take("\t<key>files2</key>\n");
        if (seal.hasFiles2 && !files(parts))
            return std::nullopt;
        std::vector<Listed> listed(parts.size());
        std::vector<char> read(parts.size(), 0);
        forEachAtOnce(qsizetype(parts.size()), [&](qsizetype i) { read[size_t(i)] = entries(parts[size_t(i)], listed[size_t(i)]); });
        if (std::find(read.cbegin(), read.cend(), 0) != read.cend())
            return std::nullopt;
        bool joined[2] = {false, false};
        forEachAtOnce(2, [&](qsizetype list) {
            joined[list] = list == 0 ? join(listed, 0, firstList, seal.files) : join(listed, firstList, listed.size(), seal.files2);
        });
        if (!joined[0] || !joined[1])
            return std::nullopt;
        if (!m_bytes.sliced(m_at).startsWith("\t<key>rules</key>\n"))
            return std::nullopt;
        // The rest is the rules: a property list of its own.
        const QByteArray rest = kHead.toByteArray() + m_bytes.sliced(m_at).toByteArray();
        auto root = ns::PropertyListSerialization::propertyListWithData(rest);
        if (!root)
            return std::nullopt;
        auto dictionary = ns::refCast<ns::Dictionary>(*root);
        if (!dictionary || dictionary->keys().size() != (seal.hasFiles2 ? 2 : 1))
            return std::nullopt;
        for (const char* section : {"rules", "rules2"}) {
            const QString key = QLatin1String(section);
            if (!dictionary->containsKey(key))
                continue;
            auto* rulesDictionary = ns::objectCast<const ns::Dictionary>(dictionary->borrowObjectForKey(key));
            if (!rulesDictionary)
                return std::nullopt;
            auto rules = readRules(rulesDictionary, key);
            if (!rules)
                return std::nullopt;
            (key == QLatin1String("rules") ? seal.rules : seal.rules2) = std::move(*rules);
        }
        if (seal.hasFiles2 && !dictionary->containsKey(QStringLiteral("rules2")))
            return std::nullopt;
        return seal;
    }

private:
    bool take(QByteArrayView expected)
    {
        if (!m_bytes.sliced(m_at).startsWith(expected))
            return false;
        m_at += expected.size();
        return true;
    }

    bool indent(int depth)
    {
        if (m_bytes.size() - m_at < depth)
            return false;
        for (int i = 0; i < depth; ++i)
            if (m_bytes[m_at + i] != '\t')
                return false;
        m_at += depth;
        return true;
    }

    // The text of <tag>…</tag> on one line at `depth`, its three entities
    // undone; nothing for any other form.
    std::optional<QString> text(int depth, QByteArrayView open, QByteArrayView close)
    {
        const qsizetype start = m_at;
        if (!indent(depth) || !take(open)) {
            m_at = start;
            return std::nullopt;
        }
        const qsizetype end = m_bytes.indexOf(close, m_at);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView raw = m_bytes.sliced(m_at, end - m_at);
        bool entities = false;
        for (const char c : raw) {
            if (c == '<' || c == '>' || (c >= 0 && c < 0x20))
                return std::nullopt;
            entities = entities || c == '&';
        }
        QByteArray undone;
        if (entities) {
            undone.reserve(raw.size());
            for (qsizetype i = 0; i < raw.size(); ++i) {
                if (raw[i] != '&') {
                    undone += raw[i];
                    continue;
                }
                const QByteArrayView from = raw.sliced(i);
                if (from.startsWith("&amp;"))
                    undone += '&', i += 4;
                else if (from.startsWith("&lt;"))
                    undone += '<', i += 3;
                else if (from.startsWith("&gt;"))
                    undone += '>', i += 3;
                else
                    return std::nullopt;
            }
        }
        const QByteArrayView utf8 = entities ? QByteArrayView(undone) : raw;
        if (!utf8.isValidUtf8())
            return std::nullopt;
        QString value = QString::fromUtf8(utf8);
        if (!carriedAsIs(value))
            return std::nullopt;
        m_at = end + close.size();
        return value;
    }

    // <data> over lines at `depth`, written as SealXml writes it.
    std::optional<QByteArray> data(int depth)
    {
        const qsizetype start = m_at;
        if (!indent(depth) || !take("<data>\n")) {
            m_at = start;
            return std::nullopt;
        }
        QByteArray base64;
        for (;;) {
            if (!indent(depth))
                return std::nullopt;
            if (take("</data>\n"))
                break;
            const qsizetype end = m_bytes.indexOf('\n', m_at);
            if (end < 0 || end - m_at > 68)
                return std::nullopt;
            base64 += m_bytes.sliced(m_at, end - m_at);
            m_at = end + 1;
        }
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.toBase64() != base64)
            return std::nullopt;
        return std::move(decoded.decoded);
    }

    std::optional<CodeResourceEntry> entry()
    {
        if (std::optional<QByteArray> hash = data(2)) {
            CodeResourceEntry entry;
            entry.hash = std::move(*hash);
            return entry;
        }
        if (!indent(2) || !take("<dict>\n"))
            return std::nullopt;
        CodeResourceEntry entry;
        bool optionalSeen = false;
        while (!take("\t\t</dict>\n")) {
            const std::optional<QString> key = text(3, "<key>", "</key>\n");
            if (!key)
                return std::nullopt;
            std::optional<QByteArray>* bytes = *key == QLatin1String("hash")     ? &entry.hash
                                              : *key == QLatin1String("hash2")  ? &entry.hash2
                                              : *key == QLatin1String("cdhash") ? &entry.cdhash
                                                                                : nullptr;
            std::optional<QString>* string = *key == QLatin1String("symlink")       ? &entry.symlink
                                             : *key == QLatin1String("requirement") ? &entry.requirement
                                                                                    : nullptr;
            if (bytes) {
                if (*bytes || !(*bytes = data(3)))
                    return std::nullopt;
            } else if (string) {
                if (*string || !(*string = text(3, "<string>", "</string>\n")))
                    return std::nullopt;
            } else if (*key == QLatin1String("optional") && !optionalSeen) {
                if (!indent(3) || !take("<true/>\n"))
                    return std::nullopt;
                entry.optional = optionalSeen = true;
            } else {
                return std::nullopt;
            }
        }
        if (!entry.hash && !entry.hash2 && !entry.symlink && !entry.cdhash)
            return std::nullopt;
        return entry;
    }

    using Listed = std::map<QString, CodeResourceEntry>;

    // The entries of one part of a list, which holds whole entries only,
    // each name after the one before.
    static bool entries(QByteArrayView part, Listed& listed)
    {
        PlainSealReader reader(part);
        while (reader.m_at < part.size()) {
            std::optional<QString> path = reader.text(2, "<key>", "</key>\n");
            if (!path)
                return false;
            std::optional<CodeResourceEntry> read = reader.entry();
            if (!read || (!listed.empty() && !(listed.rbegin()->first < *path)))
                return false;
            listed.emplace_hint(listed.end(), std::move(*path), std::move(*read));
        }
        return true;
    }

    // A list of files: where its entries lie, cut into parts at entries'
    // starts (a line that opens with two tabs and a key; no name holds a line
    // end) for read() to read at once.
    bool files(std::vector<QByteArrayView>& parts)
    {
        if (take("\t<dict/>\n"))
            return true;
        if (!take("\t<dict>\n"))
            return false;
        const qsizetype end = m_bytes.indexOf("\n\t</dict>\n", m_at - 1);
        if (end < 0)
            return false;
        constexpr qsizetype kPart = 64 * 1024;
        qsizetype from = m_at;
        while (from < end + 1) {
            qsizetype cut = from + kPart < end ? m_bytes.indexOf("\n\t\t<key>", from + kPart) : -1;
            cut = cut < 0 || cut >= end ? end + 1 : cut + 1;
            parts.push_back(m_bytes.sliced(from, cut - from));
            from = cut;
        }
        m_at = end + 1;
        return take("\t</dict>\n");
    }

    // The parts read at once, joined in order, each part's first name after
    // the last of the part before. Their entries are moved, not copied.
    static bool join(std::vector<Listed>& listed, std::size_t from, std::size_t to, QMap<QString, CodeResourceEntry>& files)
    {
        Listed whole;
        for (std::size_t i = from; i < to; ++i) {
            if (listed[i].empty())
                continue;
            if (!whole.empty() && !(whole.rbegin()->first < listed[i].begin()->first))
                return false;
            if (whole.empty()) {
                whole.swap(listed[i]);
                continue;
            }
            while (!listed[i].empty())
                whole.insert(whole.end(), listed[i].extract(listed[i].begin()));
        }
        files = QMap<QString, CodeResourceEntry>(std::move(whole));
        return true;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

} // namespace

Expected<CodeResources> CodeResources::parse(QByteArrayView bytes)
{
    if (std::optional<CodeResources> plain = PlainSealReader(bytes).read())
        return std::move(*plain);
    return parsedByObjects(bytes);
}

Expected<CodeResources> CodeResources::parsedByObjects(QByteArrayView bytes)
{
    auto root = ns::PropertyListSerialization::propertyListWithData(bytes);
    if (!root)
        return unexpected(resourcesFailure(QStringLiteral("the property list cannot be read: %1").arg(root.error()->localizedDescription())));
    auto dictionary = ns::refCast<ns::Dictionary>(*root);
    if (!dictionary)
        return unexpected(resourcesFailure(QStringLiteral("the property list is not a dictionary")));
    CodeResources result;
    result.hasFiles2 = dictionary->containsKey(QStringLiteral("files2"));
    for (const char* section : {"rules", "rules2", "files", "files2"}) {
        const QString key = QLatin1String(section);
        if (!dictionary->containsKey(key))
            continue;
        auto* sectionDictionary = ns::objectCast<const ns::Dictionary>(dictionary->borrowObjectForKey(key));
        if (!sectionDictionary)
            return unexpected(resourcesFailure(key + QStringLiteral(" is not a dictionary")));
        if (key.startsWith(QLatin1String("rules"))) {
            auto rules = readRules(sectionDictionary, key);
            if (!rules)
                return unexpected(rules.error());
            (key == QLatin1String("rules") ? result.rules : result.rules2) = *rules;
        } else {
            auto files = readFiles(sectionDictionary, key);
            if (!files)
                return unexpected(files.error());
            (key == QLatin1String("files") ? result.files : result.files2) = *files;
        }
    }
    if (!dictionary->containsKey(QStringLiteral("files")) && !result.hasFiles2)
        return unexpected(resourcesFailure(QStringLiteral("neither files nor files2 is present")));
    return result;
}

QByteArray CodeResources::serialize() const
{
    if (std::optional<QByteArray> plain = SealXml().write(*this))
        return std::move(*plain);
    return serializedByObjects();
}

QByteArray CodeResources::serializedByObjects() const
{
    QList<std::pair<QString, Ref<ns::Object>>> entries{
        {QStringLiteral("files"), filesObject(files, true)},
        {QStringLiteral("rules"), rulesObject(rules)},
    };
    if (hasFiles2) {
        entries.append({QStringLiteral("files2"), filesObject(files2, false)});
        entries.append({QStringLiteral("rules2"), rulesObject(rules2)});
    }
    auto xml = ns::PropertyListSerialization::dataWithPropertyList(sortedDictionary(entries).get(), ns::PropertyListFormat::XML);
    // Only strings, numbers, data and dictionaries are written: the writer cannot refuse them.
    return xml ? *xml : QByteArray();
}

QList<CodeResourceRule> CodeResources::defaultRules(bool withResources)
{
    const auto p = [withResources](const char* pattern) { return resourcesPattern(QLatin1String(pattern), withResources); };
    return sortedRules({
        rule(p("^Resources/")),
        rule(p("^Resources/.*\\.lproj/"), 1000, false, true),
        rule(p("^Resources/.*\\.lproj/locversion.plist$"), 1100, true),
        rule(p("^Resources/Base\\.lproj/"), 1010),
        rule(QStringLiteral("^version.plist$")),
    });
}

QList<CodeResourceRule> CodeResources::defaultRules2(bool withResources)
{
    const auto p = [withResources](const char* pattern) { return resourcesPattern(QLatin1String(pattern), withResources); };
    QList<CodeResourceRule> rules{
        rule(QStringLiteral(".*\\.dSYM($|/)"), 11),
        rule(QStringLiteral("^(.*/)?\\.DS_Store$"), 2000, true),
        rule(QStringLiteral("^.*")),
        rule(QStringLiteral("^Info\\.plist$"), 20, true),
        rule(QStringLiteral("^PkgInfo$"), 20, true),
        rule(p("^Resources/.*\\.lproj/"), 1000, false, true),
        rule(p("^Resources/.*\\.lproj/locversion.plist$"), 1100, true),
        rule(p("^Resources/Base\\.lproj/"), 1010),
        rule(QStringLiteral("^embedded\\.provisionprofile$"), 20),
        rule(QStringLiteral("^version\\.plist$"), 20),
    };
    if (withResources) {
        rules.append(rule(QStringLiteral("^Resources/"), 20));
        rules.append(rule(QStringLiteral("^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/(Automator|Spotlight|LoginItems))/"), 10, false, false, true));
        rules.append(rule(QStringLiteral("^[^/]+$"), 10, false, false, true));
    }
    return sortedRules(rules);
}

CodeResources CodeResources::withDefaultRules(bool withResources)
{
    CodeResources result;
    result.rules = defaultRules(withResources);
    result.rules2 = defaultRules2(withResources);
    return result;
}

namespace {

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

} // namespace

const CodeResourceRule* CodeResources::matchingRule(const QList<CodeResourceRule>& rules, const QString& path)
{
    const CodeResourceRule* best = nullptr;
    const std::vector<CompiledPattern>* patterns = compiledList(rules);
    // Most paths hold no surrogate at all, and then they are well formed.
    const bool wellFormed = std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.isSurrogate(); })
                            || QStringView(path).isValidUtf16();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const CodeResourceRule& rule = rules[i];
        if (!(patterns ? (*patterns)[std::size_t(i)] : compiled(rule.pattern)).matches(path, wellFormed))
            continue;
        if (!best || rule.effectiveWeight() > best->effectiveWeight())
            best = &rule;
    }
    return best;
}

} // namespace kx::codesign
