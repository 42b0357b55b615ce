// CodeResources: the default rules, every entry form written and read back,
// python3's plistlib reading what we write, rule matching by weight, and
// precise reasons for malformed seals.

#include "platform/security/CodeResources.h"
#include "platform/security/CodeResourcesXml.h"
#include "platform/core/Workers.h"
#include "platform/security/CodeSignatureDigest.h"
#include "platform/security/CodeResourcesXml.h"

#include "tests/support/Plistlib.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace kx::codesign;

CodeResources sampleSeal()
{
    CodeResources seal = CodeResources::withDefaultRules();
    CodeResourceEntry file;
    file.hash = sha1("icon");
    file.hash2 = sha256("icon");
    seal.files2.insert(QStringLiteral("Resources/Sample.icns"), file);
    CodeResourceEntry localized = file;
    localized.optional = true;
    seal.files2.insert(QStringLiteral("Resources/en.lproj/InfoPlist.strings"), localized);
    // Version 1 lists SHA-1 hashes only.
    file.hash2.reset();
    localized.hash2.reset();
    seal.files.insert(QStringLiteral("Resources/Sample.icns"), file);
    seal.files.insert(QStringLiteral("Resources/en.lproj/InfoPlist.strings"), localized);
    CodeResourceEntry link;
    link.symlink = QStringLiteral("Versions/Current/Demo");
    seal.files2.insert(QStringLiteral("Frameworks/Demo.framework/Demo"), link);
    CodeResourceEntry nested;
    nested.cdhash = QByteArray(20, '\x2c');
    nested.requirement = QStringLiteral("cdhash H\"2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c\"");
    seal.files2.insert(QStringLiteral("Frameworks/Demo.framework"), nested);
    return seal;
}

// The sample seal with `count` more files in both lists, every fifth
// optional, their names spelled with entities.
CodeResources sealOfMany(int count)
{
    CodeResources seal = sampleSeal();
    CodeResourceEntry both;
    both.hash = sha1("a");
    both.hash2 = sha256("a");
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Resources/%1/f & <%2>.txt").arg(i % 7).arg(i);
        CodeResourceEntry entry = both;
        entry.optional = i % 5 == 0;
        seal.files2.insert(name, entry);
        entry.hash2.reset();
        seal.files.insert(name, entry);
    }
    return seal;
}

// Whether two readings for a check hold the same rules and list.
void expectSameForCheck(const SealForCheck& read, const SealForCheck& expected, const char* name)
{
    EXPECT_EQ(read.rules, expected.rules) << name;
    EXPECT_EQ(read.rules2, expected.rules2) << name;
    EXPECT_EQ(read.hasFiles2, expected.hasFiles2) << name;
    ASSERT_EQ(read.size(), expected.size()) << name;
    for (qsizetype i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read.path(i), expected.path(i)) << name;
        ASSERT_EQ(read.entry(i), expected.entry(i)) << name << ' ' << read.path(i).toStdString();
        ASSERT_EQ(read.isOptional(i), expected.isOptional(i)) << name;
    }
}

// The text read as it comes: the seal from parts of `size` bytes.
std::optional<SealForCheck> readInParts(const QByteArray& text, qsizetype size, qsizetype atOnce)
{
    qsizetype at = 0;
    return detail::readPlainSealForCheckInParts(
        [&](QByteArray& part) {
            part = text.mid(at, size);
            at += part.size();
            return !part.isEmpty();
        },
        text.size(), atOnce);
}

TEST(CodeResources, WritesWhatPlistlibReadsAndReadsItBack)
{
    const CodeResources seal = sampleSeal();
    EXPECT_EQ(seal.rules2.size(), 13);
    EXPECT_EQ(seal.rules.size(), 5);
    const QByteArray xml = seal.serialize();
    EXPECT_EQ(xml, seal.serialize());

    auto back = CodeResources::parse(xml);
    ASSERT_TRUE(back) << back.error().toStdString();
    EXPECT_EQ(*back, seal);
    EXPECT_EQ(back->serialize(), xml);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CodeResources"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml);
    out.close();
    const char* script = R"(
import hashlib
p = plistlib.load(open(sys.argv[1], 'rb'))
assert sorted(p) == ['files', 'files2', 'rules', 'rules2'], sorted(p)
assert len(p['rules2']) == 13
assert p['rules2']['^.*'] is True
assert p['rules2']['^[^/]+$'] == {'nested': True, 'weight': 10.0}
assert p['rules']['^Resources/.*\\.lproj/'] == {'optional': True, 'weight': 1000.0}
assert p['files']['Resources/Sample.icns'] == hashlib.sha1(b'icon').digest()
assert p['files']['Resources/en.lproj/InfoPlist.strings'] == {'hash': hashlib.sha1(b'icon').digest(), 'optional': True}
assert p['files2']['Resources/Sample.icns'] == {'hash': hashlib.sha1(b'icon').digest(), 'hash2': hashlib.sha256(b'icon').digest()}
assert p['files2']['Frameworks/Demo.framework/Demo'] == {'symlink': 'Versions/Current/Demo'}
assert p['files2']['Frameworks/Demo.framework']['cdhash'] == b'\x2c' * 20
print('ok')
)";
    const auto result = kxtest::plistlib::run(QString::fromLatin1(script), {path});
    EXPECT_TRUE(result.ok()) << result;
}

// A seal is written straight and not read again in the process that wrote
// it: the bytes are those the property list writer makes of the seal's
// objects, and parse() of the very bytes written gives what reading them
// gives, for every form of entry and rule, and for seals whose strings XML
// might not carry back as they are.
TEST(CodeResources, WritingStraightAndReadingTheBytesJustWrittenChangeNothing)
{
    const auto withFile = [](CodeResources seal, const QString& path, CodeResourceEntry entry) {
        seal.files2.insert(path, entry);
        seal.files.insert(path, entry);
        return seal;
    };
    CodeResourceEntry both;
    both.hash = sha1("a");
    both.hash2 = sha256("a");
    CodeResourceEntry optionalBoth = both;
    optionalBoth.optional = true;
    CodeResourceEntry nested;
    nested.cdhash = QByteArray(20, '\x11');
    nested.requirement = QStringLiteral("identifier \"x\" and anchor apple");
    CodeResourceEntry link;
    link.symlink = QStringLiteral("Versions/Current/Demo");
    CodeResourceEntry onlyOptional;
    onlyOptional.optional = true;
    CodeResourceEntry onlyHash2;
    onlyHash2.hash2 = sha256("b");
    CodeResourceEntry longAndEmpty;
    longAndEmpty.hash = QByteArray(100, '\xfe');
    longAndEmpty.hash2 = QByteArray();

    CodeResources versionOne = sampleSeal();
    versionOne.hasFiles2 = false;
    CodeResources weights = sampleSeal();
    weights.rules2.append(CodeResourceRule{QStringLiteral("^odd/"), false, true, false, 0.1});
    weights.rules2.append(CodeResourceRule{QStringLiteral("^huge/"), true, false, false, 1e300});
    CodeResources twice = sampleSeal();
    twice.rules2.append(twice.rules2.first());
    // Each list of files read back on its own: a name the XML cannot carry in
    // the second list alone, or in the first alone.
    CodeResources secondOnly = sampleSeal();
    secondOnly.files2.insert(QStringLiteral("Resources/a\rb"), both);
    CodeResources firstOnly = sampleSeal();
    firstOnly.files.insert(QStringLiteral("Resources/a\rb"), both);
    CodeResources badPattern = sampleSeal();
    badPattern.rules.append(CodeResourceRule{QStringLiteral("^(unclosed"), false, false, false, std::nullopt});

    const struct {
        const char* name;
        CodeResources seal;
    } cases[] = {
        {"sample", sampleSeal()},
        {"version 1 only", versionOne},
        {"weights", weights},
        {"both hashes in both versions", withFile(sampleSeal(), "Resources/a.txt", both)},
        {"optional with both hashes", withFile(sampleSeal(), "Resources/en.lproj/a.txt", optionalBoth)},
        {"nested code in both versions", withFile(sampleSeal(), "Frameworks/X.framework", nested)},
        {"link in both versions", withFile(sampleSeal(), "Frameworks/Y.framework/Y", link)},
        {"marks and letters", withFile(sampleSeal(), "Resources/a & <b> \"c\" 'd' \u00e9\u4e2d.txt", both)},
        {"character beyond the basic plane", withFile(sampleSeal(), "Resources/\U0001F600.txt", both)},
        {"blank at the ends", withFile(sampleSeal(), " Resources/a.txt ", both)},
        {"tab", withFile(sampleSeal(), "Resources/a\tb", both)},
        {"carriage return", withFile(sampleSeal(), "Resources/a\rb", both)},
        {"line end", withFile(sampleSeal(), "Resources/a\nb", both)},
        {"empty link", withFile(sampleSeal(), "Resources/empty", CodeResourceEntry{std::nullopt, std::nullopt, false, QString(), std::nullopt, std::nullopt})},
        {"entry without hash", withFile(sampleSeal(), "Resources/none", onlyOptional)},
        {"version 1 entry with only a SHA-256", withFile(sampleSeal(), "Resources/c", onlyHash2)},
        {"data over several lines and none", withFile(sampleSeal(), "Resources/d", longAndEmpty)},
        {"no files", CodeResources::withDefaultRules(false)},
        {"carriage return in the second list of files only", secondOnly},
        {"carriage return in the first list of files only", firstOnly},
        {"a rule twice", twice},
        {"a pattern that does not compile", badPattern},
    };
    for (const auto& c : cases) {
        const QByteArray written = c.seal.serialize();
        ASSERT_FALSE(written.isEmpty()) << c.name;
        EXPECT_EQ(written, c.seal.serializedByObjects()) << c.name;
        // Other bytes with the same content are read as they are.
        const auto read = CodeResources::parse(written + "\n");
        const auto again = CodeResources::parse(written);
        ASSERT_EQ(bool(again), bool(read)) << c.name;
        if (read)
            EXPECT_EQ(*again, *read) << c.name;
        else
            EXPECT_EQ(again.error(), read.error()) << c.name;
        // Read straight or through the property list's objects, the same.
        const auto objects = CodeResources::parsedByObjects(written);
        ASSERT_EQ(bool(again), bool(objects)) << c.name;
        if (objects) {
            EXPECT_EQ(*again, *objects) << c.name;
        }
    }
}

// The sample seal with 9000 more files in each list: more than one wave of parts.
CodeResources bigSeal()
{
    CodeResources big = sampleSeal();
    for (int i = 0; i < 9000; ++i) {
        const QString path = QStringLiteral("Resources/%1/f%2.txt").arg(i % 7).arg(i, 5, 10, QLatin1Char('0'));
        CodeResourceEntry entry;
        entry.hash = sha1(path.toUtf8());
        entry.optional = i % 11 == 0;
        big.files.insert(path, entry);
        entry.hash2 = sha256(path.toUtf8());
        big.files2.insert(path, entry);
    }
    return big;
}

CodeResourceEntry latePlainEntry()
{
    CodeResourceEntry plain;
    plain.hash = sha1("late");
    plain.hash2 = sha256("late");
    return plain;
}

// A big seal is written in parts on several threads, in waves of parts
// (each list here takes more than one): an entry the XML would not carry
// back, in any part of either list, still sends the whole seal through the
// property list's objects, and the bytes do not depend on how many threads
// wrote them.
TEST(CodeResources, ABigSealIsWrittenStraightOnlyWhenEveryPartIsPlain)
{
    const CodeResources big = bigSeal();
    const CodeResourceEntry plain = latePlainEntry();
    CodeResourceEntry noHash;
    noHash.optional = true;
    const auto with = [&](bool first, bool second, const QString& path, const CodeResourceEntry& entry) {
        CodeResources seal = big;
        if (first)
            seal.files.insert(path, entry);
        if (second)
            seal.files2.insert(path, entry);
        return seal;
    };
    const struct {
        const char* name;
        CodeResources seal;
    } cases[] = {
        {"plain", big},
        {"carriage return late in the second list", with(false, true, QStringLiteral("Resources/6/z\rlate"), plain)},
        {"carriage return late in the first list", with(true, false, QStringLiteral("Resources/6/z\rlate"), plain)},
        {"entry without hash late in both lists", with(true, true, QStringLiteral("Resources/6/zz"), noHash)},
    };
    for (const auto& c : cases) {
        QList<QByteArray> written;
        for (const unsigned workers : {1u, 6u}) {
            const kx::WorkerCountForTests count(workers);
            written.append(c.seal.serialize());
        }
        ASSERT_FALSE(written[0].isEmpty()) << c.name;
        EXPECT_EQ(written[0], written[1]) << c.name;
        EXPECT_EQ(written[0], c.seal.serializedByObjects()) << c.name;
        const auto again = CodeResources::parse(written[0]);
        const auto objects = CodeResources::parsedByObjects(written[0]);
        ASSERT_EQ(bool(again), bool(objects)) << c.name;
        if (objects) {
            EXPECT_EQ(*again, *objects) << c.name;
        }
    }
    const auto back = CodeResources::parse(big.serialize());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
}

// The seal given to a sink piece by piece is the text written whole, in
// pieces of a part's entries, not the whole; every entry is judged before
// the first piece, so a seal not plain gives nothing and reports no entry
// written; each version-2 entry is reported written once and never read
// after that, so its owner may let it go.
TEST(CodeResources, ASealGivenPieceByPieceIsTheWholeTextAndReportsEachEntryWrittenOnce)
{
    const CodeResources big = bigSeal();
    const CodeResourceEntry plain = latePlainEntry();
    const auto with = [&](bool first, bool second, const QString& path) {
        CodeResources seal = big;
        if (first)
            seal.files.insert(path, plain);
        if (second)
            seal.files2.insert(path, plain);
        return seal;
    };
    const struct {
        const char* name;
        CodeResources seal;
        bool plain;
    } cases[] = {
        {"plain", big, true},
        {"carriage return late in the second list", with(false, true, QStringLiteral("Resources/6/z\rlate")), false},
        {"blank at the end late in the first list", with(true, false, QStringLiteral("Resources/6/zz ")), false},
    };
    for (const auto& c : cases) {
        for (const unsigned workers : {1u, 6u}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            const kx::WorkerCountForTests count(workers);
            using At = QMap<QString, CodeResourceEntry>::const_iterator;
            std::vector<At> at[2];
            for (int which = 0; which < 2; ++which) {
                const auto& files = which == 0 ? c.seal.files : c.seal.files2;
                for (auto it = files.cbegin(); it != files.cend(); ++it)
                    at[which].push_back(it);
            }
            std::vector<std::atomic<int>> reported(at[1].size());
            std::atomic<int> readAfterReport{0};
            const auto list = [&](int which) {
                return detail::SealList{qsizetype(at[which].size()),
                                        [&, which](qsizetype i, CodeResourceEntry&) -> detail::SealList::Item {
                                            if (which == 1 && reported[size_t(i)].load() != 0)
                                                ++readAfterReport;
                                            return {at[which][size_t(i)].key(), at[which][size_t(i)].value()};
                                        },
                                        {}};
            };
            detail::SealList files2 = list(1);
            files2.written = [&](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    ++reported[size_t(i)];
            };
            QByteArray joined;
            qsizetype pieces = 0;
            qsizetype largest = 0;
            const bool written = detail::writePlainSeal(c.seal.rules, c.seal.rules2, true, list(0), files2, [&](QByteArrayView piece) {
                joined += piece;
                ++pieces;
                largest = std::max(largest, piece.size());
            });
            EXPECT_EQ(written, c.plain);
            EXPECT_EQ(readAfterReport.load(), 0);
            const int expectedReports = c.plain ? 1 : 0;
            EXPECT_TRUE(std::all_of(reported.begin(), reported.end(), [&](const std::atomic<int>& n) { return n.load() == expectedReports; }));
            if (!c.plain) {
                EXPECT_EQ(pieces, 0);
                continue;
            }
            const QByteArray whole = c.seal.serializedByObjects();
            EXPECT_EQ(joined, whole);
            EXPECT_LT(largest, whole.size() / 10);
        }
    }
}

// The bytes serialize() writes are read straight, without the property
// list's objects; any other layout, entity, type, order or key is read as
// that reader reads it. Each change to written bytes reads the same both
// ways: the same seal, or the same reason.
TEST(CodeResources, ReadingASealStraightGivesWhatThePropertyListReaderGives)
{
    // Enough entries for each list to be read in several parts.
    CodeResources seal = sealOfMany(800);
    const QByteArray written = seal.serialize();
    const auto straight = CodeResources::parse(written);
    ASSERT_TRUE(straight) << straight.error().toStdString();
    EXPECT_EQ(*straight, seal);
    const struct {
        const char* name;
        QByteArray from;
        QByteArray to;
        bool last = false;  // the change made at the last place, not the first
    } changes[] = {
        {"numeric entity", "&amp;", "&#38;"},
        {"character reference in a hash", "<key>hash2</key>", "<key>h&#97;sh2</key>"},
        {"false optional", "<true/>\n\t\t</dict>", "<false/>\n\t\t</dict>"},
        {"unknown key", "<key>hash2</key>", "<key>hash3</key>"},
        {"key twice", "\t\t\t<key>hash2</key>", "\t\t\t<key>hash</key>"},
        {"a string for a hash", "<data>\n\t\t\t", "<string>\n\t\t\t"},
        {"blank before a key", "\t\t<key>Resources/1", "\t\t <key>Resources/1"},
        {"line ends of two characters", "</key>\n", "</key>\r\n"},
        {"blank in a hash", "</data>", " </data>"},
        {"hash cut short", "=\n", "\n"},
        {"no second list of rules", "\t<key>rules2</key>", "\t<key>rulesX</key>"},
        {"cut off", "</plist>\n", ""},
        {"empty first list", "<key>files</key>\n\t<dict>", "<key>files</key>\n\t<dict/>\n\t<dict>"},
        {"a comment", "<key>files2</key>", "<!-- x --><key>files2</key>"},
        {"a name in another case", "Resources/Sample.icns", "resources/Sample.icns"},
        {"a name twice", "Resources/0/f &amp; &lt;7&gt;.txt", "Resources/0/f &amp; &lt;14&gt;.txt"},
        {"a blank at a name's end", "Resources/Sample.icns<", "Resources/Sample.icns <"},
        {"a tab in a name", "Resources/Sample.icns<", "Resources/Sample\ticns<"},
        {"bytes that are not UTF-8", "Resources/Sample.icns<", "Resources/Sample\xff.icns<"},
        {"the last name the first's twin", "Resources/en.lproj/InfoPlist.strings", "Frameworks/Demo.framework", true},
        {"the last name before the first", "Resources/en.lproj/InfoPlist.strings", "Frameworks/A", true},
        {"a false optional last", "<true/>\n\t\t</dict>", "<false/>\n\t\t</dict>", true},
    };
    for (const auto& change : changes) {
        QByteArray changed = written;
        const qsizetype at = change.last ? changed.lastIndexOf(change.from) : changed.indexOf(change.from);
        ASSERT_GE(at, 0) << change.name;
        changed.replace(at, change.from.size(), change.to);
        const auto read = CodeResources::parse(changed);
        const auto objects = CodeResources::parsedByObjects(changed);
        ASSERT_EQ(bool(read), bool(objects)) << change.name;
        if (read)
            EXPECT_EQ(*read, *objects) << change.name;
        else
            EXPECT_EQ(read.error(), objects.error()) << change.name;
        // A check's reading is the same but for the version-1 list of a seal
        // with a version-2 one, which it does not keep.
        const auto checked = CodeResources::parseForCheck(changed);
        ASSERT_EQ(bool(checked), bool(read)) << change.name;
        if (read) {
            CodeResources expected = *read;
            if (expected.hasFiles2)
                expected.files = {};
            EXPECT_EQ(*checked, expected) << change.name;
        } else {
            EXPECT_EQ(checked.error(), read.error()) << change.name;
        }
    }
    const auto checked = CodeResources::parseForCheck(written);
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->files.isEmpty());
    EXPECT_EQ(checked->files2, seal.files2);
    EXPECT_EQ(checked->rules, seal.rules);
}

// A big seal's text is read for a check as it comes, whatever the size of
// its parts and of what is read at once: a seal the straight reader reads
// reads the same, and any other (another layout, a fault in a part read
// alone or across parts, a seal of version 1) is left to the reading of the
// whole text, never read otherwise.
TEST(CodeResources, ASealReadAsItComesReadsAsItsWholeText)
{
    const CodeResources seal = sealOfMany(600);
    const QByteArray written = seal.serialize();
    CodeResources version1 = seal;
    version1.hasFiles2 = false;
    version1.files2 = {};
    CodeResources noFiles = CodeResources::withDefaultRules();
    CodeResources emptyFirst = seal;
    emptyFirst.files = {};
    const struct {
        const char* name;
        QByteArray text;
        bool inParts;   // read in parts, not left to the whole text's reading
    } cases[] = {
        {"as written", written, true},
        {"no files", noFiles.serialize(), true},
        {"an empty first list", emptyFirst.serialize(), true},
        {"a line more at the end", written + "\n", true},
        {"version 1", version1.serialize(), false},
        {"a name out of order far from the last", QByteArray(written).replace("Resources/6/f &amp; &lt;594&gt;.txt", "Resources/0/f"), false},
        {"the second list out of order", QByteArray(written).replace("<key>Resources/Sample.icns</key>", "<key>A</key>"), false},
        {"an entity it does not carry", QByteArray(written).replace("&amp;", "&#38;"), false},
        {"a list without its end", written.left(written.indexOf("\t</dict>\n\t<key>files2</key>")), false},
        {"cut off in the rules", written.left(written.size() - 40), false},
        {"a key twice", QByteArray(written).replace("\t\t\t<key>hash2</key>", "\t\t\t<key>hash</key>"), false},
    };
    for (const auto& c : cases) {
        const std::optional<SealForCheck> whole = detail::readPlainSealForCheck(c.text);
        for (const qsizetype size : {qsizetype(1), qsizetype(9), qsizetype(4096), c.text.size()}) {
            for (const qsizetype atOnce : {qsizetype(512), qsizetype(4 * 1024 * 1024)}) {
                const std::optional<SealForCheck> read = readInParts(c.text, size, atOnce);
                EXPECT_EQ(bool(read), c.inParts) << c.name << ' ' << size << ' ' << atOnce;
                if (read) {
                    ASSERT_TRUE(whole) << c.name;
                    expectSameForCheck(*read, *whole, c.name);
                }
            }
        }
    }
}

// A check finds each entry of its list by its path, whether the seal was
// read straight (paths as views into the text, or undone from entities) or
// through the property list's objects, which a name beyond U+FFFF takes:
// such names sort before those of U+E000-U+FFFF as keys but after them as
// bytes.
TEST(CodeResources, ACheckFindsEveryEntryByItsPathAndNoOther)
{
    CodeResources seal = sampleSeal();
    CodeResourceEntry file;
    file.hash2 = sha256("x");
    for (const QString& name : {QStringLiteral("Resources/m/a\uE000.txt"), QStringLiteral("Resources/m/a\uFFFD.txt"),
                                QStringLiteral("Resources/m/b & <c>.txt"), QStringLiteral("Resources/m/b.txt"), QStringLiteral("~last")}) {
        file.optional = name.contains(QLatin1Char('b'));
        seal.files2.insert(name, file);
    }
    CodeResourceEntry shortHash;   // not a hash's usual size: kept whole
    shortHash.hash2 = QByteArray(3, '\0');
    seal.files2.insert(QStringLiteral("Resources/short"), shortHash);
    CodeResources throughObjects = seal;
    throughObjects.files2.insert(QStringLiteral("Resources/m/a\U0001F600.txt"), file);
    throughObjects.files2.insert(QStringLiteral("Resources/m/a\U0001F600\uE000"), file);
    const QStringList absent{QStringLiteral(""), QStringLiteral("Resources"), QStringLiteral("Resources/m/a"),
                             QStringLiteral("Resources/m/a\U0001F601.txt"), QStringLiteral("Resources/m/b & <c>"),
                             QStringLiteral("~last~"), QString(QChar(0xd83d)), QStringLiteral("Resources/m/a") + QChar(0xd83d) + QStringLiteral(".txt")};
    for (const CodeResources& written : {seal, throughObjects}) {
        const QByteArray bytes = written.serialize();
        const auto checked = SealForCheck::read(bytes);
        ASSERT_TRUE(checked) << checked.error().toStdString();
        EXPECT_EQ(checked->rules2, written.rules2);
        ASSERT_EQ(checked->size(), written.files2.size());
        qsizetype i = 0;
        for (auto it = written.files2.cbegin(); it != written.files2.cend(); ++it, ++i) {
            EXPECT_EQ(checked->path(i), it.key());
            EXPECT_EQ(checked->entry(i), it.value()) << it.key().toStdString();
            EXPECT_EQ(checked->isOptional(i), it.value().optional) << it.key().toStdString();
            EXPECT_EQ(checked->find(it.key()), it.value()) << it.key().toStdString();
        }
        for (const QString& name : absent)
            EXPECT_FALSE(checked->find(name)) << name.toStdString();
    }
    // A version-1 seal is checked by its one list.
    CodeResources version1 = seal;
    version1.hasFiles2 = false;
    version1.files2 = {};
    const auto checked = SealForCheck::read(version1.serialize());
    ASSERT_TRUE(checked);
    EXPECT_FALSE(checked->hasFiles2);
    ASSERT_EQ(checked->size(), version1.files.size());
    EXPECT_EQ(checked->find(QStringLiteral("Resources/Sample.icns")), version1.files.value(QStringLiteral("Resources/Sample.icns")));
}

TEST(CodeResources, TheHeaviestMatchingRuleDecides)
{
    const auto rules2 = CodeResources::defaultRules2();
    const struct {
        const char* path;
        const char* pattern;   // nullptr: no rule
    } cases[] = {
        {"Resources/Sample.icns", "^Resources/"},
        {"Resources/en.lproj/InfoPlist.strings", "^Resources/.*\\.lproj/"},
        {"Resources/en.lproj/locversion.plist", "^Resources/.*\\.lproj/locversion.plist$"},
        {"Resources/Base.lproj/Main.nib", "^Resources/Base\\.lproj/"},
        {"Info.plist", "^Info\\.plist$"},
        {"MacOS/helper", "^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/(Automator|Spotlight|LoginItems))/"},
        {"Resources/.DS_Store", "^(.*/)?\\.DS_Store$"},
        {"README", "^[^/]+$"},
        {"Other/file", "^.*"},
    };
    for (const auto& c : cases) {
        const CodeResourceRule* rule = CodeResources::matchingRule(rules2, QString::fromLatin1(c.path));
        ASSERT_NE(rule, nullptr) << c.path;
        EXPECT_EQ(rule->pattern.toStdString(), c.pattern) << c.path;
    }
    EXPECT_EQ(CodeResources::matchingRule(CodeResources::defaultRules(), QStringLiteral("MacOS/Sample")), nullptr);
    EXPECT_EQ(CodeResources::defaultRules2(false).size(), 10);
}

// Compiled patterns are kept per thread and the keeping is bounded: a rule
// set larger than that bound still decides every path, on a second pass too.
TEST(CodeResources, MatchingStaysRightBeyondTheCompiledPatternBound)
{
    QList<CodeResourceRule> rules;
    for (int i = 0; i < 600; ++i) {
        CodeResourceRule rule;
        rule.pattern = QStringLiteral("^f%1$").arg(i);
        rule.weight = 2;
        rules.append(rule);
    }
    CodeResourceRule catchAll;
    catchAll.pattern = QStringLiteral("^.*");
    rules.append(catchAll);
    for (int pass = 0; pass < 2; ++pass) {
        for (const int i : {0, 299, 599}) {
            const CodeResourceRule* rule = CodeResources::matchingRule(rules, QStringLiteral("f%1").arg(i));
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(rule->pattern, QStringLiteral("^f%1$").arg(i));
        }
        const CodeResourceRule* rule = CodeResources::matchingRule(rules, QStringLiteral("f600"));
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->pattern, QStringLiteral("^.*"));
    }
}

// The compiled patterns a thread keeps for a rule list belong to that list's
// patterns only: more lists of one size than are kept, taken in turn, and a
// list whose pattern changes after a match, each decide by their own rules.
TEST(CodeResources, EachRuleListDecidesByItsOwnPatterns)
{
    const auto listOf = [](const QString& a, const QString& b) {
        CodeResourceRule first;
        first.pattern = a;
        first.weight = 2;
        CodeResourceRule second;
        second.pattern = b;
        return QList<CodeResourceRule>{first, second};
    };
    QList<QList<CodeResourceRule>> lists;
    for (int i = 0; i < 7; ++i)
        lists.append(listOf(QStringLiteral("^d%1/").arg(i), QStringLiteral("^.*")));
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < lists.size(); ++i) {
            const CodeResourceRule* rule = CodeResources::matchingRule(lists[i], QStringLiteral("d%1/x").arg(i));
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(rule->pattern, QStringLiteral("^d%1/").arg(i));
            rule = CodeResources::matchingRule(lists[i], QStringLiteral("d%1/x").arg((i + 1) % lists.size()));
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(rule->pattern, QStringLiteral("^.*"));
        }
    }
    QList<CodeResourceRule> changing = listOf(QStringLiteral("^a/"), QStringLiteral("^b/"));
    EXPECT_NE(CodeResources::matchingRule(changing, QStringLiteral("a/x")), nullptr);
    changing[0].pattern = QStringLiteral("^c/");
    EXPECT_EQ(CodeResources::matchingRule(changing, QStringLiteral("a/x")), nullptr);
    const CodeResourceRule* rule = CodeResources::matchingRule(changing, QStringLiteral("c/x"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->pattern, QStringLiteral("^c/"));
}

// A rule decides a path exactly when its expression matches it, whatever
// shape the pattern has: the quick look at a path's start may only pass over
// paths the expression would refuse, never one it takes.
TEST(CodeResources, ARuleMatchesExactlyWhatItsExpressionMatches)
{
    const QStringList patterns = {
        "^Resources/", "^Resources/.*\\.lproj/", "^Resources/.*\\.lproj/locversion.plist$", "^Info\\.plist$",
        "^version\\.plist$", "^embedded\\.provisionprofile$", "^(Frameworks|PlugIns|Library/(Spotlight|LoginItems))/",
        "^[^/]+$", "^.*", ".*\\.dSYM($|/)", "^(.*/)?\\.DS_Store$", "Resources/",
        // A quantifier makes the character before it optional or repeated.
        "^Resources?/", "^Res*ources/", "^Resx*ources/", "^Resourcesx?/", "^Res{0}ources/", "^Info\\.?plist$",
        "^Resourc(es)?/",
        // Alternatives at the top level, and inside a group after a start.
        "^Resources/|^MacOS/", "^Info|plist$", "^a|b", "^Contents(/Resources|/MacOS)/", "^\\(a|b\\)",
        // Options, quoting, escapes that are not characters, classes.
        "^(?i)resources/", "^Res(?i)OURCES/", "^\\QRes.ources\\E/", "^\\x52esources/", "^\\d", "^[R]esources/",
        "^[|]x|Info", "^Re\\sources/", "^R\\esources/",
        // Not anchored, anchored later, not ASCII, not valid.
        "Info\\.plist$", "x^Info", "^Ré/", "^Resources/(",
        // Text the path must hold somewhere, beside quantifiers and groups.
        "Info(\\.plist)?$", "^a.*b\\.c$", "(ab)+c", "ab{2}c", "a{1,3}b", "^x{2}", "\\.DS_Store|x", "x$|y", "s\\.?p",
        "\\x52es", "\\p{Lu}es", "\\cRes", "\\052es", "^(\\)a|b)c", "ources/$", "Res[a-z]*/",
        // Shapes decided without the expression, and near misses of them.
        ".*", "^", "^$", "^Resources/.*", "^Info\\.plist\\$", "^Info\\.plist\\\\$", "^a\\.*", "^a\\\\.*", "^a.*$",
        "^[^/]+", "^[^/]*$", "^Info.plist$", "^ab\\/c", "^a b-c_d,e:f;g=h!i@j%k&l~m<n>o'p\"q$", "^a\\$b",
        "^(MacOS|Library/(Spotlight|LoginItems))/$", "^(a|)b", "^()a", "^(a|b)?c", "^(a|b)*", "^(?:a|b)/", "^(a(b|c)", "^a)|b",
        "^(a|b))", "^((((((((((a))))))))))", "^(a|b)(c|d)$", "^(x|Info)\\.plist$", "^(Resources/|MacOS/).*",
    };
    const QStringList paths = {
        "Resources/Sample.icns", "Resources/en.lproj/locversion.plist", "resources/x", "RESOURCES/x", "Resource/x",
        "Resourcesx/x", "Ressssources/x", "Reources/x", "Resources", "Info.plist", "Info.plist\n", "Infoplist",
        "Info.plist.bak", "xInfo.plist", "MacOS/Sample", "Frameworks/A.framework", "Library/LoginItems/x", "a", "b",
        "(a", "b)", "Contents/Resources/x", "Contents/MacOS/x", "Res.ources/x", "R/", "Ré/x", "Re sources/x",
        "9lives", "x.dSYM/Contents", "sub/.DS_Store", ".DS_Store", "", "plist",
        "aab", "aaab", "xx", "ab.c", "a/b.c", "abababc", "y", "sp", "s.p", "*es", "Res", ")ac", "bc", "ources/",
        QString(QChar(0xD800)), QStringLiteral("a") + QChar(0xDC00) + "Info.plist",
        "\n", "a\n", "a\nb", "a/\n", "Info.plist\n\n", "Info\\.plist", "Info.plist$", "Info.plist\\", "a.", "a\\x",
        "ab/c", "a b-c_d,e:f;g=h!i@j%k&l~m<n>o'p\"q", "a b-c_d,e:f;g=h!i@j%k&l~m<n>o'p\"q\n", "a$b", "Resources/x.lproj/y",
        QString(QChar(0xD800)) + "/x", QStringLiteral("Info.plist") + QChar(0xD800),
        "MacOS/", "Library/Spotlight/", "Library/LoginItems/\n", "Library/x/", "b", "ab", "bd", "ad\n", "a)", "a/",
        "x.plist", "Info.plist", "MacOS/x", QStringLiteral("Resources/") + QChar(0xD83D) + QChar(0xDE00),
    };
    for (const QString& pattern : patterns) {
        const QRegularExpression expression(pattern);
        CodeResourceRule rule;
        rule.pattern = pattern;
        for (const QString& path : paths)
            EXPECT_EQ(CodeResources::matchingRule({rule}, path) != nullptr, expression.match(path).hasMatch())
                << pattern.toStdString() << " against " << path.toStdString();
    }
}

TEST(CodeResources, MalformedSealsAreRefused)
{
    const auto plist = [](const char* body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") + body + "</plist>";
    };
    const struct {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"not a plist", "CodeResources: the property list cannot be read"},
        {plist("<array/>"), "CodeResources: the property list is not a dictionary"},
        {plist("<dict><key>rules</key><dict/></dict>"), "CodeResources: neither files nor files2 is present"},
        {plist("<dict><key>files2</key><array/></dict>"), "CodeResources: files2 is not a dictionary"},
        {plist("<dict><key>files2</key><dict><key>a</key><string>x</string></dict></dict>"),
         "CodeResources: files2 entry \"a\" is neither data nor a dictionary"},
        {plist("<dict><key>files2</key><dict><key>a</key><dict><key>hash2</key><string>x</string></dict></dict></dict>"),
         "CodeResources: files2 entry \"a\": hash2 is not data"},
        {plist("<dict><key>files2</key><dict><key>a</key><dict><key>optional</key><true/></dict></dict></dict>"),
         "CodeResources: files2 entry \"a\" has no hash, symlink or cdhash"},
        {plist("<dict><key>files2</key><dict/><key>rules2</key><dict><key>^(</key><true/></dict></dict>"),
         "CodeResources: rules2 rule \"^(\" is not a valid regular expression"},
        {plist("<dict><key>files2</key><dict/><key>rules2</key><dict><key>^a</key><dict><key>weight</key><string>9</string></dict></dict></dict>"),
         "CodeResources: rules2 rule \"^a\": weight is not a number"},
    };
    for (const auto& c : cases) {
        auto result = CodeResources::parse(c.bytes);
        ASSERT_FALSE(result) << c.message;
        EXPECT_TRUE(result.error().startsWith(QLatin1String(c.message))) << result.error().toStdString();
    }
    // A version-1 seal reads as one.
    auto v1 = CodeResources::parse(plist("<dict><key>files</key><dict><key>a</key><data>AAAA</data></dict></dict>"));
    ASSERT_TRUE(v1) << v1.error().toStdString();
    EXPECT_FALSE(v1->hasFiles2);
    EXPECT_EQ(v1->files.value(QStringLiteral("a")).hash, QByteArray(3, '\0'));
    // A seal with only its version-1 list keeps it for a check.
    const auto checked = CodeResources::parseForCheck(plist("<dict><key>files</key><dict><key>a</key><data>AAAA</data></dict></dict>"));
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->files, v1->files);
}

} // namespace
