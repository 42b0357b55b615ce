// The document's per-item choices turned into overrides and applied with
// those of the imported items.
#include "helper/edits/BundleOverrides.h"

#include "tests/helper/edits/EditTestSupport.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/Formatting.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"

namespace {

using kxhelper::edits::applyBundleModifications;
using kxhelper::edits::overrideForModification;

class BundleOverrides : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        clock = std::make_unique<kx::ManualClock>();
        run.actionTimer = kx::Clock::current().ticks();
        document->bundleModifications = Foundation::NSMutableArray::createWithCapacity(0);
        run.overridesApply = [this](const halvaneOverrideList& overrides) {
            applied << edittest::overrideRows(overrides);
            ++calls;
            return result;
        };
    }
    void TearDown() override
    {
        clock.reset();
        edittest::EditTest::TearDown();
    }
    void addModification(const QString& path, qint64 options)
    {
        auto entry = kx::ns::Dictionary::makeMutable();
        entry->setObject(Foundation::NSString(path), "path");
        entry->setObject(kx::ns::Number::withInteger(options), "options");
        document->bundleModifications->addObject(entry.get());
    }

    std::unique_ptr<kx::ManualClock> clock;
    QStringList applied;
    int calls = 0;
    QString result = "0:Overrides Applied";
};

TEST(OverrideForModification, ActionTable)
{
    struct Case {
        quint64 options;
        quint64 channel;
        const char* expected;   // "type|entitlements", or empty for none
    };
    const Case cases[] = {
        {8, 1, "1|_mainEntitlements"}, {32, 2, "2|"}, {128, 8, "1|_inheritedEntitlements"}, {256, 8, "3|"},
        {512, 2, "3|"}, {512, 1, ""}, {512, 8, ""}, {1024, 1, "3|"}, {1024, 8, ""}, {2048, 1, "2|"},
        {16, 1, ""}, {8 + 2048, 1, ""}, {0, 1, ""},
    };
    for (const Case& c : cases) {
        const auto override = overrideForModification(c.options, c.channel);
        const QString found =
            override ? QString::number(override->type) + "|" + override->entitlementFileName : QString();
        EXPECT_EQ(found, c.expected) << c.options << " " << c.channel;
    }
}

TEST_F(BundleOverrides, ImportedFirstThenDocumentEntriesInOrder)
{
    document->setChannel(2);
    state.hvCustomOverrides.append(
        {"/Contents/PlugIns/New.plugin", std::make_shared<halvaneOverride>(halvaneOverride::sign, "_mainEntitlements")});
    addModification("/Contents/MacOS/tool", 128);
    addModification("/Contents/Resources/extra", 512);
    addModification("/Contents/MacOS/tool", 32);
    addModification("/Contents/Resources/web", 1024);
    clock->advanceSeconds(2.5);
    applyBundleModifications(run);
    ASSERT_EQ(calls, 1);
    const QStringList expected = {"/Contents/PlugIns/New.plugin|1|_mainEntitlements",
                                  "/Contents/MacOS/tool|1|_inheritedEntitlements", "/Contents/Resources/extra|3|",
                                  "/Contents/MacOS/tool|2|"};
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(edittest::overrideRows(state.hvCustomOverrides), expected);
    EXPECT_EQ(logged("hv.applyoverrides"),
              QStringList{"0 : Overrides Applied : " + Tarnkit::formatTimeDuration(2.5, 3)});
}

TEST_F(BundleOverrides, DisabledStillAppliesTheImportedOnes)
{
    run.disableOverrides = true;
    addModification("/Contents/MacOS/tool", 256);
    applyBundleModifications(run);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(logged("hv.applyoverrides").size(), 1);
}

TEST_F(BundleOverrides, FurtherLinesLoseTheContentsPrefix)
{
    run.contentsPath = "/tmp/x/Sample.app/Contents";
    result = "-20:Not found : two\n/TMP/X/Sample.app/Contents/MacOS/tool missing\nother line\n\n";
    applyBundleModifications(run);
    EXPECT_EQ(logged("hv.applyoverrides"), QStringList{"-20 : Not found : two : " + Tarnkit::formatTimeDuration(0, 3)});
    EXPECT_EQ(logged(""), QStringList({"/MacOS/tool missing", "other line"}));
}

TEST_F(BundleOverrides, EntryThatIsNoDictionaryRaises)
{
    addModification("/Contents/a", 8);
    document->bundleModifications->addObject(Foundation::NSString("stray").get());
    EXPECT_THROW(applyBundleModifications(run), kx::RuntimeException);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(state.hvCustomOverrides.size(), 1);
}

} // namespace
