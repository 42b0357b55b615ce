#include "platform/core/Workers.h"
#include "platform/security/BundleLayout.h"
#include "platform/security/BundleSealer.h"
#include "platform/security/CodeResources.h"
#include "platform/security/CodeSigner.h"
#include "platform/security/SignedItem.h"
#include "tests/platform/security/SignerTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kx::codesign::BundleLayout;
using kx::codesign::BundleSealer;
using kx::codesign::CodeResources;
using kx::codesign::CodeSigner;
using kx::codesign::CodeSigningSettings;
using kx::codesign::SignedItem;
using namespace signertest;

// The nested code of the sample application, innermost first.
const QStringList kNested = {
    "Contents/Frameworks/Demo.framework",
    "Contents/PlugIns/Widget.appex",
    "Contents/Helpers/sample-tool",
};

class BundleSigningTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        m_app = sandbox().path("Sample.app");
        copyTree(kxtest::fixture("bundle/Sample.app"), m_app);
    }

    static CodeSigningSettings adhoc()
    {
        CodeSigningSettings settings;
        settings.force = true;
        return settings;
    }

    kx::Expected<kx::codesign::SigningResult, kx::codesign::SigningFailure> sign(const QString& relative)
    {
        return CodeSigner(adhoc()).sign(relative.isEmpty() ? m_app : m_app + "/" + relative);
    }

    void signInsideOut()
    {
        for (const QString& nested : kNested) {
            auto result = sign(nested);
            ASSERT_TRUE(result) << nested.toStdString() << ": " << result.error().message.toStdString();
        }
        auto result = sign({});
        ASSERT_TRUE(result) << result.error().message.toStdString() << " " << result.error().subcomponent.toStdString();
        EXPECT_EQ(result->format, "app bundle with Mach-O universal (x86_64 arm64)");
        EXPECT_EQ(result->identifier, "com.example.sample");
    }

    // What a validator compares: the seal made now against the one stored.
    bool sealStillHolds() const
    {
        auto layout = BundleLayout::resolve(m_app);
        auto now = BundleSealer::seal(*layout);
        auto stored = CodeResources::parse(readBytes(layout->sealPath));
        return now && stored && *now == *stored;
    }

    // The seal's text as writeSealText() gives it, its pieces joined.
    static QByteArray pieceByPiece(const BundleLayout& layout)
    {
        QByteArray joined;
        auto written = BundleSealer::writeSealText(layout, [&](QByteArrayView piece) { joined += piece; });
        return written ? joined : QByteArray("<failed>");
    }

    QString m_app;
};

TEST_F(BundleSigningTest, InsideOutSigningSealsResourcesAndRecordsNestedCode)
{
    signInsideOut();
    const SignedItem app = readItem(m_app);
    ASSERT_TRUE(app.hasSeal);
    EXPECT_TRUE(app.verifyBlobs());
    const auto& cd = app.primarySignature()->primary().directory;
    EXPECT_NE(cd.specialSlotHash(1), QByteArray(32, '\0'));   // Info.plist bound
    EXPECT_NE(cd.specialSlotHash(3), QByteArray(32, '\0'));   // seal bound

    auto seal = CodeResources::parse(app.sealBytes);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->rules2.size(), 13);
    for (const QString& nested : kNested) {
        const QString key = nested.mid(QStringLiteral("Contents/").size());
        ASSERT_TRUE(seal->files2.contains(key)) << key.toStdString();
        const SignedItem item = readItem(m_app + "/" + nested);
        EXPECT_EQ(seal->files2.value(key).cdhash, item.cdhash());
        EXPECT_EQ(seal->files2.value(key).requirement, item.designatedRequirementText());
    }
    EXPECT_TRUE(seal->files2.value("Resources/en.lproj/Localizable.strings").optional);
    EXPECT_TRUE(seal->files2.value("Resources/Read Me \"first\".txt").hash2);
    EXPECT_TRUE(seal->files.value("Resources/Sample.icns").hash);
    EXPECT_FALSE(seal->files2.contains("Info.plist"));
    EXPECT_FALSE(seal->files2.contains("PkgInfo"));
    EXPECT_FALSE(seal->files2.contains("MacOS/Sample"));

    // A framework seals its version folder, Info.plist included.
    const SignedItem framework = readItem(m_app + "/Contents/Frameworks/Demo.framework");
    EXPECT_EQ(framework.formatText(), "bundle with Mach-O universal (x86_64 arm64)");
    auto frameworkSeal = CodeResources::parse(framework.sealBytes);
    ASSERT_TRUE(frameworkSeal);
    EXPECT_TRUE(frameworkSeal->files2.contains("Resources/Info.plist"));
    EXPECT_TRUE(QFile::exists(m_app + "/Contents/Frameworks/Demo.framework/Versions/A/_CodeSignature/CodeResources"));
    EXPECT_TRUE(sealStillHolds());
}

// Signing in a tree its caller syncs before publishing writes the main
// executable's signed bytes over the file itself, as it does a nested one's,
// so no freed blocks wait on the disk; an executable with a second name is
// still replaced by rename, leaving the other name as it was, and without
// the deferral every executable goes the rename way.
TEST_F(BundleSigningTest, AMainExecutableIsRewrittenInPlaceOnlyWhenTheSyncIsDeferredAndItHasOneName)
{
    const auto inode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const QString executable = m_app + "/Contents/MacOS/Sample";
    const QString secondName = sandbox().path("second-name");
    struct Case {
        const char* name;
        bool deferred;
        bool hardLinked;
        bool inodeKept;
    };
    for (const Case& row : {Case{"deferred", true, false, true}, Case{"deferred, second name", true, true, false},
                            Case{"not deferred", false, false, false}}) {
        SCOPED_TRACE(row.name);
        QDir(m_app).removeRecursively();
        QFile::remove(secondName);
        copyTree(kxtest::fixture("bundle/Sample.app"), m_app);
        sandbox().setEnv(CodeSigner::kDeferSyncVariable, row.deferred ? std::optional<QByteArray>("1") : std::nullopt);
        if (row.hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(executable).constData(), QFile::encodeName(secondName).constData()), 0);
        }
        const QByteArray unsignedBytes = readBytes(executable);
        const ino_t before = inode(executable);
        signInsideOut();
        EXPECT_EQ(inode(executable) == before, row.inodeKept);
        EXPECT_TRUE(readItem(m_app).verifyBlobs());
        EXPECT_TRUE(sealStillHolds());
        EXPECT_TRUE(QFileInfo(executable).isExecutable());
        if (row.hardLinked) {
            EXPECT_EQ(readBytes(secondName), unsignedBytes);
        }
    }
}

// The seal's digests are made on many threads; each must still be its own
// file's, as sha1sum and sha256sum compute them.
TEST_F(BundleSigningTest, SealDigestsOfManyFilesAreEachFilesOwn)
{
    QDir().mkpath(m_app + "/Contents/Resources/many/deeper");
    QStringList relative;
    for (int i = 0; i < 48; ++i) {
        const QString name = QStringLiteral("Resources/many/%1f%2.bin").arg(i % 3 ? QString() : QStringLiteral("deeper/")).arg(i);
        QByteArray bytes;
        for (int j = 0; j < (i * 7919) % 70000; ++j)
            bytes.append(char((i * 31 + j * 7) & 0xff));
        writeBytes(m_app + "/Contents/" + name, bytes);
        relative.append(name);
    }
    signInsideOut();
    auto seal = CodeResources::parse(readItem(m_app).sealBytes);
    ASSERT_TRUE(seal);

    QStringList paths;
    for (const QString& name : relative)
        paths.append(m_app + "/Contents/" + name);
    const auto sums256 = kxtest::runProgram(QStringLiteral("sha256sum"), paths);
    const auto sums1 = kxtest::runProgram(QStringLiteral("sha1sum"), paths);
    ASSERT_TRUE(sums256.ok()) << sums256;
    ASSERT_TRUE(sums1.ok()) << sums1;
    const QStringList lines256 = sums256.outLines();
    const QStringList lines1 = sums1.outLines();
    ASSERT_EQ(lines256.size(), relative.size());
    ASSERT_EQ(lines1.size(), relative.size());
    for (qsizetype i = 0; i < relative.size(); ++i) {
        const QString& key = relative[i];
        ASSERT_TRUE(seal->files2.contains(key)) << key.toStdString();
        EXPECT_EQ(seal->files2.value(key).hash2->toHex(), lines256[i].section(' ', 0, 0).toLatin1()) << key.toStdString();
        ASSERT_TRUE(seal->files.contains(key)) << key.toStdString();
        EXPECT_EQ(seal->files.value(key).hash->toHex(), lines1[i].section(' ', 0, 0).toLatin1()) << key.toStdString();
    }
    EXPECT_TRUE(sealStillHolds());
}

TEST_F(BundleSigningTest, ChangesToSealedResourcesOrInfoPlistAreCaught)
{
    signInsideOut();
    writeBytes(m_app + "/Contents/Resources/de.lproj/Localizable.strings", "\"Hallo\" = \"Servus\";\n");
    EXPECT_FALSE(sealStillHolds());

    signInsideOut();
    EXPECT_TRUE(sealStillHolds());
    writeBytes(m_app + "/Contents/Resources/Extra.txt", "added\n");
    EXPECT_FALSE(sealStillHolds());

    signInsideOut();
    QByteArray info = readBytes(m_app + "/Contents/Info.plist");
    info.replace("1.2.3", "1.2.4");
    writeBytes(m_app + "/Contents/Info.plist", info);
    EXPECT_FALSE(readItem(m_app).verifyBlobs());
}

TEST_F(BundleSigningTest, OuterCodeCannotBeSealedBeforeItsNestedCode)
{
    // The framework is unsigned: sealing the application names it.
    auto outerFirst = sign({});
    ASSERT_FALSE(outerFirst);
    EXPECT_EQ(outerFirst.error().message, "code object is not signed at all");
    EXPECT_EQ(outerFirst.error().subcomponent, m_app + "/Contents/Frameworks/Demo.framework");
    EXPECT_FALSE(QFile::exists(m_app + "/Contents/_CodeSignature/CodeResources"));

    // Signing the framework after the application leaves a stale record behind.
    signInsideOut();
    const QByteArray recorded = *CodeResources::parse(readItem(m_app).sealBytes)->files2.value("Frameworks/Demo.framework").cdhash;
    auto settings = adhoc();
    settings.identifier = QStringLiteral("com.example.demo.changed");
    ASSERT_TRUE(CodeSigner(settings).sign(m_app + "/Contents/Frameworks/Demo.framework"));
    EXPECT_NE(readItem(m_app + "/Contents/Frameworks/Demo.framework").cdhash(), recorded);
    EXPECT_FALSE(sealStillHolds());
}

// Signer and validator agree on the version a framework's Current link names:
// only the name of a folder beside it, never a path that could lead elsewhere.
TEST_F(BundleSigningTest, FrameworkCurrentLinkMustNameASiblingVersion)
{
    const QString framework = m_app + "/Contents/Frameworks/Demo.framework";
    EXPECT_EQ(BundleLayout::currentVersionFolder(framework), framework + "/Versions/A");
    ASSERT_TRUE(sign("Contents/Frameworks/Demo.framework"));
    for (const QString& target : {framework + "/Versions/A", QStringLiteral("../Versions/A"), QStringLiteral("B")}) {
        QFile::remove(framework + "/Versions/Current");
        ASSERT_TRUE(QFile::link(target, framework + "/Versions/Current"));
        EXPECT_EQ(BundleLayout::currentVersionFolder(framework), QString()) << target.toStdString();
        EXPECT_FALSE(BundleLayout::resolve(framework)) << target.toStdString();
        EXPECT_FALSE(sign("Contents/Frameworks/Demo.framework")) << target.toStdString();
    }
}

TEST_F(BundleSigningTest, ScriptsInCodePlacesMustBeSignedFirst)
{
    signInsideOut();
    const QString script = m_app + "/Contents/MacOS/launch.sh";
    writeBytes(script, "#!/bin/sh\nexec \"$(dirname \"$0\")/Sample\"\n");
    auto refused = sign({});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "code object is not signed at all");
    EXPECT_EQ(refused.error().subcomponent, script);

    ASSERT_TRUE(CodeSigner(adhoc()).sign(script));
    auto sealed = sign({});
    ASSERT_TRUE(sealed) << sealed.error().message.toStdString();
    auto seal = CodeResources::parse(readItem(m_app).sealBytes);
    EXPECT_TRUE(seal->files2.value("MacOS/launch.sh").cdhash);
}

// The seal is decided on several threads and its text written in parts on
// several more; its bytes must be those one thread makes, and those the
// property list writer makes of the same seal: over a tree of many subtrees,
// with links, omitted and optional files, nested code, and more entries than
// one part of the text holds.
// The seal reads a file by its name in its folder as listed, with more
// folders than it keeps open at once, and leaves none of them open.
TEST_F(BundleSigningTest, SealReadsEachFileInItsOwnFolderAndLeavesNoFolderOpen)
{
    QStringList relative;
    QStringList paths;
    for (int i = 0; i < 300; ++i) {
        // The same name in every folder, so a file read from the wrong one shows.
        const QString name = QStringLiteral("Resources/d%1/%2/same.txt").arg(i % 7).arg(i);
        writeBytes(m_app + "/Contents/" + name, QByteArray::number(i).repeated(1 + i % 5));
        relative.append(name);
        paths.append(m_app + "/Contents/" + name);
    }
    signInsideOut();
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
    auto layout = BundleLayout::resolve(m_app);
    ASSERT_TRUE(layout);
    const qsizetype before = openDescriptors();
    auto seal = BundleSealer::seal(*layout);
    ASSERT_TRUE(seal) << seal.error().message.toStdString();
    EXPECT_EQ(openDescriptors(), before);

    const auto sums = kxtest::runProgram(QStringLiteral("sha256sum"), paths);
    ASSERT_TRUE(sums.ok()) << sums;
    const QStringList lines = sums.outLines();
    ASSERT_EQ(lines.size(), relative.size());
    for (qsizetype i = 0; i < relative.size(); ++i)
        EXPECT_EQ(seal->files2.value(relative[i]).hash2.value_or(QByteArray()).toHex(), lines[i].section(' ', 0, 0).toLatin1())
            << relative[i].toStdString();
    EXPECT_TRUE(sealStillHolds());
}

TEST_F(BundleSigningTest, SealIsTheSameByteForByteWithOneWorkerOrSeveral)
{
    // More files than the walk lets wait for their deciding: with one worker
    // the walk itself decides the oldest once it is that far ahead.
    for (int group = 0; group < 7; ++group) {
        for (int i = 0; i < 170; ++i)
            writeBytes(m_app + QStringLiteral("/Contents/Resources/group%1/%2/f%3.txt").arg(group).arg(i % 4).arg(i),
                       QByteArray::number(group * 1000 + i).repeated(1 + i % 9));
        writeBytes(m_app + QStringLiteral("/Contents/Resources/group%1/.DS_Store").arg(group), "omitted");
        writeBytes(m_app + QStringLiteral("/Contents/Resources/group%1/en.lproj/Local.strings").arg(group), "\"a\" = \"b\";\n");
        ASSERT_TRUE(QFile::link(QStringLiteral("../Sample.icns"), m_app + QStringLiteral("/Contents/Resources/group%1/icon").arg(group)));
    }
    writeBytes(m_app + "/Contents/Resources/a&b <c>.txt", "escaped in the text");
    signInsideOut();
    auto layout = BundleLayout::resolve(m_app);
    ASSERT_TRUE(layout);
    QList<QByteArray> bytes;
    for (const unsigned workers : {1u, 6u}) {
        const kx::WorkerCountForTests count(workers);
        auto seal = BundleSealer::seal(*layout);
        ASSERT_TRUE(seal) << seal.error().message.toStdString();
        ASSERT_GT(seal->files2.size(), 1100);
        EXPECT_EQ(seal->files2.value("Resources/group3/icon").symlink, QStringLiteral("../Sample.icns"));
        EXPECT_TRUE(seal->files2.value("Resources/group3/en.lproj/Local.strings").optional);
        EXPECT_FALSE(seal->files2.contains("Resources/group3/.DS_Store"));
        EXPECT_TRUE(seal->files2.value("Frameworks/Demo.framework").cdhash);
        // The version-1 list holds each resource file of the second, by its SHA-1.
        QStringList resourceFiles;
        for (auto it = seal->files2.cbegin(); it != seal->files2.cend(); ++it)
            if (it.key().startsWith(QStringLiteral("Resources/")) && it.value().hash2)
                resourceFiles.append(it.key());
        EXPECT_EQ(seal->files.keys(), resourceFiles) << workers;
        EXPECT_EQ(seal->files.value("Resources/group3/1/f5.txt").hash,
                  QCryptographicHash::hash(QByteArray::number(3005).repeated(6), QCryptographicHash::Sha1));
        bytes.append(seal->serialize());
        EXPECT_EQ(bytes.last(), seal->serializedByObjects()) << workers;
        auto text = BundleSealer::sealText(*layout);
        ASSERT_TRUE(text) << text.error().message.toStdString();
        EXPECT_EQ(*text, bytes.last()) << workers;
        EXPECT_EQ(pieceByPiece(*layout), bytes.last()) << workers;
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(bytes[0], readItem(m_app).sealBytes);
    // A name the text cannot carry straight (a blank at its end) sends the
    // whole seal through the property list's objects: the same bytes still.
    writeBytes(m_app + "/Contents/Resources/group2/blank at the end ", "x");
    auto seal = BundleSealer::seal(*layout);
    ASSERT_TRUE(seal);
    ASSERT_TRUE(seal->files2.contains("Resources/group2/blank at the end "));
    auto text = BundleSealer::sealText(*layout);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, seal->serialize());
    EXPECT_TRUE(CodeResources::parse(*text) && *CodeResources::parse(*text) == *seal);
    EXPECT_EQ(pieceByPiece(*layout), *text);
}

// The seal is written to its new file while the bundle is walked: a seal
// folder that a link inside the bundle puts among the sealed files must not
// see that new file sealed.
TEST_F(BundleSigningTest, ASealFolderLinkedIntoTheSealedFilesNeverSealsTheSealBeingWritten)
{
    ASSERT_TRUE(QDir().mkpath(m_app + "/Contents/Resources/Signature"));
    ASSERT_TRUE(QFile::link(QStringLiteral("Resources/Signature"), m_app + "/Contents/_CodeSignature"));
    signInsideOut();
    const QStringList stored = QDir(m_app + "/Contents/Resources/Signature").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(stored, QStringList({"CodeResources"}));
    auto seal = CodeResources::parse(readBytes(m_app + "/Contents/Resources/Signature/CodeResources"));
    ASSERT_TRUE(seal);
    EXPECT_TRUE(seal->files2.contains("Resources/Sample.icns"));
    for (const QString& key : seal->files2.keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("Resources/Signature"))) << key.toStdString();
}

// The executable is signed after the seal's new file is written: when its
// signing fails, the bundle is left as it was, no seal, no new file beside
// one and no signature folder made for it.
TEST_F(BundleSigningTest, AFailedSigningOfTheExecutableLeavesNoSealOrFolderBehind)
{
    const auto tree = [&] {
        QStringList items;
        QDirIterator it(m_app, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            items.append(it.filePath().mid(m_app.size() + 1) + " " + QString::number(it.fileInfo().size()));
        }
        items.sort();
        return items;
    };
    for (const bool signedBefore : {false, true}) {
        SCOPED_TRACE(signedBefore ? "signed before" : "never signed");
        QDir(m_app).removeRecursively();
        copyTree(kxtest::fixture("bundle/Sample.app"), m_app);
        for (const QString& nested : kNested)
            ASSERT_TRUE(sign(nested));
        if (signedBefore) {
            ASSERT_TRUE(sign({}));
        }
        const QStringList before = tree();
        const QByteArray sealBefore = signedBefore ? readBytes(m_app + "/Contents/_CodeSignature/CodeResources") : QByteArray();
        CodeSigningSettings settings = adhoc();
        settings.entitlements = QByteArray("not a property list");
        auto result = CodeSigner(settings).sign(m_app);
        ASSERT_FALSE(result);
        EXPECT_EQ(tree(), before);
        if (signedBefore) {
            EXPECT_EQ(readBytes(m_app + "/Contents/_CodeSignature/CodeResources"), sealBefore);
        }
    }
}

// Of several problems in different subtrees the seal names the one a walk
// in name order meets first, however many threads decided the items.
TEST_F(BundleSigningTest, FirstProblemInWalkOrderFailsTheSealWithOneWorkerOrSeveral)
{
    struct Case {
        const char* name;
        std::function<void(const QString& app)> damage;
        QString message;
        QString subcomponent;   // relative to the app
    };
    const QString script = QStringLiteral("#!/bin/sh\nexit 0\n");
    const QList<Case> cases{
        {"scripts in two code places",
         [&](const QString& app) {
             writeBytes(app + "/Contents/MacOS/launch.sh", script.toUtf8());
             writeBytes(app + "/Contents/Helpers/later.sh", script.toUtf8());
         },
         "code object is not signed at all", "Contents/Helpers/later.sh"},
        {"an unsigned bundle after an unsigned script",
         [&](const QString& app) {
             copyTree(kxtest::fixture("bundle/Sample.app/Contents/PlugIns/Widget.appex"), app + "/Contents/PlugIns/Another.appex");
             writeBytes(app + "/Contents/MacOS/launch.sh", script.toUtf8());
         },
         "code object is not signed at all", "Contents/MacOS/launch.sh"},
        {"an unsigned bundle before an unsigned script and many resources",
         [&](const QString& app) {
             for (int i = 0; i < 200; ++i)
                 writeBytes(app + QStringLiteral("/Contents/Resources/many/r%1.txt").arg(i), QByteArray::number(i));
             copyTree(kxtest::fixture("bundle/Sample.app/Contents/Frameworks/Demo.framework"), app + "/Contents/Frameworks/Zeta.framework");
             writeBytes(app + "/Contents/MacOS/launch.sh", script.toUtf8());
         },
         "code object is not signed at all", "Contents/Frameworks/Zeta.framework"},
    };
    for (const Case& c : cases) {
        QDir(m_app).removeRecursively();
        copyTree(kxtest::fixture("bundle/Sample.app"), m_app);
        signInsideOut();
        c.damage(m_app);
        auto layout = BundleLayout::resolve(m_app);
        ASSERT_TRUE(layout);
        for (const unsigned workers : {1u, 6u}) {
            const kx::WorkerCountForTests count(workers);
            auto seal = BundleSealer::seal(*layout);
            ASSERT_FALSE(seal) << c.name << " " << workers;
            EXPECT_EQ(seal.error().message, c.message) << c.name << " " << workers;
            EXPECT_EQ(seal.error().subcomponent, m_app + "/" + c.subcomponent) << c.name << " " << workers;
            auto text = BundleSealer::sealText(*layout);
            ASSERT_FALSE(text) << c.name << " " << workers;
            EXPECT_EQ(text.error().message, c.message) << c.name << " " << workers;
            EXPECT_EQ(text.error().subcomponent, seal.error().subcomponent) << c.name << " " << workers;
            qsizetype pieces = 0;
            auto written = BundleSealer::writeSealText(*layout, [&](QByteArrayView) { ++pieces; });
            ASSERT_FALSE(written) << c.name << " " << workers;
            EXPECT_EQ(written.error().message, c.message) << c.name << " " << workers;
            EXPECT_EQ(written.error().subcomponent, seal.error().subcomponent) << c.name << " " << workers;
            EXPECT_EQ(pieces, 0) << c.name << " " << workers;
        }
    }
}

} // namespace
