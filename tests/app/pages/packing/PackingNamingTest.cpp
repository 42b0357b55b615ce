// The packing page's naming: what each naming control stores, what a fill
// shows, the example name and the name field's help tag; and the page in a
// window beside the other Packing pages.
#include "tests/support/PageFixture.h"

#include "app/document/header/pageIdentityRow.h"
#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/identityRowSlot.h"
#include "app/pages/packing/cGroupPackingAdditionalFiles.h"
#include "app/pages/packing/cGroupPackingAppStoreEncryption.h"
#include "app/pages/packing/cGroupPackingFormats_45.h"
#include "app/pages/packing/cGroupPackingOnCompletion.h"
#include "app/pages/packing/cGroupPackingSubmitToApple.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <functional>
#include <optional>

namespace kxtest {
namespace {

using PackingNamingPage = cGroupPackingFormats_45;

class PackingNamingTest : public PageTest {
protected:
    // A new document in the window, prepared, then clean; a new page, filled.
    PackingNamingPage* page(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        return freshPage<PackingNamingPage>([&](kestrixDocument& made) {
            if (withSource)
                made.sourceApp = source;
            if (prepare)
                prepare(made);
        });
    }
    void withSampleApp(const QString& name = QStringLiteral("MyApp.app"))
    {
        ASSERT_TRUE(useSourceApp(name));
        source = document->sourceApp;
        withSource = true;
    }

    std::shared_ptr<DocumentSourceApplication> source;
    bool withSource = false;
};

TEST_F(PackingNamingTest, EachNamingControlStoresItsValue)
{
    withSampleApp();
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(PackingNamingPage&)> input;
        QString key;
        std::optional<QString> stored; // as text; none: absent
    };
    const Case cases[] = {
        {"name", {}, [](PackingNamingPage& p) { p.packageName()->setText("My App"); }, "packageName", "My App"},
        {"name untrimmed", {}, [](PackingNamingPage& p) { p.packageName()->setText(" My App "); }, "packageName", " My App "},
        {"name of blanks removes the key", {}, [](PackingNamingPage& p) { p.packageName()->setText("   "); }, "packageName", std::nullopt},
        {"replacement", {}, [](PackingNamingPage& p) { p.namingSafeChar()->setText("-"); }, "nameCleaningReplacementChar", "-"},
        {"replacement cleared removes the key", {}, [](PackingNamingPage& p) { p.namingSafeChar()->setText(""); },
         "nameCleaningReplacementChar", std::nullopt},
        {"Make websafe", {}, [](PackingNamingPage& p) { p.namingMakeWebsafe()->setValue(true); }, "nameCleaning", "1"},
        {"Make websafe off keeps the other bits", [](kestrixDocument& d) { d.packing()->setNameCleaning(1 | 2 | 16); },
         [](PackingNamingPage& p) { p.namingMakeWebsafe()->setValue(false); }, "nameCleaning", "18"},
        {"Inc. Non-ASCII", [](kestrixDocument& d) { d.packing()->setNameCleaning(1); },
         [](PackingNamingPage& p) { p.namingAllowNonAscii()->setValue(true); }, "nameCleaning", "3"},
        {"UPPERCASE", [](kestrixDocument& d) { d.packing()->setNameCleaning(1); },
         [](PackingNamingPage& p) { p.namingCase()->setSelectedRowIndex(2); }, "nameCleaning", "5"},
        {"Same case after Titlecase clears bit 16 only", [](kestrixDocument& d) { d.packing()->setNameCleaning(1 | 2 | 16); },
         [](PackingNamingPage& p) { p.namingCase()->setSelectedRowIndex(0); }, "nameCleaning", "3"},
        {"camelCase replaces lowercase", [](kestrixDocument& d) { d.packing()->setNameCleaning(1 | 8); },
         [](PackingNamingPage& p) { p.namingCase()->setSelectedRowIndex(5); }, "nameCleaning", "33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingNamingPage* p = page(c.prepare);
        c.input(*p);
        kx::ns::Object* stored = document->packing()->objectForKey(c.key);
        if (c.stored) {
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(document->packing()->value(c.key).toString(), *c.stored);
        } else {
            EXPECT_EQ(stored, nullptr);
        }
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

TEST_F(PackingNamingTest, AFillShowsTheNamingSettings)
{
    withSampleApp();
    // A new document.
    PackingNamingPage* p = page();
    EXPECT_EQ(p->packageName()->text(), "$(bundleName) $(bundleVerString)");
    EXPECT_EQ(p->namingSafeChar()->text(), "_");
    EXPECT_FALSE(p->namingMakeWebsafe()->value());
    EXPECT_FALSE(p->namingAllowNonAscii()->value());
    EXPECT_EQ(p->namingCase()->selectedRowIndex(), 0);
    EXPECT_FALSE(p->namingSafeChar()->enabled());
    EXPECT_FALSE(p->namingAllowNonAscii()->enabled());
    EXPECT_FALSE(p->namingCase()->enabled());
    const QString expected =
        document->textReplacer->replace(QStringLiteral("$(bundleName) $(bundleVerString)"), QString()) + ".zip";
    EXPECT_EQ(p->exampleName()->text(), expected);
    // The sample application is called "Sample" in its Info.plist.
    EXPECT_EQ(expected, "Sample 1.2.3.zip");

    // Options stored, cleaning on.
    p = page([](kestrixDocument& d) {
        d.packing()->setNameCleaning(1 | 2 | 16);
        d.packing()->setNameCleaningReplacementChar("-");
    });
    EXPECT_TRUE(p->namingMakeWebsafe()->value());
    EXPECT_TRUE(p->namingAllowNonAscii()->value());
    EXPECT_EQ(p->namingCase()->selectedRowIndex(), 4);
    EXPECT_EQ(p->namingSafeChar()->text(), "-");
    EXPECT_TRUE(p->namingCase()->enabled());

    // Both 4 and 8: the first wins.
    p = page([](kestrixDocument& d) { d.packing()->setNameCleaning(1 | 4 | 8); });
    EXPECT_EQ(p->namingCase()->selectedRowIndex(), 2);

    // Cleaning off: the options cannot be changed, their bits stay.
    p = page([](kestrixDocument& d) { d.packing()->setNameCleaning(2 | 32); });
    EXPECT_FALSE(p->namingMakeWebsafe()->value());
    EXPECT_TRUE(p->namingAllowNonAscii()->value());
    EXPECT_EQ(p->namingCase()->selectedRowIndex(), 5);
    EXPECT_FALSE(p->namingCase()->enabled());
    EXPECT_EQ(document->packing()->nameCleaning(), 34u);
}

TEST_F(PackingNamingTest, TheExampleFollowsEveryNamingChange)
{
    struct Case {
        const char* what;
        bool sourceApp;
        std::function<void(PackingNamingPage&)> input;
        QString example;
    };
    const Case cases[] = {
        {"blank template: the application's file name", true, [](PackingNamingPage& p) { p.packageName()->setText(""); }, "MyApp.app.zip"},
        {"blank template, websafe", true,
         [](PackingNamingPage& p) {
             p.packageName()->setText("  ");
             p.namingMakeWebsafe()->setValue(true);
         },
         "MyApp_app.zip"},
        {"Same case", true,
         [](PackingNamingPage& p) {
             p.packageName()->setText("My App 1.0.2");
             p.namingMakeWebsafe()->setValue(true);
         },
         "My_App_1_0_2.zip"},
        {"UPPERCASE", true,
         [](PackingNamingPage& p) {
             p.packageName()->setText("My App 1.0.2");
             p.namingMakeWebsafe()->setValue(true);
             p.namingCase()->setSelectedRowIndex(2);
         },
         "MY_APP_1_0_2.zip"},
        {"camelCase", true,
         [](PackingNamingPage& p) {
             p.packageName()->setText("My App 1.0.2");
             p.namingMakeWebsafe()->setValue(true);
             p.namingCase()->setSelectedRowIndex(5);
         },
         "my_App_1_0_2.zip"},
        {"no replacement: disallowed characters deleted", true,
         [](PackingNamingPage& p) {
             p.packageName()->setText("My App 1.0.2");
             p.namingMakeWebsafe()->setValue(true);
             p.namingSafeChar()->setText("");
         },
         "MyApp102.zip"},
        {"a repeated replacement collapses", true,
         [](PackingNamingPage& p) {
             p.packageName()->setText("a - b");
             p.namingMakeWebsafe()->setValue(true);
             p.namingSafeChar()->setText("-");
         },
         "a-b.zip"},
        {"no application, blank template: the sample name", false,
         [](PackingNamingPage& p) {
             p.packageName()->setText("");
             p.namingMakeWebsafe()->setValue(true);
             p.namingAllowNonAscii()->setValue(true);
         },
         QStringLiteral("Mój_大_Mac_aplicación.zip")},
    };
    ASSERT_TRUE(useSourceApp(QStringLiteral("MyApp.app")));
    source = document->sourceApp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        withSource = c.sourceApp;
        PackingNamingPage* p = page();
        c.input(*p);
        EXPECT_EQ(p->exampleName()->text(), c.example);
    }
}

TEST_F(PackingNamingTest, TheNameFieldsHelpTagIsMadeAsThePointerEnters)
{
    withSampleApp();
    PackingNamingPage* p = page();
    p->packageName()->setText("$(bundleName)");
    p->packageName()->MouseEnter.raise(*p->packageName());
    EXPECT_EQ(p->packageName()->helpTag(),
              QStringLiteral("This field supports dynamic text\n") + dynamicTextTooltip::tokenList() + "\n\nSample");
    // Made anew on each entry.
    p->packageName()->setText("$(bundleVerString)");
    p->packageName()->MouseEnter.raise(*p->packageName());
    EXPECT_TRUE(p->packageName()->helpTag().endsWith("\n\n1.2.3"));
}

TEST_F(PackingNamingTest, ThePackingPagesInAWindow)
{
    withSampleApp();
    // The installer identity row as the program has it.
    pageIdentityRow::install();
    stack->deleteAllItems();
    document->setChannel(1);
    for (controlsHolder* made : std::initializer_list<controlsHolder*>{
             new cGroupPackingFormats_45(), new cGroupPackingAdditionalFiles(), new cGroupPackingAppStoreEncryption(),
             new cGroupPackingSubmitToApple(), new cGroupPackingOnCompletion()})
        stack->append(made, false);
    settle();
    for (std::int64_t index = 0; index < stack->count; ++index)
        fill(static_cast<controlsHolder*>(stack->item(index)));
    run(400);
    settle();
    const QImage image = screenshot(host->widget(), QStringLiteral("pages-packing"));
    EXPECT_TRUE(hasContent(image));
    EXPECT_EQ(document->needsSaving(), 0);
    stack->deleteAllItems();
    identityRowSlot::install({});
}

} // namespace
} // namespace kxtest
