// Choosing an account on the "Submit To Apple" page marks the document once.
#include "tests/support/CountingDocument.h"
#include "tests/support/PageFixture.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/pages/packing/cGroupPackingSubmitToApple.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/document/kxdSubmission.h"

namespace kxtest {
namespace {

// Swaps a mark-counting document into the page fixture, fills one page from it, then moves the
// page's account selector and compares the stored account ID and the running count. The account
// list is static and outlives a test, so it is reset before it is seeded with one account and
// again at teardown.
class SubmissionMarksTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        ASAccount::resetForTesting();
        auto alpha = std::make_shared<ASAccount>();
        alpha->name = QStringLiteral("Alpha");
        alpha->ID = QStringLiteral("ID-A");
        ASAccount::allAccounts = {alpha};
    }
    void TearDown() override
    {
        ASAccount::resetForTesting();
        PageTest::TearDown();
    }
};

TEST_F(SubmissionMarksTest, ChoosingAnAccountOrTheCaptionMarksOnce)
{
    stack->deleteAllItems();
    settle();
    const auto counting = CountingDocument::make();
    document = counting;
    host->setDocument(counting);
    auto* p = add(new cGroupPackingSubmitToApple());
    fill(p);
    // Filling comes before this reset, so the count covers nothing but the selections below.
    counting->marks = 0;
    ASAccountSelector* selector = p->accountSelector();
    // Row 2 gives ID-A although one account exists, so rows are not indexes into allAccounts.
    selector->setSelectedRowIndex(2);
    EXPECT_EQ(counting->submission()->appleAccountID(), QStringLiteral("ID-A"));
    EXPECT_EQ(counting->marks, 1);
    // Row 0 clears the ID; the count is cumulative, hence 2.
    selector->setSelectedRowIndex(0);
    EXPECT_EQ(counting->submission()->appleAccountID(), QString());
    EXPECT_EQ(counting->marks, 2);
}

} // namespace
} // namespace kxtest
