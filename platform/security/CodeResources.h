// The resource seal of a bundle, `_CodeSignature/CodeResources`: an XML
// property list with the rules that say which files are sealed (`rules` for
// version 1, `rules2` for version 2) and the sealed files (`files`, `files2`),
// by path relative to the bundle's Contents/ (or a framework's Versions/A/).
//
// Writing is deterministic: dictionaries sorted by key, as the system's own
// writer sorts them. The rule sets for a bundle without Resources/ are
// believed (the patterns with "Resources/" dropped), not verified.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kx::codesign {

struct CodeResourceRule {
    QString pattern;
    bool omit = false;
    bool optional = false;
    bool nested = false;
    std::optional<double> weight;     // absent: 1

    double effectiveWeight() const { return weight.value_or(1.0); }
    // A plain rule is written as <true/>.
    bool isPlain() const { return !omit && !optional && !nested && !weight; }
    bool operator==(const CodeResourceRule& other) const = default;
};

struct CodeResourceEntry {
    std::optional<QByteArray> hash;       // SHA-1 of the file
    std::optional<QByteArray> hash2;      // SHA-256 of the file (files2)
    bool optional = false;
    std::optional<QString> symlink;       // target text (files2)
    std::optional<QByteArray> cdhash;     // nested code (files2)
    std::optional<QString> requirement;   // nested code's designated requirement text

    bool isNestedCode() const { return cdhash.has_value(); }
    bool isSymlink() const { return symlink.has_value(); }
    bool operator==(const CodeResourceEntry& other) const = default;
};

class CodeResources {
public:
    QList<CodeResourceRule> rules;                 // version 1
    QList<CodeResourceRule> rules2;                // version 2
    QMap<QString, CodeResourceEntry> files;        // version 1: SHA-1 only
    QMap<QString, CodeResourceEntry> files2;
    bool hasFiles2 = true;                         // false: a version-1 seal

    static Expected<CodeResources> parse(QByteArrayView bytes);
    // The same reading for a check of the seal, which reads only its
    // version-2 list when it has one: the version-1 list is read all the
    // same (a seal that fails to read fails alike) but not kept, since a
    // large bundle's would take as much memory as the other.
    static Expected<CodeResources> parseForCheck(QByteArrayView bytes);
    // The same reading, through the property list reader's objects, as
    // parse() does for bytes not laid out as serialize() writes them.
    static Expected<CodeResources> parsedByObjects(QByteArrayView bytes);
    QByteArray serialize() const;
    // The same bytes, written through the property list writer's objects as
    // serialize() does for seals it does not write straight.
    QByteArray serializedByObjects() const;

    // The default rule sets, for a bundle that has (or may have) Resources/.
    static QList<CodeResourceRule> defaultRules(bool withResources = true);
    static QList<CodeResourceRule> defaultRules2(bool withResources = true);
    static CodeResources withDefaultRules(bool withResources = true);

    // The rule that decides `path` (relative, '/'-separated): the highest
    // weight among those whose pattern matches; the first of equals. nullptr
    // when no rule matches.
    static const CodeResourceRule* matchingRule(const QList<CodeResourceRule>& rules, const QString& path);

    bool operator==(const CodeResources& other) const = default;
};

// What a check of a seal reads of it: the rules and the one list the check
// goes by (files2, or files for a version-1 seal), read as parseForCheck()
// reads it, with the same failures. The entries are compact rows kept in the
// keys' order, their paths side by side in one buffer of their own (the
// seal's text is not kept), and found by a search rather than through a
// map: a big bundle's seal read into a map takes several times its text.
class SealForCheck {
public:
    QList<CodeResourceRule> rules;
    QList<CodeResourceRule> rules2;
    bool hasFiles2 = true;

    static Expected<SealForCheck> read(QByteArrayView bytes);

    // The list, in the keys' order.
    qsizetype size() const { return qsizetype(m_all.m_rows.size()); }
    QString path(qsizetype i) const { return QString::fromUtf8(m_all.path(std::size_t(i))); }
    bool isOptional(qsizetype i) const { return m_all.m_rows[std::size_t(i)].flags & kOptional; }
    CodeResourceEntry entry(qsizetype i) const;
    // The entry of `path`, or nothing when the list has none.
    std::optional<CodeResourceEntry> find(const QString& path) const;
    // Where `path` is in the list, or -1 when the list has none.
    qsizetype indexOf(const QString& path) const;

    // Entries of the list in the keys' order, their paths in UTF-8: a part
    // of the list, read on its own and then appended whole.
    class Rows {
    public:
        void add(QByteArrayView path, const CodeResourceEntry& entry);
        bool isEmpty() const { return m_rows.empty(); }
        std::size_t size() const { return m_rows.size(); }
        qsizetype pathBytes() const { return m_paths.size(); }

    private:
        friend class SealForCheck;
        static constexpr quint32 kNoOther = ~quint32(0);
        struct Row {
            quint32 pathAt = 0;
            quint32 pathSize = 0;
            std::array<char, 32> hash2{};
            std::array<char, 20> hash{};
            quint8 flags = 0;
            quint32 other = kNoOther;   // an entry not of a file's hashes alone, kept whole in m_others
        };
        QByteArrayView path(std::size_t i) const { return QByteArrayView(m_paths).sliced(m_rows[i].pathAt, m_rows[i].pathSize); }
        std::vector<Row> m_rows;
        QByteArray m_paths;
        std::vector<CodeResourceEntry> m_others;
    };
    // Parts at the list's end, in the keys' order, after room is made for
    // them all; then index() readies find().
    void reserve(std::size_t rows, qsizetype pathBytes);
    void append(Rows&& rows);
    void index();

private:
    enum : quint8 { kHash = 1, kHash2 = 2, kOptional = 4 };
    Rows m_all;
    std::vector<quint32> m_byBytes;   // the rows in their paths' byte order, when that is not the keys' order
};

} // namespace kx::codesign
