#include "platform/core/ExtendedAttributes.h"
#include "platform/tools/common/AttributeClearing.h"

#include "tests/platform/tools/ToolTest.h"

namespace {

class AttributeClearing : public kxtest::ToolTest {
protected:
    // A tree with attributes and ACLs inside, a link to a folder outside
    // whose items have both, in `name` beneath the sandbox.
    QString makeTree(const QString& name)
    {
        const QString root = sandbox().path(name + "/App.app");
        const QStringList files{writeFile(name + "/App.app/Contents/Info.plist", "p"),
                                writeFile(name + "/App.app/Contents/Resources/a b.txt", "a"),
                                writeFile(name + "/Outside/kept.txt", "o")};
        for (const QString& item : files + QStringList{root + "/Contents"}) {
            EXPECT_TRUE(kx::xattr::set(item, "com.apple.quarantine", "q"));
            EXPECT_TRUE(kxtest::runProgram("setfacl", {"-m", "u:nobody:r", item}).ok());
        }
        // More items than are looked at in one go, from more than one folder,
        // a few with attributes; one its owner may not write, whose attribute
        // only root may remove (both tools then fail alike).
        for (int i = 0; i < 70; ++i) {
            const QString file = writeFile(QString("%1/App.app/Contents/Many/%2/f%3").arg(name).arg(i % 3).arg(i), "m");
            if (i % 31 == 4) {
                EXPECT_TRUE(kx::xattr::set(file, "com.example.note", "n"));
            }
            if (i == 66) {
                EXPECT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            }
        }
        EXPECT_TRUE(kxtest::runProgram("setfacl", {"-d", "-m", "u:nobody:rx", root + "/Contents/Resources"}).ok());
        EXPECT_TRUE(QFile::link(sandbox().path(name + "/Outside"), root + "/Contents/Shared"));
        EXPECT_TRUE(QFile::link(sandbox().path(name + "/Outside/kept.txt"), root + "/Contents/kept"));
        return root;
    }

    // What getfattr shows of every item below `folder`, links not followed.
    static QString attributesBelow(const QString& folder)
    {
        return kxtest::runProgram("getfattr", {"-R", "-P", "-d", "-m", "-", "--absolute-names", folder})
            .outText()
            .replace(folder, "<root>");
    }
};

// One walk does what xattr -rc and chmod -RN each do: the same items cleared,
// links and what they lead to left alone, and the same words and status for
// what cannot be done, whatever the item named, and whether the walk's
// listing is looked at whole or a few items at a time.
TEST_F(AttributeClearing, OneWalkDoesWhatBothToolsDo)
{
    const struct {
        const char* name;
        QString named;     // beneath each copy
        bool outsideKept;  // a link named is followed, one met on the way is not
    } cases[] = {
        {"a bundle", "App.app", true},
        {"a file", "App.app/Contents/Info.plist", true},
        {"a link to a folder", "App.app/Contents/Shared", false},
        {"nothing", "App.app/Missing", true},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString byTools = QFileInfo(makeTree(QString("tools%1").arg(made))).path();

        const auto attributes = tool("/usr/bin/xattr", {"-rc", byTools + "/" + c.named});
        const auto acls = tool("/bin/chmod", {"-RN", byTools + "/" + c.named});
        const QString leftByTools = attributesBelow(byTools);
        for (const std::size_t partItems : {std::size_t(8192), std::size_t(5)}) {
            SCOPED_TRACE(partItems);
            const QString byOneWalk = QFileInfo(makeTree(QString("walk%1-%2").arg(made).arg(partItems))).path();
            const kx::tools::TreeClearing clearing =
                kx::tools::clearAttributesAndAclsOfTree(byOneWalk + "/" + c.named, partItems);

            EXPECT_EQ(clearing.attributes.status, attributes.exitCode);
            EXPECT_EQ(clearing.acls.status, acls.exitCode);
            EXPECT_EQ(QString::fromUtf8(clearing.attributes.written).replace(byOneWalk, "<copy>"),
                      QString(attributes.outText() + attributes.errText()).replace(byTools, "<copy>"));
            EXPECT_EQ(QString::fromUtf8(clearing.acls.written).replace(byOneWalk, "<copy>"),
                      QString(acls.outText() + acls.errText()).replace(byTools, "<copy>"));
            const QString left = attributesBelow(byOneWalk);
            EXPECT_EQ(left, leftByTools);
            EXPECT_EQ(left.contains("<root>/Outside/kept.txt\nsystem.posix_acl_access="), c.outsideKept)
                << left.toStdString();
        }
        ++made;
    }
}

} // namespace
