// The cleaning pass and the thinning on a bundle on disk, with the rows the
// scan would have marked and the stand-in xattr, chmod and lipo.
#include "helper/scan/halvaneCleaningOptions.h"

#include "tests/helper/RecordingOutput.h"
#include "tests/helper/edits/EditTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ItemFlags.h"
#include "tests/support/SwapForLink.h"

#include "helper/HelperStartup.h"
#include "helper/checks/PermissionReset.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/InProcessTools.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/core/Shell.h"

#include <QDir>
#include <gtest/gtest.h>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <functional>
#include <map>

namespace {

class CleaningPass : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        folder = sandbox().path("out (1) & 'x'");
        QDir().mkpath(folder + "/" + kBundle + "/Contents/Resources");
        processor.rootPath = folder + "/";
        processor.rootName = kBundle;
        processor.data = std::make_unique<kx::SQLiteDatabase>();
        ASSERT_TRUE(processor.data->openInMemory());
        for (const QString& statement : halvaneProcessor::tableStatements())
            ASSERT_TRUE(processor.data->execute(statement));
    }
    void TearDown() override
    {
        kx::FileItem::setFaultHook({});
        edittest::EditTest::TearDown();
    }
    // A row for a path below the bundle (made on disk unless `onDisk` is false).
    void add(const QString& relative, int action, const QString& value = {}, bool onDisk = true, bool isFolder = false)
    {
        const QString path = kBundle + "/Contents/" + relative;
        if (onDisk) {
            const QString full = folder + "/" + path;
            if (isFolder) {
                QDir().mkpath(full);
            } else {
                QDir().mkpath(QFileInfo(full).path());
                QFile file(full);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("x");
            }
        }
        const qsizetype slash = path.lastIndexOf('/');
        ASSERT_TRUE(processor.data->execute("INSERT INTO files (parentPath, name, action, actionValue) VALUES (?, ?, ?, ?)",
                                            {path.left(slash + 1), path.mid(slash + 1), action, value}));
    }
    qint64 action(const QString& relative)
    {
        const QString path = kBundle + "/Contents/" + relative;
        const qsizetype slash = path.lastIndexOf('/');
        auto row = processor.data->select("SELECT action FROM files WHERE parentPath = ? AND name = ?",
                                          {path.left(slash + 1), path.mid(slash + 1)});
        return row && !row->atEnd() ? row->columnAt(0).toInt64() : -1;
    }
    bool onDisk(const QString& relative) const
    {
        return QFileInfo::exists(folder + "/" + kBundle + "/Contents/" + relative);
    }
    QString full(const QString& relative) const { return folder + "/" + kBundle + "/Contents/" + relative; }
    QString archs(const QString& relative)
    {
        kx::Shell shell;
        shell.setMode(kx::Shell::Mode::Synchronous);
        shell.execute("lipo", {"-archs", full(relative)});
        return shell.result().trimmed();
    }

    const QString kBundle = "My App.app";
    QString folder;
    halvaneProcessor processor;
};

TEST_F(CleaningPass, DryRunListsOnlyAndMarksWhatIsBelow)
{
    add("Resources/Foo", 8, {}, true, true);
    add("Resources/Foo/a.txt", 8);
    add("Resources/Foobar", 8, {}, true, true);
    add("Resources/Foobar/b.txt", 8);
    add("MacOS/tool", 10, "x86_64");
    processor.cleaning->clean(false, false);

    EXPECT_EQ(logged("cleaning"),
              (QStringList{"Would be deleted: My App.app/Contents/Resources/Foo",
                           "Would be deleted: My App.app/Contents/Resources/Foobar",
                           "Would be thinned /MacOS/tool; to x86_64, requires confirmation"}));
    EXPECT_TRUE(logged("cleaned").isEmpty());
    EXPECT_EQ(action("Resources/Foo"), 8);
    EXPECT_EQ(action("Resources/Foo/a.txt"), 9);
    EXPECT_EQ(action("Resources/Foobar/b.txt"), 9);
    EXPECT_EQ(action("MacOS/tool"), 10);
    EXPECT_TRUE(onDisk("Resources/Foo/a.txt"));
}

TEST_F(CleaningPass, DeletesMarkedItemsStripsAndLeavesSiblings)
{
    add("Resources/Foo", 8, {}, true, true);
    add("Resources/Foo/a.txt", 8);
    // A name that holds LIKE's wildcard and begins with the deleted name.
    add("Resources/Foo_bar", 0, {}, true, true);
    add("Resources/Foo_bar/keep.txt", 0);
    add("Resources/Gone.txt", 8, {}, false);
    add("Resources/Later.txt", 8);
    add("Resources/kept.txt", 0);
    ASSERT_TRUE(kx::xattr::set(full("Resources/kept.txt"), "com.apple.FinderInfo", "x").has_value());

    processor.cleaning->clean(true, true);

    EXPECT_EQ(logged("cleaned"), (QStringList{"/Resources/Foo", "/Resources/Later.txt"}));
    EXPECT_EQ(logged("cleaning"),
              (QStringList{"Failed to find: \"My App.app/Contents/Resources/Gone.txt\".",
                           "Stripping ACLS, Xattrs and Finder detritus"}));
    EXPECT_FALSE(onDisk("Resources/Foo"));
    EXPECT_FALSE(onDisk("Resources/Later.txt"));
    EXPECT_TRUE(onDisk("Resources/Foo_bar/keep.txt"));
    EXPECT_EQ(action("Resources/Foo"), 9);
    EXPECT_EQ(action("Resources/Foo/a.txt"), 9);
    EXPECT_EQ(action("Resources/Foo_bar/keep.txt"), 0);
    EXPECT_EQ(action("Resources/Gone.txt"), 8);
    auto names = kx::xattr::list(full("Resources/kept.txt"));
    ASSERT_TRUE(names.has_value());
    EXPECT_TRUE(names.value().isEmpty());
}

TEST_F(CleaningPass, FailedDeletionIsReportedAndTheLoopGoesOn)
{
    add("Resources/Stuck.txt", 8);
    add("Resources/Later.txt", 8);
    const QString stuck = full("Resources/Stuck.txt");
    kx::FileItem::setFaultHook([stuck](const QString& operation, const QString& path) {
        return operation == "remove" && path == stuck ? EACCES : 0;
    });
    processor.cleaning->clean(true, true);

    const QStringList lines = logged("cleaning");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("Failed to delete \"My App.app/Contents/Resources/Stuck.txt\"; with error: "))
        << lines.first().toStdString();
    EXPECT_EQ(logged("cleaned"), QStringList{"/Resources/Later.txt"});
    EXPECT_EQ(action("Resources/Stuck.txt"), 8);
    EXPECT_EQ(action("Resources/Later.txt"), 9);
}

TEST_F(CleaningPass, FailedStripCommandsAreLogged)
{
    sandbox().replaceTool("/usr/bin/xattr", "#!/bin/sh\necho \"xattr: [$2]\"\nexit 1\n");
    processor.cleaning->clean(true, true);
    const QString quoted = halvaneCodesigningOptions::shellEncode(folder + "/" + kBundle);
    EXPECT_EQ(logged("cleaning"),
              (QStringList{"Stripping ACLS, Xattrs and Finder detritus",
                           "Failed: /usr/bin/xattr -rc " + quoted + "; error: xattr: [" + folder + "/" + kBundle + "]"}));
}

// The attribute strip and the ACL strip go over the bundle side by side:
// every item loses both its attributes and its ACLs, and the failures of
// either or both are logged as when one ran after the other.
TEST_F(CleaningPass, BothStripsClearTheTreeAndReportFailuresInTurn)
{
    QStringList items;
    for (int i = 0; i < 40; ++i) {
        const QString relative = QString("Resources/d%1/f%2.txt").arg(i % 5).arg(i);
        add(relative, 0);
        items << full(relative);
        ASSERT_TRUE(kx::xattr::set(items.last(), "com.apple.FinderInfo", "x").has_value());
    }
    ASSERT_TRUE(kxtest::runProgram("setfacl", QStringList{"-m", "u:nobody:r"} + items).ok());
    ASSERT_TRUE(kxtest::runProgram("setfacl", {"-d", "-m", "u:nobody:rx", full("Resources/d0")}).ok());
    processor.cleaning->clean(true, true);
    EXPECT_EQ(logged("cleaning"), QStringList{"Stripping ACLS, Xattrs and Finder detritus"});
    for (const QString& item : items + QStringList{full("Resources/d0")}) {
        SCOPED_TRACE(item.toStdString());
        auto names = kx::xattr::list(item);
        ASSERT_TRUE(names.has_value());
        EXPECT_TRUE(names.value().isEmpty());
        const auto acl = kxtest::runProgram("getfacl", {"-c", "--skip-base", item});
        EXPECT_TRUE(acl.outText().trimmed().isEmpty()) << acl.outText().toStdString();
    }

    const QString bundle = folder + "/" + kBundle;
    const QString quoted = halvaneCodesigningOptions::shellEncode(bundle);
    const QString xattrFailed = "Failed: /usr/bin/xattr -rc " + quoted + "; error: xattr: [" + bundle + "]";
    const QString chmodFailed = "Failed: /bin/chmod -RN " + quoted + "; error: chmod: [" + bundle + "]";
    const struct {
        bool xattrFails;
        bool chmodFails;
        QStringList after;
    } cases[] = {
        {true, false, {xattrFailed}},
        {false, true, {chmodFailed}},
        {true, true, {xattrFailed, chmodFailed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.join(" / ").toStdString());
        log.clear();
        const char* passes = "#!/bin/sh\nexit 0\n";
        sandbox().replaceTool("/usr/bin/xattr", c.xattrFails ? "#!/bin/sh\necho \"xattr: [$2]\"\nexit 1\n" : passes);
        sandbox().replaceTool("/bin/chmod", c.chmodFails ? "#!/bin/sh\necho \"chmod: [$2]\"\nexit 1\n" : passes);
        processor.cleaning->clean(true, true);
        EXPECT_EQ(logged("cleaning"), QStringList{"Stripping ACLS, Xattrs and Finder detritus"} + c.after);
    }
}

// A strip ahead clears the bundle once the scan has listed it, and the
// cleaning then takes what it found instead of stripping a second time, with
// the same log. One that met a failure, or stripped another tree, stands for
// nothing: the cleaning strips at its place.
TEST_F(CleaningPass, AStripAheadStandsForTheCleaningsOnlyWhenItWentWell)
{
    const QString bundle = folder + "/" + kBundle;
    const QString item = full("Resources/a/b.txt");
    add("Resources/a/b.txt", 0);
    const auto marked = [&] {
        ASSERT_TRUE(kx::xattr::set(item, "com.apple.FinderInfo", "x").has_value());
        ASSERT_TRUE(kxtest::runProgram("setfacl", {"-m", "u:nobody:r", item}).ok());
    };
    const auto stripped = [&] {
        auto names = kx::xattr::list(item);
        return names.has_value() && names.value().isEmpty()
               && kxtest::runProgram("getfacl", {"-c", "--skip-base", item}).outText().trimmed().isEmpty();
    };
    // As in the helper, which strips ahead only with both tools in process.
    kxhelper::installInProcessTools();
    const auto forget = qScopeGuard([] { kx::tools::forgetInProcessTools(); });
    processor.cleaning->stripAhead = true;

    marked();
    processor.cleaning->listed(bundle);
    processor.cleaning->stripAheadEnds();
    EXPECT_TRUE(stripped());
    // Marked again after the strip ahead: the cleaning strips no second time.
    marked();
    processor.cleaning->clean(true, true);
    EXPECT_EQ(logged("cleaning"), QStringList{"Stripping ACLS, Xattrs and Finder detritus"});
    EXPECT_FALSE(stripped());

    const QString aside = folder + "/aside";
    const struct {
        const char* name;
        std::function<void()> listed;
    } cases[] = {
        {"another tree", [&] { processor.cleaning->listed(folder + "/other"); }},
        {"a failure", [&] {
             ASSERT_TRUE(QDir().rename(bundle, aside));
             processor.cleaning->listed(bundle);
             processor.cleaning->stripAheadEnds();
             ASSERT_TRUE(QDir().rename(aside, bundle));
         }},
    };
    QDir().mkpath(folder + "/other");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto cleaning = std::make_shared<halvaneCleaningOptions>();
        cleaning->setParent(&processor);
        cleaning->stripAhead = true;
        processor.cleaning = cleaning;
        marked();
        c.listed();
        cleaning->clean(true, true);
        EXPECT_EQ(logged("cleaning"), QStringList{"Stripping ACLS, Xattrs and Finder detritus"});
        EXPECT_TRUE(stripped());
    }
}

TEST_F(CleaningPass, ThinsToTheSlicesToKeep)
{
    const QString universal = kxtest::fixture("macho/exe-universal");
    QDir().mkpath(full("MacOS"));
    for (const QString name : {"one", "two (copy)"})
        ASSERT_TRUE(QFile::copy(universal, full("MacOS/" + name)));
    add("MacOS/one", 10, "ARM64", false);
    add("MacOS/two (copy)", 10, "x86_64 ARM64", false);
    add("MacOS/missing", 10, "x86_64", false);

    QStringList errors{"kept"};
    processor.cleaning->lipoExecutables(errors, true);

    EXPECT_EQ(logged("cleaning"), (QStringList{"Thinned /MacOS/one to arm64",
                                              "Thinned /MacOS/two (copy) to " + archs("MacOS/two (copy)"),
                                              "Failed to find /MacOS/missing"}));
    EXPECT_EQ(archs("MacOS/one"), "arm64");
    EXPECT_EQ(archs("MacOS/two (copy)").split(' ').size(), 2);
    EXPECT_EQ(action("MacOS/one"), 2);
    EXPECT_EQ(action("MacOS/two (copy)"), 2);
    EXPECT_EQ(action("MacOS/missing"), 10);
    EXPECT_EQ(errors, QStringList{"kept"});
}

TEST_F(CleaningPass, ThinningFailuresAndSkipping)
{
    QDir().mkpath(full("MacOS"));
    ASSERT_TRUE(QFile::copy(kxtest::fixture("macho/exe-x86_64-macos10.14"), full("MacOS/intel")));
    add("MacOS/intel", 10, "ARM64", false);
    processor.cleaning->clean(true, true);
    EXPECT_EQ(logged("cleaning"), QStringList{"Stripping ACLS, Xattrs and Finder detritus"});

    log.clear();
    QStringList errors;
    processor.cleaning->lipoExecutables(errors, true);
    const QStringList lines = logged("cleaning");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("Failed to lipo /MacOS/intel; error: ")) << lines.first().toStdString();
    EXPECT_EQ(action("MacOS/intel"), 10);
}

TEST_F(CleaningPass, DeleteFolderAndLanguages)
{
    const QString top = sandbox().path("tree");
    QDir().mkpath(top + "/empty");
    QDir().mkpath(top + "/inner");
    QFile file(top + "/inner/locked.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(kxtest::setLocked(kx::FileItem(top + "/inner/locked.txt"), true));
    QString error;
    EXPECT_TRUE(processor.cleaning->deleteFolder(kx::FileItem(top + "/empty"), error));
    EXPECT_TRUE(processor.cleaning->deleteFolder(kx::FileItem(top), error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(top));

    processor.cleaning->addLanguages(nullptr);
    EXPECT_TRUE(processor.cleaning->languages.isEmpty());
    const QStringList codes{"pt_BR", "de", "zh_Hans_CN"};
    processor.cleaning->addLanguages(&codes);
    EXPECT_EQ(processor.cleaning->languages, (QStringList{"pt-BR", "de", "zh-Hans_CN"}));
}

// The unlocking walk before a removal unlocks beneath each folder as it
// entered it: a folder swapped for a link to locked files elsewhere while
// the walk is inside it leaves those files locked.
TEST_F(CleaningPass, DeleteFolderUnlocksOnlyWhatTheWalkEntered)
{
    const QString top = sandbox().path("tree");
    const QString victim = sandbox().path("victim");
    for (const QString& folder : {top + "/inner", victim}) {
        QDir().mkpath(folder);
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            ASSERT_TRUE(kxtest::setLocked(kx::FileItem(folder + "/" + name), true));
        }
    }
    bool swapped = false;
    kx::FileItem::setFaultHook(
        kxtest::swapForLinkOnFirst("setattr", top + "/inner", sandbox().path("inner moved"), victim, swapped));
    QString error;
    processor.cleaning->deleteFolder(kx::FileItem(top), error);
    kx::FileItem::setFaultHook({});
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(kx::FileItem(victim + "/a.txt").locked());
    EXPECT_TRUE(kx::FileItem(victim + "/b.txt").locked());
    EXPECT_FALSE(kx::FileItem(sandbox().path("inner moved/a.txt")).locked());
    EXPECT_FALSE(kx::FileItem(sandbox().path("inner moved/b.txt")).locked());
}

// A folder inside the bundle that is a link to a folder outside it: each
// write of the pass over an item reached through it is refused, and the
// outside stays as it was.
TEST_F(CleaningPass, WritesThroughALinkLeadingOutLeaveTheOutsideAsItWas)
{
    struct Row {
        const char* write;
        std::function<void()> run;
        QString key; // the log key the refusal is said under
    };
    const QString outside = sandbox().path("Outside");
    const auto makeOutside = [&] {
        QDir(outside).removeRecursively();
        QDir().mkpath(outside + "/de.lproj");
        QFile file(outside + "/de.lproj/Localizable.strings");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Universal, so the thinning to one slice would rewrite it.
        ASSERT_TRUE(QFile::copy(kxtest::fixture("macho/exe-universal"), outside + "/tool"));
    };
    const auto mark = [&](const QString& relative, int action, const QString& value, const QString& permissions) {
        const QString path = kBundle + "/Contents/" + relative;
        const qsizetype slash = path.lastIndexOf('/');
        ASSERT_TRUE(processor.data->execute("DELETE FROM files"));
        ASSERT_TRUE(processor.data->execute(
            "INSERT INTO files (parentPath, name, action, actionValue, permissions) VALUES (?, ?, ?, ?, ?)",
            {path.left(slash + 1), path.mid(slash + 1), action, value, permissions}));
    };
    const Row rows[] = {
        {"language removal",
         [&] {
             mark("Resources/Out/de.lproj", 8, {}, {});
             processor.cleaning->clean(true, true);
         },
         "cleaning"},
        {"thinning",
         [&] {
             mark("Resources/Out/tool", 10, "ARM64", {});
             QStringList errors;
             processor.cleaning->lipoExecutables(errors, true);
         },
         "cleaning"},
        {"permission reset",
         [&] {
             mark("Resources/Out/de.lproj/Localizable.strings", 0, {}, "644");
             kxhelper::checks::PermissionReset(processor).permissionsReset2();
         },
         "permissionsReset"},
    };
    // The permission reset logs through the run's output, the cleaning
    // through the message log: the refusal is looked for in both.
    QStringList runMessages;
    QStringList runLines;
    kxtest::RecordingOutput output(runMessages, runLines);
    processor.run.output = &output;
    ASSERT_TRUE(QFile::link(outside, full("Resources/Out")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.write);
        makeOutside();
        QFile tool(outside + "/tool");
        ASSERT_TRUE(tool.open(QIODevice::ReadOnly));
        const QByteArray toolBytes = tool.readAll();
        tool.close();
        log.clear();
        runMessages.clear();
        row.run();
        QStringList said = logged(row.key);
        for (const QString& line : runMessages)
            if (line.startsWith(kxhelper::messageLine(row.key, {})))
                said << line;
        EXPECT_TRUE(said.join('\n').contains(QStringLiteral("Contents/Resources/Out leads out of the folder, to ") + outside))
            << said.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(outside + "/de.lproj/Localizable.strings"));
        EXPECT_FALSE(QFileInfo(outside + "/de.lproj/Localizable.strings").permissions() & QFileDevice::ReadOther);
        ASSERT_TRUE(tool.open(QIODevice::ReadOnly));
        EXPECT_TRUE(tool.readAll() == toolBytes) << "the file outside was rewritten";
        tool.close();
        EXPECT_TRUE(QFileInfo(full("Resources/Out")).isSymLink());
    }
    processor.run.output = nullptr;
}

} // namespace
