// The sidebar's security switches and the Hardened Runtime page write one
// mask, "hardenRuntime": each keeps the other's bits, each shows what the
// other stored, and every click marks the document once.
#include "tests/app/document/window/WindowFixture.h"
#include "tests/support/CountingDocument.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/pages/capabilities/cGroupHardenedRuntime.h"

#include "shared/document/kestrixDocument.h"

namespace {

using kxtest::CountingDocument;
using kxtest::DocumentWindowTest;

class SecuritySwitchesTest : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        // As the program does at start: the Capabilities pages' switches need it.
        RadoCanvasDelegates::init();
    }
    // A window on a clean counting document of the web channel, hardened
    // and not sandboxed.
    kxtest::RecordingWindow& openCounting()
    {
        counting = CountingDocument::make();
        counting->setChannel(1);
        counting->codesigning()->setAppSandbox(0);
        counting->codesigning()->setHardenRuntime(1);
        counting->setNeedsSaving(0);
        return open(counting);
    }
    cGroupHardenedRuntime* hardenedRuntimePage(kxtest::RecordingWindow& w)
    {
        w.buildPage(int(scriptEditorV4RG2::Capabilities));
        settle();
        TWStackView& pages = w.controls().mainArea();
        for (std::int64_t i = 0; i < pages.count; ++i) {
            if (auto* page = dynamic_cast<cGroupHardenedRuntime*>(pages.item(i)))
                return page;
        }
        return nullptr;
    }
    std::shared_ptr<CountingDocument> counting;
};

TEST_F(SecuritySwitchesTest, TheSidebarAndTheHardenedRuntimePageKeepEachOthersBits)
{
    auto& w = openCounting();
    cGroupHardenedRuntime* page = hardenedRuntimePage(w);
    ASSERT_NE(page, nullptr);
    TWCheckBox& hardened = w.controls().securityHardenRuntime();
    ASSERT_TRUE(hardened.value());
    ASSERT_FALSE(page->disableHardenRuntimeDuringDebugging()->value());
    counting->marks = 0;

    struct Step {
        const char* what;
        bool fromSidebar;
        bool ticked;
        quint64 hardenRuntime;
    };
    const Step steps[] = {
        {"the page sets bit 4 beside the channel's bit", false, true, 5},
        {"the sidebar clears the channel's bit, bit 4 stays", true, false, 4},
        {"the sidebar sets it again", true, true, 5},
        {"the page clears bit 4, the channel's bit stays", false, false, 1},
        {"the sidebar clears the last bit: no key left", true, false, 0},
        {"the page sets bit 4 on no key", false, true, 4},
    };
    int marks = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TWCheckBox* clicked = step.fromSidebar ? &hardened : page->disableHardenRuntimeDuringDebugging();
        clicked->setValue(step.ticked);
        EXPECT_EQ(counting->codesigning()->hardenRuntime(), step.hardenRuntime);
        EXPECT_EQ(counting->marks, ++marks) << "one mark per click";
        // The other side shows the click at once; both show it once filled
        // again (the window rebuilds its pages for the document).
        EXPECT_EQ(hardened.value(), (step.hardenRuntime & 1) != 0);
        EXPECT_EQ(page->disableHardenRuntimeDuringDebugging()->value(), (step.hardenRuntime & 4) != 0);
        w.setDocument(counting);
        page = hardenedRuntimePage(w);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(hardened.value(), (step.hardenRuntime & 1) != 0);
        EXPECT_EQ(page->disableHardenRuntimeDuringDebugging()->value(), (step.hardenRuntime & 4) != 0);
        EXPECT_EQ(w.controls().securityHardenRuntimeUsesEntitlements().enabled(), (step.hardenRuntime & 1) != 0);
        EXPECT_EQ(counting->marks, marks) << "a fill marks nothing";
    }
}

TEST_F(SecuritySwitchesTest, EachSidebarSwitchMarksTheDocumentOnce)
{
    auto& w = openCounting();
    counting->marks = 0;
    w.controls().securityAppSandbox().setValue(true);
    EXPECT_EQ(counting->marks, 1);
    w.controls().securityAppSandbox().setValue(false);
    EXPECT_EQ(counting->marks, 2);
    w.controls().securityHardenRuntimeUsesEntitlements().setValue(false);
    EXPECT_EQ(counting->marks, 3);
    EXPECT_EQ(counting->codesigning()->hardenRuntime(), 17u);
}

} // namespace
