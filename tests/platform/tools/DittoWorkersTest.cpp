// ditto copies a tree's files on several threads, each keeping to folders the
// others are not in; what it leaves must not depend on how many: the same
// items with the same modes, times and attributes, the same one failure line
// (the first in walk order) and the same status. The copy runs in process
// here, so the number of copiers is the test's to choose whatever the machine.
#include "tests/platform/tools/ToolTest.h"

#include "platform/core/CLocale.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/Workers.h"
#include "platform/tools/ditto/Copier.h"
#include "platform/system/RecordSeal.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QString g_failures; // what the copy under test reported

} // namespace

namespace kx::tools {

void reportDittoFailure(const QString& path, const QString& reason)
{
    g_failures += QStringLiteral("ditto: %1: %2\n").arg(path, reason);
}

void writeDittoMessage(const QString& text) { g_failures += text; }

} // namespace kx::tools

namespace {

struct CopyResult {
    bool ok = false;
    QString failures;
    QMap<QString, QString> tree;

    bool operator==(const CopyResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CopyResult& result)
{
    out << (result.ok ? "ok" : "failed") << " " << result.failures.toStdString() << result.tree.size() << " items";
    return out;
}

// Every item below `root` by relative path: type and mode, owner, the
// modification time to the nanosecond, link target or a digest of the bytes, and the attributes
// (ACLs among them) with their values. Walked beside open folders, so trees
// deeper than a path may name are read too.
void describeBeside(int folder, const QString& relative, QMap<QString, QString>& items)
{
    DIR* dir = ::fdopendir(::dup(folder));
    if (!dir)
        return;
    QStringList names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    ::closedir(dir);
    for (const QString& name : names) {
        const QByteArray leaf = QFile::encodeName(name);
        const QString path = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info {};
        ::fstatat(folder, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW);
        // Not the access time: reading the tree to describe it may change it.
        QString text = QStringLiteral("%1 %2:%3 %4.%5")
                           .arg(QString::number(info.st_mode, 8))
                           .arg(info.st_uid)
                           .arg(info.st_gid)
                           .arg(info.st_mtim.tv_sec)
                           .arg(info.st_mtim.tv_nsec);
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(folder, leaf.constData(), target, sizeof target);
            text += " -> " + QString::fromUtf8(target, int(std::max<ssize_t>(length, 0)));
            items.insert(path, text);
            continue;
        }
        const int fd = ::openat(folder, leaf.constData(), O_RDONLY | O_CLOEXEC | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0));
        if (fd < 0) {
            items.insert(path, text + " unreadable");
            continue;
        }
        char names[4096];
        const ssize_t size = ::flistxattr(fd, names, sizeof names);
        QStringList attributes;
        for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(names + at)) + 1) {
            char value[4096];
            const ssize_t length = ::fgetxattr(fd, names + at, value, sizeof value);
            attributes << QString::fromUtf8(names + at) + '=' + QByteArray(value, int(std::max<ssize_t>(length, 0))).toHex();
        }
        attributes.sort();
        text += " [" + attributes.join(',') + ']';
        if (S_ISREG(info.st_mode)) {
            QFile file;
            file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
            text += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(16);
        }
        if (S_ISDIR(info.st_mode))
            describeBeside(fd, path, items);
        ::close(fd);
        items.insert(path, text);
    }
}

QMap<QString, QString> describe(const QString& root)
{
    QMap<QString, QString> items;
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        describeBeside(fd, {}, items);
        ::close(fd);
    }
    return items;
}

// Removes what lies below an open folder, however deep.
void removeBeside(int folder)
{
    DIR* dir = ::fdopendir(::dup(folder));
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    ::closedir(dir);
    for (const QByteArray& name : names) {
        if (::unlinkat(folder, name.constData(), 0) == 0)
            continue;
        const int child = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            ::fchmod(child, 0700);
            removeBeside(child);
            ::close(child);
        }
        ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
    }
}

class DittoWorkers : public kxtest::ToolTest {
protected:
    void TearDown() override
    {
        // A tree deeper than a path may name is the test's to remove.
        const QByteArray deep = QFile::encodeName(sandbox().path("Long"));
        const int fd = ::open(deep.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            removeBeside(fd);
            ::close(fd);
            ::rmdir(deep.constData());
        }
        ToolTest::TearDown();
    }

    // ditto <sources> <destination> with `workers` copiers; `prepare` lays
    // out the destination first.
    CopyResult copy(const QStringList& sources, const QString& destination, unsigned workers,
                    const std::function<void(const QString&)>& prepare = {}, const kx::tools::DittoOptions& options = {})
    {
        if (prepare)
            prepare(destination);
        g_failures.clear();
        CopyResult result;
        {
            const kx::WorkerCountForTests count(workers);
            result.ok = kx::tools::Copier(options).run(sources, destination);
        }
        result.failures = g_failures;
        result.failures.replace(destination + '/', "<copy>/");
        result.tree = describe(destination);
        return result;
    }

    // A file with its mode and its two times (distinct per file).
    void makeFile(const QString& relative, int serial)
    {
        const QString path = writeFile(relative, QByteArray(serial * 53 % 3000, char('a' + serial % 26)));
        constexpr mode_t kModes[] = {0644, 0600, 0444, 0755, 04755, 0700, 0640};
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(::chmod(native.constData(), kModes[serial % 7]), 0);
        const timespec times[2] = {{3000000 + serial, 1000 * serial}, {4000000 + serial, 7 * serial}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    }

    // The files of a copy: its folders are left unfinished by a failure, with
    // the times of their last change.
    static CopyResult filesOnly(CopyResult result)
    {
        for (auto it = result.tree.begin(); it != result.tree.end();)
            it = it.value().startsWith("40") ? result.tree.erase(it) : std::next(it);
        return result;
    }

    void dateFolders(const QString& root)
    {
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        int serial = 0;
        QStringList folders;
        while (it.hasNext())
            folders << it.next();
        folders << root;
        for (const QString& folder : folders) {
            const QByteArray native = QFile::encodeName(folder);
            ++serial;
            ASSERT_EQ(::chmod(native.constData(), serial % 3 ? 0755 : 0555), 0);
            const timespec times[2] = {{1000000 + serial, 0}, {2000000 + serial, 9}};
            ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        }
    }
};

// Trees of the shapes that spread differently over the copiers: every file in
// one folder, a few files in each of many folders, a deep chain, files beside
// folders at every level, links and attributes among them. Each is copied as
// it is, by one copier or by several.
TEST_F(DittoWorkers, CopiesEveryShapeOfTreeAsItIsWhateverTheNumberOfCopiers)
{
    const struct {
        const char* shape;
        std::function<void(const QString&)> make;
    } trees[] = {
        {"one folder",
         [this](const QString& root) {
             for (int i = 0; i < 300; ++i)
                 makeFile(root + QStringLiteral("/All/f%1").arg(i, 3, 10, QLatin1Char('0')), i);
         }},
        {"many folders",
         [this](const QString& root) {
             for (int i = 0; i < 320; ++i)
                 makeFile(root + QStringLiteral("/g%1/d%2/f%3").arg(i % 4).arg(i % 80).arg(i), i);
         }},
        {"deep",
         [this](const QString& root) {
             QString folder = root;
             for (int level = 0; level < 60; ++level) {
                 folder += QStringLiteral("/level%1").arg(level);
                 for (int i = 0; i < 3; ++i)
                     makeFile(folder + QStringLiteral("/f%1").arg(i), level * 3 + i);
             }
         }},
        {"files beside folders, links and attributes",
         [this](const QString& root) {
             for (int i = 0; i < 200; ++i)
                 makeFile(root + QStringLiteral("/%1/%2f%3").arg(i % 5 ? "a" : "a/b").arg(i % 2 ? "" : "z").arg(i), i);
             const QString base = sandbox().path(root);
             ASSERT_EQ(::symlink("f1", QFile::encodeName(base + "/a/link").constData()), 0);
             ASSERT_EQ(::symlink("../a", QFile::encodeName(base + "/a/b/up").constData()), 0);
             ASSERT_TRUE(kx::xattr::set(base + "/a/f3", "com.example.note", "kept"));
             ASSERT_TRUE(kx::xattr::set(base + "/a/b/zf0", "com.apple.quarantine", "0081;abc;Safari;"));
         }},
    };
    for (const auto& tree : trees) {
        SCOPED_TRACE(tree.shape);
        const QString root = QStringLiteral("Tree %1").arg(tree.shape);
        tree.make(root);
        dateFolders(sandbox().path(root));
        const QMap<QString, QString> source = describe(sandbox().path(root));
        const CopyResult one = copy({sandbox().path(root)}, sandbox().path(root + " one"), 1);
        ASSERT_TRUE(one.ok) << one;
        EXPECT_EQ(one.tree, source);
        const CopyResult several = copy({sandbox().path(root)}, sandbox().path(root + " several"), 6);
        EXPECT_EQ(several, one);
        // Into a copy that is there already: each file is replaced, as in turn.
        const CopyResult again = copy({sandbox().path(root)}, sandbox().path(root + " several"), 6);
        EXPECT_EQ(again, one);
    }
}

// A file that cannot be written among many: the one line names the first in
// walk order, the others are copied all the same, and the status is a failure,
// whichever copier met which.
TEST_F(DittoWorkers, ReportsTheFirstFailureInWalkOrderWhateverTheNumberOfCopiers)
{
    for (int i = 0; i < 400; ++i)
        makeFile(QStringLiteral("Many/d%1/f%2").arg(i % 10).arg(i, 3, 10, QLatin1Char('0')), i);
    for (int i = 0; i < 200; ++i)
        makeFile(QStringLiteral("One/f%1").arg(i, 3, 10, QLatin1Char('0')), i);
    // More files than the walk lets wait for the copiers: it copies beside
    // them (alone, with one) from there on, the failures in its last folders.
    for (int i = 0; i < 4400; ++i)
        makeFile(QStringLiteral("Big/d%1/f%2").arg(i % 40).arg(i), i);
    const struct {
        const char* tree;
        QStringList blocked;  // folders in the way of these files
        const char* named;    // the failure shown
    } cases[] = {
        {"Many", {"d3/f153", "d9/f389", "d1/f391"}, "d1/f391"},
        {"Many", {"d9/f389", "d0/f390"}, "d0/f390"},
        {"One", {"f150", "f020", "f199"}, "f020"},
        {"One", {"f199"}, "f199"},
        {"Big", {"d9/f4369", "d8/f4368"}, "d8/f4368"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked.join(' ').toStdString());
        const auto block = [&c](const QString& destination) {
            QDir(destination).removeRecursively();
            for (const QString& file : c.blocked)
                QDir().mkpath(destination + '/' + file);
        };
        const QString source = sandbox().path(c.tree);
        const QString destination = sandbox().path(QStringLiteral("Blocked %1").arg(c.tree));
        const CopyResult one = filesOnly(copy({source}, destination, 1, block));
        EXPECT_FALSE(one.ok);
        EXPECT_EQ(one.failures, QStringLiteral("ditto: <copy>/%1: %2\n").arg(c.named, kx::systemErrorText(EISDIR)));
        // Every other file arrived, as it is.
        const QMap<QString, QString> files = filesOnly({true, {}, describe(source)}).tree;
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (!c.blocked.contains(it.key())) {
                EXPECT_EQ(one.tree.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        for (const unsigned workers : {2u, 6u})
            EXPECT_EQ(filesOnly(copy({source}, destination, workers, block)), one) << workers << " copiers";
    }
}

// A tree deeper than a whole path may name: the item whose path is too long
// is the one named, as when each item is looked up by its path, though the
// copy now opens files beside their folders.
TEST_F(DittoWorkers, NamesTheFirstItemWhosePathIsTooLongWhateverTheNumberOfCopiers)
{
    const QString root = sandbox().path("Long");
    QDir().mkpath(root);
    int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const QByteArray name(200, 'd');
    QString path = root;
    QString tooLong;
    for (int level = 0; level < 24; ++level) {
        for (const char* file : {"f1", "f2"}) {
            const int fd = ::openat(folder, file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
        }
        ASSERT_EQ(::mkdirat(folder, name.constData(), 0755), 0);
        const int next = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        ASSERT_GE(folder, 0);
        path += '/' + QString::fromLatin1(name);
        if (tooLong.isEmpty() && QFile::encodeName(path).size() >= PATH_MAX)
            tooLong = path;
    }
    ::close(folder);
    ASSERT_FALSE(tooLong.isEmpty());
    const CopyResult one = copy({root}, sandbox().path("L"), 1);
    EXPECT_FALSE(one.ok);
    EXPECT_EQ(one.failures, "ditto: " + tooLong + ": " + kx::systemErrorText(ENAMETOOLONG) + "\n");
    EXPECT_EQ(copy({root}, sandbox().path("L2"), 6).failures, one.failures);
}

// ACLs are attributes of the system's own: a file that has one and nothing
// else still gets it, and --noacl leaves it behind.
TEST_F(DittoWorkers, CarriesACLsOfFilesThatHaveNoOtherAttribute)
{
    for (int i = 0; i < 40; ++i)
        makeFile(QStringLiteral("Acl/f%1").arg(i), i);
    // A POSIX ACL as the kernel stores it: owner rw-, user 65534 r--, group r--, mask r--, others ---.
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id) {
        QByteArray bytes(8, '\0');
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(permissions, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    QByteArray acl(4, '\0');
    qToLittleEndian(quint32(2), acl.data());
    acl += entry(0x01, 6, 0xffffffff) + entry(0x02, 4, 65534) + entry(0x04, 4, 0xffffffff) + entry(0x10, 4, 0xffffffff)
        + entry(0x20, 0, 0xffffffff);
    const QByteArray file = QFile::encodeName(sandbox().path("Acl/f7"));
    if (::setxattr(file.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACLs";
    const QMap<QString, QString> source = describe(sandbox().path("Acl"));
    ASSERT_TRUE(source.value("f7").contains("system.posix_acl_access"));
    for (const unsigned workers : {1u, 6u}) {
        const CopyResult kept = copy({sandbox().path("Acl")}, sandbox().path(QStringLiteral("Kept%1").arg(workers)), workers);
        ASSERT_TRUE(kept.ok) << kept;
        EXPECT_EQ(kept.tree, source);
        kx::tools::DittoOptions noAcl;
        noAcl.acls = false;
        const CopyResult dropped
            = copy({sandbox().path("Acl")}, sandbox().path(QStringLiteral("Dropped%1").arg(workers)), workers, {}, noAcl);
        ASSERT_TRUE(dropped.ok) << dropped;
        EXPECT_FALSE(dropped.tree.value("f7").contains("system.posix_acl_access"));
    }
}

// A merge that meets one of the program's state folders only once the walk
// has begun (the source gained it after the checks before the walk) is
// refused there all the same, by the folder's identity, and writes nothing
// in it.
TEST_F(DittoWorkers, AMergeThatMeetsAStateFolderOnlyDuringTheWalkIsRefusedThere)
{
    const QString home = qEnvironmentVariable("HOME");
    (void)kx::system::stateFolders(); // the places stand, as after any run
    const QString records = home + "/Library/Caches/RunRecords";
    ASSERT_TRUE(QFileInfo(records).isDir());
    writeFile("Plant/Library/Caches/beside.txt", "beside");
    const QString plant = sandbox().path("Plant");
    kx::tools::Copier::setBeforeWalkHook([&] { writeFile("Plant/Library/Caches/RunRecords/planted.txt", "planted"); });
    const auto noHook = qScopeGuard([] { kx::tools::Copier::setBeforeWalkHook({}); });
    const QStringList before = QDir(records).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const CopyResult result = copy({plant}, home, 1);
    EXPECT_FALSE(result.ok);
    // The copy's own path is shown as <copy>.
    EXPECT_EQ(result.failures, "ditto: <copy>/Library/Caches/RunRecords: it would land in <copy>/Library/Caches/RunRecords, "
                               "where the program keeps its own records\n");
    EXPECT_EQ(QDir(records).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

} // namespace

namespace {

// A listed file that changes before it is opened: the copy takes what the
// file holds then, to its end whatever size the listing saw, and neither
// follows a link that took its place nor waits on a pipe.
TEST_F(DittoWorkers, AFileChangedAfterTheListingIsCopiedAsItIsWhenOpened)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        QByteArray copied;      // the copy's bytes, when it is made
        int error = 0;          // else the one failure's system error; -1: not a file
    };
    const QString victim = writeFile("Victim/secret.txt", "the victim's bytes");
    const QList<Case> cases{
        {"grown", [](const QString& path) { QFile f(path); f.open(QIODevice::Append); f.write(QByteArray(70000, 'g')); },
         QByteArray(5000, 'x') + QByteArray(70000, 'g')},
        {"shrunk", [](const QString& path) { QFile::resize(path, 100); }, QByteArray(100, 'x')},
        {"link", [&](const QString& path) { QFile::remove(path); QFile::link(victim, path); }, {}, ELOOP},
        {"pipe", [](const QString& path) { QFile::remove(path); ::mkfifo(QFile::encodeName(path).constData(), 0600); }, {}, -1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QString source = sandbox().path(QStringLiteral("Changed-%1").arg(item.name));
        writeFile(QStringLiteral("Changed-%1/a/file").arg(item.name), QByteArray(5000, 'x'));
        kx::tools::Copier::setBeforeFileHook([&](const QString& path) {
            if (path.endsWith("/a/file"))
                item.change(path);
        });
        const auto noHook = qScopeGuard([] { kx::tools::Copier::setBeforeFileHook({}); });
        const QString destination = sandbox().path(QStringLiteral("Copy-%1").arg(item.name));
        const CopyResult result = copy({source}, destination, 1);
        QFile copied(destination + "/a/file");
        if (item.error == 0) {
            EXPECT_TRUE(result.ok) << result;
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            EXPECT_EQ(copied.readAll(), item.copied);
            continue;
        }
        EXPECT_FALSE(result.ok);
        const QString reason = item.error > 0 ? kx::systemErrorText(item.error) : QStringLiteral("Unsupported file type");
        EXPECT_EQ(result.failures, "ditto: " + source + "/a/file: " + reason + "\n");
        if (copied.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(copied.readAll().contains("victim"));
        }
    }
}

// Folders are made closed to others while they are filled and get their own
// modes last, whatever the creation mask: one that takes the owner's own
// rights away too does not keep the copy from filling them. (Root writes
// into closed folders all the same: run so, the case shows the modes only.)
TEST_F(DittoWorkers, FoldersAreFilledAndGetTheirModesWhateverTheCreationMask)
{
    for (const char* relative : {"Masked/a/b/one.txt", "Masked/a/two.txt", "Masked/c/three.txt"})
        makeFile(relative, int(qHash(QByteArray(relative)) % 100));
    dateFolders(sandbox().path("Masked"));
    const CopyResult wide = copy({sandbox().path("Masked")}, sandbox().path("Wide"), 1);
    ASSERT_TRUE(wide.ok) << wide;
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077), mode_t(0277), mode_t(0777)}) {
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        const QString destination = sandbox().path(QStringLiteral("Masked-%1").arg(mask, 0, 8));
        const CopyResult masked = copy({sandbox().path("Masked")}, destination, 1);
        EXPECT_EQ(masked, wide);
    }
}

} // namespace
