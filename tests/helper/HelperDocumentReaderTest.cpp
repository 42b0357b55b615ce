// The helper's document reader: the channel rule, what it skips, its failures
// and their reasons, and documents reached through a link.

#include "helper/HelperDocumentReader.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileLinks.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/kit/DataFolderSetting.h"

#include "tests/helper/HelperTestSupport.h"
#include "tests/support/FixtureLinks.h"

namespace kxtest {
namespace {

// Packages are laid out in a sandbox and opened through the helper's reader, and the tests then
// look at two results together: the document and the message. No document means that the reading
// failed. A document with locked set means that it opened although the message held a reason,
// either found by this read or already there when it began. Because the message works in both
// directions, it has to be empty before a read that is expected to leave the document unlocked or
// to explain only itself.
TEST_F(HelperDocumentTest, ChannelRule)
{
    // stored is a fragment of the settings text, with its own trailing comma, so that it can stand
    // in front of the UUID entry; channel is the number the document must then report.
    struct Case {
        const char* stored;
        quint64 channel;
    };
    // A missing key and a stored 0 both give channel 1, while the real number 2.0 is taken as the
    // whole number 2.
    const QList<Case> cases = {{"", 1}, {"'channel': 0,", 1}, {"'channel': 2.0,", 2}, {"'channel': 8,", 8}};
    // A channel that is no number, or a number that is no channel, is
    // refused (see the table of bad documents).
    // Every row's settings file in one python run.
    QList<plistlib::FileToWrite> files;
    // The list's size before each append numbers the package, so the rows become c0.kx4 to c3.kx4.
    // The loop below counts the same way and must keep the same order. The last row's text is
    // {'channel': 8, 'UUID': 'u'}.
    for (const Case& c : cases)
        files.append({sandbox().path(QStringLiteral("c%1.kx4/mainData.plist").arg(files.size())),
                      QStringLiteral("{%1 'UUID': 'u'}").arg(QLatin1String(c.stored))});
    ASSERT_TRUE(plistlib::write(files));
    int index = 0;
    for (const Case& c : cases) {
        const QString package = sandbox().path(QStringLiteral("c%1.kx4").arg(index++));
        QString message;
        const auto document = open(package, message);
        // Stops the test here, since the document is dereferenced just below.
        ASSERT_TRUE(document);
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_EQ(document->channel(), c.channel) << c.stored;
    }
}

// Format and build numbers far above the usual do not keep a document from opening, and neither
// does broken text in a value the helper has no use for: the message stays empty.
TEST_F(HelperDocumentTest, WhatTheHelperSkipsAndTheDefaultsItKeeps)
{
    const QString package = sandbox().path("Newer.kx4");
    writeSettings(package, QStringLiteral(
        "{'appInfo': {'formatIdentifier': 99, 'build': 99999, 'version': '9.0'},"
        " 'packing': {'nameCleaning': 13},"
        " 'bundleContentsCollapsed': '{broken',"
        " 'versionNumberCustomFormat': 'only-left',"
        " 'destination': {'path': '/out'},"
        " 'scriptGeneratorSettings': {'debugLogPath': '/tmp/x.log'}}"));
    QString message;
    const auto document = open(package, message);
    ASSERT_TRUE(document);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    // The file does have a packing section and has none for submission, yet both come back as
    // absent.
    EXPECT_FALSE(document->packing());
    EXPECT_FALSE(document->submission());
    // Cleaning is the opposite case: the file has no such section, but the object exists with its
    // defaults. Comparing with QString() accepts a null and an empty text alike.
    ASSERT_TRUE(document->cleaning());
    EXPECT_EQ(document->cleaning()->allowedArchitecturesWeb(), QString());
    EXPECT_EQ(document->cleaning()->allowedArchitecturesAppStore(), QString());
    // A format with a single part fills the first half of the pair and leaves the second empty.
    EXPECT_EQ(document->versionNumberCustomFormat.first, QStringLiteral("only-left"));
    EXPECT_EQ(document->versionNumberCustomFormat.second, QString());
    EXPECT_EQ(document->destination->value(QStringLiteral("path")).toString(), QStringLiteral("/out"));
    // The dictionary holds what the file gave it; no options entry is added for the missing one.
    EXPECT_FALSE(document->destination->hasKey(QStringLiteral("options")));
    EXPECT_EQ(document->scriptGeneratorSettings->value(QStringLiteral("debugLogPath")).toString(), QStringLiteral("/tmp/x.log"));
}

TEST_F(HelperDocumentTest, FailuresAndReasons)
{
    QString message;
    // Calls the reader directly, because open() takes a path and this item has none.
    EXPECT_FALSE(kxhelper::documentWithFile(kx::FileItem(), message));
    EXPECT_EQ(message, QStringLiteral("The file is invalid (no path)"));

    message.clear();
    EXPECT_FALSE(open(sandbox().path("gone.kx4"), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("The file can no longer be found at \"")));

    // The right extension is not enough: this one is a plain file, where a document is a folder.
    writeFile(sandbox().path("plain.kx4"), "x");
    message.clear();
    EXPECT_FALSE(open(sandbox().path("plain.kx4"), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Don't recognize this file type")));

    // No settings file: a document with defaults, locked, and the reason.
    QDir().mkpath(sandbox().path("Empty.kx4"));
    message.clear();
    const auto empty = open(sandbox().path("Empty.kx4"), message);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->locked);
    EXPECT_EQ(message, QStringLiteral("Unable to read mainData as it doesn't exist, possible file corruption."));

    // A message handed in marks the document locked even when reading succeeds.
    writeSettings(sandbox().path("Good.kx4"), QStringLiteral("{'channel': 2}"));
    message = QStringLiteral("earlier");
    const auto good = open(sandbox().path("Good.kx4"), message);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->locked);

    // A section of the wrong kind fails the reading with the reason, and no
    // document.
    writeSettings(sandbox().path("Cast.kx4"), QStringLiteral("{'cleaning': 'not a dictionary'}"));
    // The text left from the read before would otherwise count as an earlier failure of this one.
    message.clear();
    EXPECT_FALSE(open(sandbox().path("Cast.kx4"), message));
    // The end is compared because the message begins with words and a sandbox path that differ
    // from this fixed part. It names the file, the kind found, the key and the kind expected.
    EXPECT_TRUE(message.endsWith(QStringLiteral("/Cast.kx4/mainData.plist\" holds a text under \"cleaning\", where a "
                                                "dictionary belongs.")))
        << message.toStdString();
}

TEST_F(HelperDocumentTest, ReadThroughALinkTheDocumentKeepsTheLink)
{
    writeSettings(sandbox().path("Real.kx4"), QStringLiteral("{'channel': 8}"));
    QString error;
    ASSERT_TRUE(kxtest::createSymbolicLink(kx::FileItem(sandbox().path("Link.kx4")), sandbox().path("Real.kx4"), error));
    QString message;
    const auto document = open(sandbox().path("Link.kx4"), message);
    ASSERT_TRUE(document);
    // The channel comes from the link's target, while the document's file, checked next, remains
    // the link's own path.
    EXPECT_EQ(document->channel(), 8u);
    EXPECT_EQ(document->file().nativePath(), sandbox().path("Link.kx4"));
}

// The helper's documents say whether they lie in the data folder the GUI
// records, read from the defaults both programs share.
TEST_F(HelperDocumentTest, ADocumentKnowsWhetherItLiesInTheChosenDataFolder)
{
    // The space matters: a file URL writes it as %20, so the stored text differs from the path and
    // must be decoded before the two can be compared.
    const QString data = sandbox().path("Moved Data");
    const QString url = kx::ns::Url::fileURLWithPath(data, true)->absoluteString();
    ASSERT_TRUE(kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"))
                    ->setObject(kx::ns::String::make(url), QStringLiteral("dataRepositryURL")));
    ASSERT_TRUE(DataFolderSetting::sealStored());
    // The second path starts with the same characters as the data folder but lies in a sibling,
    // "Moved Data 2". Comparing bare prefixes without a separator would wrongly count it as
    // inside.
    for (const auto& [path, inside] : {std::pair{data + "/Documents/Sample.kx4", true},
                                       std::pair{sandbox().path("Moved Data 2/Sample.kx4"), false}}) {
        SCOPED_TRACE(path.toStdString());
        QDir().mkpath(QFileInfo(path).path());
        auto saved = kestrixDocument::create();
        saved->setFile(kx::FileItem(path));
        QString message;
        ASSERT_TRUE(saved->save(message)) << message.toStdString();
        // The flag is checked on a document read back from disk, not on the one just saved.
        const auto read = open(path, message);
        ASSERT_TRUE(read) << message.toStdString();
        EXPECT_EQ(read->inDataFolder, inside);
    }
}

} // namespace
} // namespace kxtest
