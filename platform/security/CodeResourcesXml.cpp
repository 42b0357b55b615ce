#include "platform/security/CodeResourcesXml.h"
#include "platform/security/CodeResourcePatterns.h"

#include "platform/core/AtOnce.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/PropertyListSerialization.h"

#include <QLocale>

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace kx::codesign::detail {

namespace {

using ns::Ref;

// A string that the property list's XML carries back unchanged whatever
// reads it: no control character (not even a tab or a line end, which a
// reader may normalise), no surrogate, no non-character, and no blank at
// either end.
bool carriedAsIs(QStringView text)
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
// through the property list's objects instead. The entries are judged
// before any is written, part by part.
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

bool plainEntry(QStringView path, const CodeResourceEntry& entry, bool version1)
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
        // Walking a big map's nodes is a stretch of its own: the two are walked side by side.
        using At = QMap<QString, CodeResourceEntry>::const_iterator;
        std::vector<At> at[2];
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
        const auto list = [&](int which) {
            return SealList{qsizetype(at[which].size()), [&at, which](qsizetype i, CodeResourceEntry&) -> SealList::Item {
                                const At& it = at[which][size_t(i)];
                                return {it.key(), it.value()};
                            },
                            {}};
        };
        return write(seal.rules, seal.rules2, seal.hasFiles2, list(0), list(1));
    }

    std::optional<QByteArray> write(const QList<CodeResourceRule>& sealRules, const QList<CodeResourceRule>& sealRules2, bool hasFiles2,
                                    const SealList& files1, const SealList& files2)
    {
        if (!write(sealRules, sealRules2, hasFiles2, files1, files2, nullptr))
            return std::nullopt;
        return std::move(m_out);
    }

    // The same text given to `sink` piece by piece when there is one, the
    // whole of it kept otherwise; false, and nothing given, when not plain.
    bool write(const QList<CodeResourceRule>& sealRules, const QList<CodeResourceRule>& sealRules2, bool hasFiles2,
               const SealList& files1, const SealList& files2, const SealSink* sink)
    {
        // Every entry is judged before any is written, so that a seal the
        // writer cannot carry is known while its lists are all there: the
        // caller may let its entries go as they are written.
        if (!plainRules(sealRules) || (hasFiles2 && !plainRules(sealRules2)) || !plainEntries(files1, true)
            || (hasFiles2 && !plainEntries(files2, false)))
            return false;
        // The entries of both lists are written in parts, a wave of parts at
        // once, and each wave's parts joined in the lists' order before the
        // next is written: the same bytes however many threads wrote them,
        // and no more of a big seal's text held twice than a wave's.
        std::vector<Part> parts;
        const auto cut = [&](bool version1) {
            const qsizetype count = version1 ? files1.count : hasFiles2 ? files2.count : 0;
            for (qsizetype from = 0; from < count; from += kPart)
                parts.push_back({version1, from, std::min(count, from + kPart), {}, false});
        };
        cut(true);
        const std::size_t firstList2 = parts.size();
        cut(false);
        const auto write = [&](std::size_t index) { writePart(parts[index], parts[index].version1 ? files1 : files2); };
        // A small seal (a framework's, mostly) is written in less time than a thread takes to start.
        const bool atOnce = files1.count + (hasFiles2 ? files2.count : 0) > kPart;
        constexpr std::size_t kWave = 16;
        // What is written so far, to the sink when there is one.
        const auto pass = [&] {
            if (sink && !m_out.isEmpty()) {
                (*sink)(m_out);
                m_out.resize(0);
            }
        };
        // The parts of one list, from `from` to `to`, in waves.
        const auto list = [&](std::size_t from, std::size_t to) {
            indent(1);
            if (from == to) {
                m_out += "<dict/>\n";
                return;
            }
            m_out += "<dict>\n";
            for (std::size_t wave = from; wave < to; wave += kWave) {
                const std::size_t end = std::min(to, wave + kWave);
                if (atOnce && end - wave > 1) {
                    forEachAtOnce(qsizetype(end - wave), [&](qsizetype i) { write(wave + std::size_t(i)); });
                } else {
                    for (std::size_t i = wave; i < end; ++i)
                        write(i);
                }
                pass();
                for (std::size_t i = wave; i < end; ++i) {
                    if (sink)
                        (*sink)(parts[i].out);
                    else
                        m_out += parts[i].out;
                    parts[i].out = QByteArray();
                }
            }
            indent(1);
            m_out += "</dict>\n";
        };
        m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n"
                "<dict>\n";
        // The whole text's room is taken once, from what the first part of
        // each list takes an entry (a version-2 entry is the longer), with a
        // margin: grown a step at a time, a big text would be copied whole
        // into room twice its size, and room not written takes no memory.
        // Text given to a sink takes no room beyond a wave's.
        if (!sink && parts.size() > 1) {
            qsizetype room = 4096 + m_out.size();
            for (const std::size_t first : {std::size_t(0), firstList2}) {
                if (first >= parts.size() || (first == 0 && firstList2 == 0))
                    continue;
                write(first);
                const qsizetype entries = parts[first].to - parts[first].from;
                const qsizetype count = parts[first].version1 ? files1.count : files2.count;
                room += parts[first].out.size() / entries * count * 5 / 4;
            }
            m_out.reserve(room);
        }
        text(1, "key", QStringLiteral("files"));
        list(0, firstList2);
        if (hasFiles2) {
            text(1, "key", QStringLiteral("files2"));
            list(firstList2, parts.size());
        }
        text(1, "key", QStringLiteral("rules"));
        rules(sealRules);
        if (hasFiles2) {
            text(1, "key", QStringLiteral("rules2"));
            rules(sealRules2);
        }
        m_out += "</dict>\n</plist>\n";
        pass();
        return true;
    }

private:
    static constexpr qsizetype kPart = 512;

    // One part of a list's entries, written on its own (by any thread).
    struct Part {
        bool version1 = false;
        qsizetype from = 0, to = 0;
        QByteArray out;
        bool written = false;
    };

    // Whether every entry of the list is plain, judged a part at a time on
    // several threads for a big list.
    static bool plainEntries(const SealList& list, bool version1)
    {
        const qsizetype count = (list.count + kPart - 1) / kPart;
        std::vector<char> plain(std::size_t(count), 1);
        const auto judge = [&](qsizetype part) {
            CodeResourceEntry scratch;
            for (qsizetype i = part * kPart; i < std::min(list.count, (part + 1) * kPart); ++i) {
                const SealList::Item item = list.at(i, scratch);
                if (!plainEntry(item.path, item.entry, version1)) {
                    plain[std::size_t(part)] = 0;
                    return;
                }
            }
        };
        if (count > 1)
            forEachAtOnce(count, judge);
        else if (count == 1)
            judge(0);
        return std::find(plain.cbegin(), plain.cend(), 0) == plain.cend();
    }

    // The part's entries as text, once; then the list is told they are written.
    static void writePart(Part& part, const SealList& list)
    {
        if (std::exchange(part.written, true))
            return;
        SealXml writer;
        writer.m_out.reserve(kPart * 256);
        CodeResourceEntry scratch;
        for (qsizetype i = part.from; i < part.to; ++i) {
            const SealList::Item item = list.at(i, scratch);
            writer.text(2, "key", item.path);
            writer.entry(2, item.entry, part.version1);
        }
        part.out = std::move(writer.m_out);
        if (list.written)
            list.written(part.from, part.to);
    }

    void indent(int depth) { m_out.append(depth, '\t'); }

    void text(int depth, const char* tag, QStringView value)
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
            for (const auto& [name, on] : {std::pair{u"nested", rule.nested}, {u"omit", rule.omit}, {u"optional", rule.optional}}) {
                if (!on)
                    continue;
                text(3, "key", QStringView(name));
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
    explicit PlainSealReader(QByteArrayView bytes, bool keepVersion1 = true) : m_bytes(bytes), m_keepVersion1(keepVersion1) {}

    std::optional<CodeResources> read()
    {
        CodeResources seal;
        std::vector<QByteArrayView> parts;
        std::size_t firstList = 0;
        if (!lists(parts, firstList, seal.hasFiles2))
            return std::nullopt;
        std::vector<Listed> listed(parts.size());
        std::vector<char> read(parts.size(), 0);
        const bool dropVersion1 = seal.hasFiles2 && !m_keepVersion1;
        forEachAtOnce(qsizetype(parts.size()), [&](qsizetype i) {
            read[size_t(i)] = entries(parts[size_t(i)], listed[size_t(i)]);
            if (dropVersion1 && size_t(i) < firstList)
                listed[size_t(i)].clear();
        });
        if (std::find(read.cbegin(), read.cend(), 0) != read.cend())
            return std::nullopt;
        bool joined[2] = {false, false};
        forEachAtOnce(2, [&](qsizetype list) {
            joined[list] = list == 0 ? join(listed, 0, firstList, seal.files) : join(listed, firstList, listed.size(), seal.files2);
        });
        if (!joined[0] || !joined[1] || !rulesAfter(seal.rules, seal.rules2, seal.hasFiles2))
            return std::nullopt;
        return seal;
    }

    // What a check reads: the list it goes by in compact rows, the other
    // (a version-1 list beside a version-2 one) read part by part and let go.
    std::optional<SealForCheck> readForCheck()
    {
        SealForCheck seal;
        std::vector<QByteArrayView> parts;
        std::size_t firstList = 0;
        if (!lists(parts, firstList, seal.hasFiles2))
            return std::nullopt;
        const std::size_t from = seal.hasFiles2 ? firstList : 0;
        const std::size_t to = seal.hasFiles2 ? parts.size() : firstList;
        std::vector<Rows> rows(parts.size());
        std::vector<char> read(parts.size(), 0);
        forEachAtOnce(qsizetype(parts.size()), [&](qsizetype i) {
            const std::size_t part = std::size_t(i);
            if (part >= from && part < to) {
                read[part] = compactEntries(parts[part], rows[part]);
                return;
            }
            Listed listed;
            read[part] = entries(parts[part], listed);
        });
        if (std::find(read.cbegin(), read.cend(), 0) != read.cend())
            return std::nullopt;
        // Each part's first name after the last of the part before.
        const Rows* before = nullptr;
        for (std::size_t i = from; i < to; ++i) {
            if (rows[i].rows.isEmpty())
                continue;
            if (before && !(before->last < rows[i].first))
                return std::nullopt;
            before = &rows[i];
        }
        std::size_t count = 0;
        qsizetype pathBytes = 0;
        for (std::size_t i = from; i < to; ++i) {
            count += rows[i].rows.size();
            pathBytes += rows[i].rows.pathBytes();
        }
        seal.reserve(count, pathBytes);
        for (std::size_t i = from; i < to; ++i)
            seal.append(std::move(rows[i].rows));
        if (!rulesAfter(seal.rules, seal.rules2, seal.hasFiles2))
            return std::nullopt;
        seal.index();
        return seal;
    }

private:
    // The head and the lists of files, cut into parts: the version-1 list's
    // parts first, then from `firstList` the version-2 list's, if any.
    bool lists(std::vector<QByteArrayView>& parts, std::size_t& firstList, bool& hasFiles2)
    {
        if (m_bytes.size() > ns::plistcheck::kMaxBytes || !take(kHead) || !take("\t<key>files</key>\n"))
            return false;
        if (!files(parts))
            return false;
        firstList = parts.size();
        hasFiles2 = take("\t<key>files2</key>\n");
        return !hasFiles2 || files(parts);
    }

    // What follows the lists: the rules, a property list of their own.
    bool rulesAfter(QList<CodeResourceRule>& rules1, QList<CodeResourceRule>& rules2, bool hasFiles2)
    {
        if (!m_bytes.sliced(m_at).startsWith("\t<key>rules</key>\n"))
            return false;
        const QByteArray rest = kHead.toByteArray() + m_bytes.sliced(m_at).toByteArray();
        auto root = ns::PropertyListSerialization::propertyListWithData(rest);
        if (!root)
            return false;
        auto dictionary = ns::refCast<ns::Dictionary>(*root);
        if (!dictionary || dictionary->keys().size() != (hasFiles2 ? 2 : 1))
            return false;
        for (const char* section : {"rules", "rules2"}) {
            const QString key = QLatin1String(section);
            if (!dictionary->containsKey(key))
                continue;
            auto* rulesDictionary = ns::objectCast<const ns::Dictionary>(dictionary->borrowObjectForKey(key));
            if (!rulesDictionary)
                return false;
            auto rules = readRules(rulesDictionary, key);
            if (!rules)
                return false;
            (key == QLatin1String("rules") ? rules1 : rules2) = std::move(*rules);
        }
        return !hasFiles2 || dictionary->containsKey(QStringLiteral("rules2"));
    }

    static constexpr QByteArrayView kHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n";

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
    std::optional<QString> text(int depth, QByteArrayView open, QByteArrayView close, QByteArrayView* utf8Out = nullptr, QByteArray* undoneOut = nullptr)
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
        if (utf8Out)
            *utf8Out = raw;
        if (undoneOut && entities)
            *undoneOut = std::move(undone);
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

    struct Rows {
        SealForCheck::Rows rows;
        QString first, last;   // the part's first and last names
    };

    // The same reading as entries(), into compact rows.
    static bool compactEntries(QByteArrayView part, Rows& out)
    {
        PlainSealReader reader(part);
        while (reader.m_at < part.size()) {
            QByteArrayView raw;
            QByteArray undone;
            std::optional<QString> path = reader.text(2, "<key>", "</key>\n", &raw, &undone);
            if (!path)
                return false;
            std::optional<CodeResourceEntry> read = reader.entry();
            if (!read || (!out.rows.isEmpty() && !(out.last < *path)))
                return false;
            if (out.rows.isEmpty())
                out.first = *path;
            out.last = std::move(*path);
            out.rows.add(undone.isNull() ? raw : QByteArrayView(undone), *read);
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
    bool m_keepVersion1 = true;

    friend class SealInParts;
};

// The same reading for a check of a seal's text as it comes, a part at a
// time, for a big seal whose text need never be held whole: the lists are
// cut where PlainSealReader would cut them (before an entry's key) and read
// by its functions, the version-1 list read and let go, the version-2 list
// into rows. What PlainSealReader would not read, this does not either; a
// version-1 seal, whose one list is the check's but is only known to be so
// at its end, is left to the reading of the whole text.
class SealInParts {
public:
    SealInParts(const std::function<bool(QByteArray&)>& next, qsizetype atOnce) : m_next(next), m_atOnce(atOnce) {}

    std::optional<SealForCheck> read(qsizetype size)
    {
        SealForCheck seal;
        // Room for as many rows and paths as a text of that size could hold
        // (a file's entry in the version-2 list takes more than 160 bytes
        // beside its path), made once rather than grown by halves: what is
        // never filled is never touched, and a big seal's rows are not
        // copied as they grow.
        constexpr qsizetype kLeastEntry = 160;
        if (size > 0)
            seal.reserve(std::size_t(size / kLeastEntry), size / 2);
        if (!take(PlainSealReader::kHead) || !take("\t<key>files</key>\n") || !list(nullptr)
            || !take("\t<key>files2</key>\n") || !list(&seal))
            return std::nullopt;
        while (more()) {
        }
        if (m_tooLong)
            return std::nullopt;
        PlainSealReader rules(QByteArrayView(m_pending).sliced(m_at));
        if (!rules.rulesAfter(seal.rules, seal.rules2, true))
            return std::nullopt;
        seal.index();
        return seal;
    }

private:
    // The next part of the text after what is pending; false at its end, or
    // past the most a property list may hold.
    bool more()
    {
        if (m_ended)
            return false;
        QByteArray part;
        if (!m_next(part) || part.isEmpty()) {
            m_ended = true;
            return false;
        }
        m_total += part.size();
        if (m_total > ns::plistcheck::kMaxBytes) {
            m_ended = m_tooLong = true;
            return false;
        }
        // What was read is dropped before the text grows.
        if (m_at > 0) {
            m_pending.remove(0, m_at);
            m_scanned = std::max<qsizetype>(0, m_scanned - m_at);
            m_at = 0;
        }
        m_pending.append(part);
        return true;
    }

    qsizetype left() const { return m_pending.size() - m_at; }

    bool take(QByteArrayView expected)
    {
        while (left() < expected.size() && more()) {
        }
        if (m_tooLong || !QByteArrayView(m_pending).sliced(m_at).startsWith(expected))
            return false;
        m_at += expected.size();
        return true;
    }

    // A list of files, into `seal`'s rows, or read and let go when it has
    // none. Its end is the first line "\t</dict>" after its start. Some
    // megabytes of it are read at a time, in parts at once.
    bool list(SealForCheck* seal)
    {
        m_anyRows = false;
        if (take("\t<dict/>\n"))
            return true;
        if (!take("\t<dict>\n"))
            return false;
        if (take("\t</dict>\n"))
            return true;
        static constexpr QByteArrayView kEnd = "\n\t</dict>\n";
        m_scanned = m_at;
        for (;;) {
            const qsizetype end = m_pending.indexOf(kEnd, std::max(m_at, m_scanned - kEnd.size() + 1));
            if (end >= 0) {
                if (!entries(end + 1, seal))
                    return false;
                m_at = end + 1;
                return take("\t</dict>\n");
            }
            m_scanned = m_pending.size();
            if (left() >= m_atOnce) {
                const qsizetype cut = m_pending.lastIndexOf("\n\t\t<key>");
                if (cut >= m_at) {
                    if (!entries(cut + 1, seal))
                        return false;
                    m_at = cut + 1;
                }
            }
            if (!more())
                return false;
        }
    }

    // The entries from what is pending up to `to`, in parts cut before an
    // entry's key as PlainSealReader cuts them and read at once, each name
    // after the one before, in a part and across the list's parts.
    bool entries(qsizetype to, SealForCheck* seal)
    {
        constexpr qsizetype kPart = 64 * 1024;
        std::vector<QByteArrayView> parts;
        for (qsizetype from = m_at; from < to;) {
            qsizetype cut = from + kPart < to ? m_pending.indexOf("\n\t\t<key>", from + kPart) : -1;
            cut = cut < 0 || cut >= to - 1 ? to : cut + 1;
            parts.push_back(QByteArrayView(m_pending).sliced(from, cut - from));
            from = cut;
        }
        std::vector<PlainSealReader::Rows> rows(parts.size());
        std::vector<char> read(parts.size(), 0);
        std::vector<char> any(parts.size(), 0);
        forEachAtOnce(qsizetype(parts.size()), [&](qsizetype i) {
            const std::size_t part = std::size_t(i);
            if (seal) {
                read[part] = PlainSealReader::compactEntries(parts[part], rows[part]);
                any[part] = !rows[part].rows.isEmpty();
                return;
            }
            // A list the check does not go by: its names are kept, not its entries.
            PlainSealReader::Listed listed;
            read[part] = PlainSealReader::entries(parts[part], listed);
            any[part] = !listed.empty();
            if (any[part]) {
                rows[part].first = listed.begin()->first;
                rows[part].last = listed.rbegin()->first;
            }
        });
        if (std::find(read.cbegin(), read.cend(), 0) != read.cend())
            return false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!any[i])
                continue;
            if (!follows(rows[i].first, rows[i].last))
                return false;
            if (seal)
                seal->append(std::move(rows[i].rows));
        }
        return true;
    }

    // Whether a part of the list from `first` to `last` follows the one before.
    bool follows(const QString& first, const QString& last)
    {
        if (m_anyRows && !(m_last < first))
            return false;
        m_anyRows = true;
        m_last = last;
        return true;
    }

    const std::function<bool(QByteArray&)>& m_next;
    qsizetype m_atOnce;
    QByteArray m_pending;
    qsizetype m_at = 0;          // what of m_pending was read
    qsizetype m_scanned = 0;     // how far the search for a list's end got
    qsizetype m_total = 0;
    bool m_ended = false;
    bool m_tooLong = false;
    bool m_anyRows = false;      // of the list being read
    QString m_last;              // its last name so far
};

} // namespace

std::optional<QByteArray> writePlainSeal(const CodeResources& seal)
{
    return SealXml().write(seal);
}

std::optional<QByteArray> writePlainSeal(const QList<CodeResourceRule>& rules, const QList<CodeResourceRule>& rules2, bool hasFiles2,
                                         const SealList& files, const SealList& files2)
{
    return SealXml().write(rules, rules2, hasFiles2, files, files2);
}

bool writePlainSeal(const QList<CodeResourceRule>& rules, const QList<CodeResourceRule>& rules2, bool hasFiles2, const SealList& files,
                    const SealList& files2, const SealSink& sink)
{
    return SealXml().write(rules, rules2, hasFiles2, files, files2, &sink);
}

std::optional<CodeResources> readPlainSeal(QByteArrayView bytes, bool keepVersion1)
{
    return PlainSealReader(bytes, keepVersion1).read();
}

std::optional<SealForCheck> readPlainSealForCheck(QByteArrayView bytes)
{
    return PlainSealReader(bytes).readForCheck();
}

std::optional<SealForCheck> readPlainSealForCheckInParts(const std::function<bool(QByteArray&)>& next, qsizetype size, qsizetype atOnce)
{
    return SealInParts(next, atOnce).read(size);
}

} // namespace kx::codesign::detail
