#include "platform/core/ExtendedAttributes.h"

#include "platform/core/AttributeStore.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace kx::xattr {
namespace {

class ExtendedAttributes : public kxtest::SandboxTest {
protected:
    QString makeFile(const QString& name)
    {
        const QString path = sandbox().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // A value no Linux file system keeps as a plain attribute (over 64 KiB), of
    // varied bytes so that a value cut short or mixed up shows.
    static QByteArray largeValue(char seed, int size = 70000)
    {
        QByteArray value(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            value[i] = char(seed + i * 7 + (i >> 8));
        return value;
    }

    // Every Linux attribute of the file with its value, as getfattr reads them.
    static QString getfattr(const QString& file)
    {
        return kxtest::runProgram("getfattr", {"--absolute-names", "-d", "-m", "-", file}).outText();
    }

    static QString blobOf(const QByteArray& value)
    {
        return store::location() + "/" + QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex();
    }
};

TEST_F(ExtendedAttributes, StoresMacNamesInTheUserNamespace)
{
    const QString file = makeFile("a.txt");
    const QByteArray value("\x00\x01quarantine\xff", 14);
    ASSERT_TRUE(set(file, "com.apple.quarantine", value));
    EXPECT_EQ(get(file, "com.apple.quarantine").value(), value);

    // Seen from outside under the Linux name, so other tools agree with us.
    const auto dump = kxtest::runProgram("getfattr", {"--absolute-names", "-n", "user.com.apple.quarantine",
                                                      "-e", "hex", file});
    EXPECT_TRUE(dump.outText().contains("user.com.apple.quarantine=0x0001"));

    EXPECT_EQ(list(file).value(), QStringList{"com.apple.quarantine"});
    ASSERT_TRUE(remove(file, "com.apple.quarantine"));
    EXPECT_EQ(get(file, "com.apple.quarantine").error().error, ENODATA);
    EXPECT_TRUE(list(file).value().isEmpty());
}

TEST_F(ExtendedAttributes, WriteModesRefuseAsTheSystemDoes)
{
    const QString file = makeFile("b.txt");
    struct Case {
        WriteMode mode;
        bool exists;
        int error;  // 0: accepted
    } cases[] = {
        {WriteMode::CreateOnly, false, 0},
        {WriteMode::CreateOnly, true, EEXIST},
        {WriteMode::ReplaceOnly, false, ENODATA},
        {WriteMode::ReplaceOnly, true, 0},
        {WriteMode::Any, true, 0},
        {WriteMode::Any, false, 0},
    };
    for (const Case& c : cases) {
        (void)remove(file, "com.example.probe");
        if (c.exists) {
            ASSERT_TRUE(set(file, "com.example.probe", "old"));
        }
        const auto result = set(file, "com.example.probe", "new", c.mode);
        EXPECT_EQ(result ? 0 : result.error().error, c.error) << int(c.mode) << " " << c.exists;
        EXPECT_EQ(get(file, "com.example.probe").value_or("absent"), c.error ? (c.exists ? "old" : "absent") : "new");
    }
}

TEST_F(ExtendedAttributes, LinksAreFollowedOnlyWhenAsked)
{
    const QString target = makeFile("target.txt");
    const QString link = sandbox().path("link");
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(set(link, "com.example.a", "through", WriteMode::Any, Links::Follow));
    EXPECT_EQ(get(target, "com.example.a").value(), "through");

    // Linux keeps no user attributes on the link itself.
    const auto onLink = set(link, "com.example.b", "link", WriteMode::Any, Links::NoFollow);
    ASSERT_FALSE(onLink);
    EXPECT_EQ(onLink.error().error, EPERM);
    EXPECT_FALSE(onLink.error().message.isEmpty());

    EXPECT_EQ(get(sandbox().path("missing"), "com.example.a").error().error, ENOENT);
}

TEST_F(ExtendedAttributes, AnItemBeneathAHeldFolderIsWrittenThroughItsOwnDescriptorOnly)
{
    const QString target = makeFile("target.txt");
    makeFile("item.txt");
    ASSERT_TRUE(QFile::link(target, sandbox().path("link")));
    ASSERT_TRUE(QDir().mkpath(sandbox().path("sub")));
    const FileDescriptor folder(::open(QFile::encodeName(sandbox().scratch()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());

    ASSERT_TRUE(setIn(folder.get(), "item.txt", "com.example.a", "held"));
    EXPECT_EQ(get(sandbox().path("item.txt"), "com.example.a").value(), "held");
    const FileDescriptor item = openForAttributes(folder.get(), "item.txt");
    ASSERT_TRUE(item.valid());
    EXPECT_EQ(getOn(item.get(), "com.example.a").value(), "held");

    struct Case {
        const char* item;
        int error;
    };
    for (const Case& c : {Case{"link", ELOOP}, Case{"missing", ENOENT}, Case{"sub/x", EINVAL}, Case{"..", EINVAL},
                          Case{"", EINVAL}}) {
        const auto written = setIn(folder.get(), c.item, "com.example.b", "no");
        ASSERT_FALSE(written) << c.item;
        EXPECT_EQ(written.error().error, c.error) << c.item;
    }
    EXPECT_FALSE(get(target, "com.example.b"));
}

// Values the file system will not hold go to the store behind a pointer; callers
// see the macOS name and the real value, small values stay plain.
TEST_F(ExtendedAttributes, ValuesTooLargeForTheFileSystemRoundTripThroughTheStore)
{
    const QString file = makeFile("script.sh");
    // ext4 refuses this one as soon as it is over the file's attribute block;
    // the other is over the kernel's limit for every file system.
    const QByteArray signature = largeValue('s', 4100);
    const QByteArray huge = largeValue('h');
    ASSERT_TRUE(set(file, "com.apple.cs.CodeDirectory", "small"));
    ASSERT_TRUE(set(file, "com.apple.cs.CodeSignature", signature));
    ASSERT_TRUE(set(file, "com.example.huge", huge));
    EXPECT_EQ(get(file, "com.apple.cs.CodeDirectory").value(), "small");
    EXPECT_EQ(get(file, "com.apple.cs.CodeSignature").value(), signature);
    EXPECT_EQ(get(file, "com.example.huge").value(), huge);
    QStringList names = list(file).value();
    names.sort();
    EXPECT_EQ(names, QStringList({"com.apple.cs.CodeDirectory", "com.apple.cs.CodeSignature", "com.example.huge"}));

    // From outside: the small value plain, the large one as a pointer to its blob.
    const QString seen = getfattr(file);
    EXPECT_TRUE(seen.contains("user.com.apple.cs.CodeDirectory=\"small\"")) << seen.toStdString();
    const QByteArray hash = QCryptographicHash::hash(huge, QCryptographicHash::Sha256).toHex();
    EXPECT_TRUE(seen.contains("user.kx-overflow.com.example.huge=\"sha256:" + hash + "\"")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("user.com.example.huge=")) << seen.toStdString();
    EXPECT_TRUE(QFileInfo(blobOf(huge)).isFile());
    EXPECT_TRUE(blobOf(huge).startsWith(QDir::homePath() + "/")) << "the store is the user's";

    // Replacing moves a value between plain and stored; no stale half stays.
    ASSERT_TRUE(set(file, "com.example.huge", "tiny now"));
    EXPECT_EQ(get(file, "com.example.huge").value(), "tiny now");
    EXPECT_FALSE(getfattr(file).contains("kx-overflow.com.example.huge"));
    ASSERT_TRUE(set(file, "com.apple.cs.CodeDirectory", huge));
    EXPECT_EQ(get(file, "com.apple.cs.CodeDirectory").value(), huge);
    EXPECT_FALSE(getfattr(file).contains("user.com.apple.cs.CodeDirectory="));
    EXPECT_EQ(list(file).value().count("com.apple.cs.CodeDirectory"), 1);

    // Removing takes the pointer; the blob stays for whoever shares it.
    ASSERT_TRUE(remove(file, "com.apple.cs.CodeDirectory"));
    EXPECT_EQ(get(file, "com.apple.cs.CodeDirectory").error().error, ENODATA);
    EXPECT_FALSE(list(file).value().contains("com.apple.cs.CodeDirectory"));
    EXPECT_EQ(remove(file, "com.apple.cs.CodeDirectory").error().error, ENODATA);
    EXPECT_TRUE(QFileInfo(blobOf(huge)).isFile());
}

TEST_F(ExtendedAttributes, WriteModesHoldForStoredValues)
{
    const QString file = makeFile("modes");
    const QByteArray big = largeValue('m');
    EXPECT_EQ(set(file, "com.example.big", big, WriteMode::ReplaceOnly).error().error, ENODATA);
    EXPECT_TRUE(list(file).value().isEmpty());
    ASSERT_TRUE(set(file, "com.example.big", big, WriteMode::CreateOnly));
    EXPECT_EQ(set(file, "com.example.big", "x", WriteMode::CreateOnly).error().error, EEXIST);
    EXPECT_EQ(set(file, "com.example.big", largeValue('n'), WriteMode::CreateOnly).error().error, EEXIST);
    EXPECT_EQ(get(file, "com.example.big").value(), big);
    ASSERT_TRUE(set(file, "com.example.big", "small", WriteMode::ReplaceOnly));
    EXPECT_EQ(get(file, "com.example.big").value(), "small");
    // A plain value exists for a create of a large one too.
    EXPECT_EQ(set(file, "com.example.big", big, WriteMode::CreateOnly).error().error, EEXIST);
    ASSERT_TRUE(set(file, "com.example.big", big, WriteMode::ReplaceOnly));
    EXPECT_EQ(get(file, "com.example.big").value(), big);
}

// The pointer is part of the file: it follows renames and goes with the file.
TEST_F(ExtendedAttributes, StoredValuesFollowTheFileAndDieWithIt)
{
    const QString file = makeFile("before");
    const QByteArray big = largeValue('r');
    ASSERT_TRUE(set(file, "com.apple.cs.CodeSignature", big));
    const QString renamed = sandbox().path("after");
    ASSERT_TRUE(QFile::rename(file, renamed));
    EXPECT_EQ(get(renamed, "com.apple.cs.CodeSignature").value(), big);

    // A new file at the old place, or in place of the deleted one, starts bare.
    ASSERT_TRUE(QFile::remove(renamed));
    for (const QString& path : {file, renamed}) {
        const QString again = makeFile(QFileInfo(path).fileName());
        EXPECT_TRUE(list(again).value().isEmpty()) << again.toStdString();
        EXPECT_EQ(get(again, "com.apple.cs.CodeSignature").error().error, ENODATA);
    }
}

// A pointer whose blob is gone, damaged or not ours reads as a failure, never
// as other bytes; the name stays listed and can be removed.
TEST_F(ExtendedAttributes, ABrokenPointerReadsAsACleanFailure)
{
    const QString file = makeFile("broken");
    const QByteArray big = largeValue('b');
    ASSERT_TRUE(set(file, "com.apple.cs.CodeSignature", big));
    QFile blob(blobOf(big));
    ASSERT_TRUE(blob.open(QIODevice::ReadWrite));
    blob.seek(100);
    blob.write("X");
    blob.close();
    auto damaged = get(file, "com.apple.cs.CodeSignature");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().error, EIO);
    EXPECT_TRUE(damaged.error().message.contains("damaged")) << damaged.error().message.toStdString();

    ASSERT_TRUE(QFile::remove(blobOf(big)));
    auto missing = get(file, "com.apple.cs.CodeSignature");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().error, EIO);
    EXPECT_TRUE(missing.error().message.startsWith("com.apple.cs.CodeSignature: ")) << missing.error().message.toStdString();
    EXPECT_TRUE(missing.error().message.contains("missing")) << missing.error().message.toStdString();
    EXPECT_EQ(list(file).value(), QStringList{"com.apple.cs.CodeSignature"});

    // Pointers written by someone else: only a hash ever names a file in the store.
    const QString secret = sandbox().path("secret");
    QFile(secret).open(QIODevice::WriteOnly);
    for (const char* pointer : {"sha256:../../../scratch/secret", "sha256:ABCDEF", "md5:00", ""}) {
        ASSERT_TRUE(kxtest::runProgram("setfattr", {"-n", "user.kx-overflow.com.example.odd", "-v",
                                                     QString::fromLatin1(pointer).isEmpty() ? "\"\"" : pointer, file}).ok());
        const auto odd = get(file, "com.example.odd");
        ASSERT_FALSE(odd) << pointer;
        EXPECT_EQ(odd.error().error, EIO) << pointer;
    }
    ASSERT_TRUE(remove(file, "com.apple.cs.CodeSignature"));
    ASSERT_TRUE(remove(file, "com.example.odd"));
    EXPECT_TRUE(list(file).value().isEmpty());
}

// The default store lies on a way from the home an archive can plant: a
// link there (at any folder of ~/.local/share/kestrix/attributes) or a folder
// others may write is never written through; the value is refused, nothing
// lands where the link leads, and a store others could enter is closed.
TEST_F(ExtendedAttributes, TheDefaultStoreIsNeverReachedThroughALink)
{
    const QString home = sandbox().home();
    const QString victim = sandbox().path("victim");
    const QByteArray big = largeValue('l');
    for (const QString& linked : {QStringLiteral(".local"), QStringLiteral(".local/share"),
                                  QStringLiteral(".local/share/kestrix"), QStringLiteral(".local/share/kestrix/attributes")}) {
        SCOPED_TRACE(linked.toStdString());
        QFile::remove(home + "/" + linked);
        QDir(home + "/.local").removeRecursively();
        QDir(victim).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(victim));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home + "/" + linked).path()));
        ASSERT_TRUE(QFile::link(victim, home + "/" + linked));
        const QString file = makeFile("linked");
        EXPECT_FALSE(set(file, "com.example.linked", big));
        EXPECT_TRUE(QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QFile::remove(home + "/" + linked);
        QFile::remove(file);
    }
    QDir(home + "/.local").removeRecursively();
    ASSERT_TRUE(QDir().mkpath(home + "/.local/share/kestrix/attributes"));
    ::chmod(QFile::encodeName(home + "/.local/share/kestrix").constData(), 0777);
    EXPECT_FALSE(set(makeFile("open"), "com.example.open", big));
    ::chmod(QFile::encodeName(home + "/.local/share/kestrix").constData(), 0755);
    ::chmod(QFile::encodeName(home + "/.local/share/kestrix/attributes").constData(), 0755);
    const QString file = makeFile("closed");
    ASSERT_TRUE(set(file, "com.example.closed", big));
    EXPECT_EQ(get(file, "com.example.closed").value(), big);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(home + "/.local/share/kestrix/attributes").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(ExtendedAttributes, TheStoreCanBePlacedByTheEnvironment)
{
    const QString elsewhere = sandbox().path("attribute store");
    sandbox().setEnv("KX_XATTR_STORE", elsewhere.toUtf8());
    EXPECT_EQ(store::location(), elsewhere);
    const QString file = makeFile("placed");
    const QByteArray big = largeValue('p');
    ASSERT_TRUE(set(file, "com.example.placed", big));
    EXPECT_TRUE(QFileInfo(blobOf(big)).isFile());
    EXPECT_TRUE(blobOf(big).startsWith(elsewhere + "/"));
    EXPECT_EQ(get(file, "com.example.placed").value(), big);
    // Nothing but the blob is left in the store.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

} // namespace
} // namespace kx::xattr
