// One item copied into the bundle with ditto and the run's options.
#include "helper/edits/BundleCopy.h"

#include "tests/helper/edits/EditTestSupport.h"

namespace {

using kxhelper::edits::copyfolderitem;

// Fixture for copying one folder with a nested file. The bundle's name holds a space, a dollar
// sign and both kinds of quote, so a path that isn't quoted properly for the shell would break the
// copy or the logged command.
class BundleCopy : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        bundle = sandbox().path("Sample $App's \"x\".app");
        QDir().mkpath(bundle + "/Contents/Resources");
        run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
        source = sandbox().path("Some Folder");
        QDir().mkpath(source + "/Inner");
        QFile file(source + "/Inner/file.txt");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("payload");
    }
    QString bundle;
    QString source;
};

TEST_F(BundleCopy, CopiesAndLogsThePathInsideTheBundle)
{
    run.listCodeSigning = true;
    // ditto puts the contents of a source folder into the destination, so the target has to end in
    // the item's own name.
    const kx::FileItem target(bundle + "/Contents/Resources/Some Folder");
    // On success the error text must be left alone; the preset value would reveal a write.
    QString error = "untouched";
    ASSERT_TRUE(copyfolderitem(run, kx::FileItem(source), target, "--norsrc --noacl", error)) << error.toStdString();
    EXPECT_EQ(error, "untouched");
    QFile copied(target.nativePath() + "/Inner/file.txt");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "payload");
    EXPECT_EQ(logged("Copy Args"), QStringList{"/usr/bin/ditto --norsrc --noacl " + kx::FileItem(source).shellPath()
                                               + " " + target.shellPath()});
    EXPECT_EQ(logged("Copy"), QStringList{"\"Some Folder\" -> \"/Contents/Resources/Some Folder\"."});
}

// Empty options must not leave a doubled space in the command. The command is logged even though
// the copy fails, but the "Copy" line appears only after success.
TEST_F(BundleCopy, EmptyArgumentsAndFailure)
{
    run.listCodeSigning = true;
    QString error;
    EXPECT_FALSE(copyfolderitem(run, kx::FileItem(sandbox().path("missing")),
                                kx::FileItem(bundle + "/Contents/Resources/x"), QString(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(logged("Copy Args"),
              QStringList{"/usr/bin/ditto " + kx::FileItem(sandbox().path("missing")).shellPath() + " "
                          + kx::FileItem(bundle + "/Contents/Resources/x").shellPath()});
    EXPECT_TRUE(logged("Copy").isEmpty());
    // The failure is handed back through the return value and error; recording it is left to the
    // caller.
    EXPECT_TRUE(errorRecords().isEmpty());
}

} // namespace
