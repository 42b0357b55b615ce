#include "platform/security/CodeResources.h"
#include "platform/security/CodeResourcePatterns.h"
#include "platform/security/CodeResourcesXml.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kx::codesign {

using namespace detail;

namespace {

using ns::Ref;

QString resourcesFailure(const QString& reason) { return QStringLiteral("CodeResources: ") + reason; }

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

} // namespace

namespace detail {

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

// In the order they are written (and read back): sorted by pattern.
QList<CodeResourceRule> sortedRules(QList<CodeResourceRule> rules)
{
    std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) { return a.pattern < b.pattern; });
    return rules;
}

} // namespace detail

Expected<CodeResources> CodeResources::parse(QByteArrayView bytes)
{
    if (std::optional<CodeResources> plain = readPlainSeal(bytes))
        return std::move(*plain);
    return parsedByObjects(bytes);
}

Expected<CodeResources> CodeResources::parseForCheck(QByteArrayView bytes)
{
    auto checked = SealForCheck::read(bytes);
    if (!checked)
        return unexpected(checked.error());
    CodeResources read;
    read.rules = checked->rules;
    read.rules2 = checked->rules2;
    read.hasFiles2 = checked->hasFiles2;
    QMap<QString, CodeResourceEntry>& files = read.hasFiles2 ? read.files2 : read.files;
    for (qsizetype i = 0; i < checked->size(); ++i)
        files.insert(files.cend(), checked->path(i), checked->entry(i));
    return read;
}

Expected<SealForCheck> SealForCheck::read(QByteArrayView bytes)
{
    if (std::optional<SealForCheck> plain = readPlainSealForCheck(bytes))
        return std::move(*plain);
    Expected<CodeResources> read = CodeResources::parsedByObjects(bytes);
    if (!read)
        return unexpected(read.error());
    SealForCheck seal;
    seal.rules = std::move(read->rules);
    seal.rules2 = std::move(read->rules2);
    seal.hasFiles2 = read->hasFiles2;
    const QMap<QString, CodeResourceEntry>& files = read->hasFiles2 ? read->files2 : read->files;
    Rows rows;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        rows.add(it.key().toUtf8(), it.value());
    seal.append(std::move(rows));
    seal.index();
    return seal;
}

void SealForCheck::Rows::add(QByteArrayView path, const CodeResourceEntry& entry)
{
    Row& row = m_rows.emplace_back();
    row.pathAt = quint32(m_paths.size());
    row.pathSize = quint32(path.size());
    m_paths.append(path);
    // A file's entry is its hashes and whether they are optional: the
    // hashes are kept inline when they have their usual sizes.
    const bool plainFile = !entry.symlink && !entry.cdhash && !entry.requirement
                           && (!entry.hash || entry.hash->size() == qsizetype(row.hash.size()))
                           && (!entry.hash2 || entry.hash2->size() == qsizetype(row.hash2.size()));
    if (!plainFile) {
        row.other = quint32(m_others.size());
        m_others.push_back(entry);
        row.flags = entry.optional ? kOptional : 0;
        return;
    }
    if (entry.hash) {
        std::copy_n(entry.hash->cbegin(), row.hash.size(), row.hash.begin());
        row.flags |= kHash;
    }
    if (entry.hash2) {
        std::copy_n(entry.hash2->cbegin(), row.hash2.size(), row.hash2.begin());
        row.flags |= kHash2;
    }
    if (entry.optional)
        row.flags |= kOptional;
}

CodeResourceEntry SealForCheck::entry(qsizetype i) const
{
    const Rows::Row& row = m_all.m_rows[std::size_t(i)];
    if (row.other != Rows::kNoOther)
        return m_all.m_others[row.other];
    CodeResourceEntry entry;
    if (row.flags & kHash)
        entry.hash = QByteArray(row.hash.data(), qsizetype(row.hash.size()));
    if (row.flags & kHash2)
        entry.hash2 = QByteArray(row.hash2.data(), qsizetype(row.hash2.size()));
    entry.optional = row.flags & kOptional;
    return entry;
}

void SealForCheck::reserve(std::size_t rows, qsizetype pathBytes)
{
    m_all.m_rows.reserve(rows);
    m_all.m_paths.reserve(pathBytes);
}

void SealForCheck::append(Rows&& rows)
{
    const quint32 pathsAt = quint32(m_all.m_paths.size());
    const quint32 othersAt = quint32(m_all.m_others.size());
    m_all.m_paths.append(rows.m_paths);
    for (Rows::Row& row : rows.m_rows) {
        row.pathAt += pathsAt;
        if (row.other != Rows::kNoOther)
            row.other += othersAt;
    }
    m_all.m_rows.insert(m_all.m_rows.end(), rows.m_rows.cbegin(), rows.m_rows.cend());
    m_all.m_others.insert(m_all.m_others.end(), std::make_move_iterator(rows.m_others.begin()),
                          std::make_move_iterator(rows.m_others.end()));
    rows = Rows();
}

void SealForCheck::index()
{
    // The keys' order is their UTF-16 order, which is their UTF-8 bytes'
    // but where a name holds a character beyond U+FFFF: mostly the rows are
    // searched as they are.
    const auto byBytes = [this](quint32 a, quint32 b) { return m_all.path(a) < m_all.path(b); };
    m_byBytes.clear();
    bool sorted = true;
    for (std::size_t i = 1; i < m_all.m_rows.size() && sorted; ++i)
        sorted = m_all.path(i - 1) < m_all.path(i);
    if (sorted)
        return;
    m_byBytes.resize(m_all.m_rows.size());
    for (std::size_t i = 0; i < m_all.m_rows.size(); ++i)
        m_byBytes[i] = quint32(i);
    std::sort(m_byBytes.begin(), m_byBytes.end(), byBytes);
}

qsizetype SealForCheck::indexOf(const QString& path) const
{
    // A path that is not well formed has no UTF-8 form of its own, and no
    // key is such a path.
    if (!QStringView(path).isValidUtf16())
        return -1;
    const QByteArray key = path.toUtf8();
    const std::size_t count = m_all.m_rows.size();
    const auto rowAt = [this](std::size_t i) { return m_byBytes.empty() ? i : std::size_t(m_byBytes[i]); };
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (m_all.path(rowAt(middle)) < QByteArrayView(key))
            low = middle + 1;
        else
            high = middle;
    }
    if (low == count || m_all.path(rowAt(low)) != QByteArrayView(key))
        return -1;
    return qsizetype(rowAt(low));
}

std::optional<CodeResourceEntry> SealForCheck::find(const QString& path) const
{
    const qsizetype row = indexOf(path);
    if (row < 0)
        return std::nullopt;
    return entry(row);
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
    if (std::optional<QByteArray> plain = writePlainSeal(*this))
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
