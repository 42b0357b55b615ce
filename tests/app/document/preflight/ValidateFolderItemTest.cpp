// Required items of the bundle: present as what they must be, named in the
// letter case the bundle needs, looked up in the run's inventory.
#include "tests/app/document/preflight/CheckFixture.h"

namespace kxtest {
namespace {

class ValidateFolderItemTest : public CheckTest {};

TEST_F(ValidateFolderItemTest, APresentFolderPassesQuietly)
{
    const QString app = sampleApp();
    setSource(app);
    bool answer = false;
    check([&](CheckedThread& t) {
        t.assembleHVL();
        answer = t.validateFolderItem(kx::FileItem(app + "/Contents"), true, "Contents", true, "");
    });
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(answer);
    EXPECT_EQ(posted(), QStringList());
    ASSERT_TRUE(thread->hvl);
    EXPECT_EQ(thread->hvl->displayPath("Contents/MacOS/", "Sample"), "Sample.app/Contents/MacOS/Sample");
    EXPECT_EQ(thread->hvl->displayPath("", ""), "Sample.app");
}

} // namespace
} // namespace kxtest
