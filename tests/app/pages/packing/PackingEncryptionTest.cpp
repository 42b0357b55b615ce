// The App Store encryption compliance page: what each answer stores in the
// submission options, what a fill shows, collapsing, the documentation link
// and help button, and the link's colour.
#include "tests/shared/bridge/LogCapture.h"
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/pages/packing/cGroupPackingAppStoreEncryption.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"

#include "platform/foundation/Dictionary.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"

#include <QPalette>
#include <QWidget>

#include <optional>

namespace kxtest {
namespace {

using PackingEncryptionPage = cGroupPackingAppStoreEncryption;

// The address the link and the help button open.
const QString kArticle =
    QStringLiteral("https://developer.apple.com/documentation/security/complying_with_encryption_export_regulations");

// Gives each test a fresh document with one filled page. A test calls page(), drives a control and
// reads the result from the document's submission options or from the page's controls. Each call
// of page() replaces both the document and the page, so a page pointer from an earlier call must
// not be used again.
class PackingEncryptionTest : public PageTest {
protected:
    // A new document with these options (none: no key), clean; a new page, filled.
    PackingEncryptionPage* page(std::optional<quint64> options = std::nullopt, int channel = 0)
    {
        // The old page goes, and pending events run, before its document is replaced. That is what
        // lets a test call page() once per case in a loop.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        document->setChannel(channel);
        // Without a value the setter is not called at all, so the key stays absent and a test can
        // check that a fill does not create it.
        if (options)
            document->submission()->setOptions(*options);
        // Preparing the document may mark it as changed. Clearing the mark here means that any
        // later mark comes from the page.
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(new PackingEncryptionPage());
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        return made;
    }
    // Looks for the stored object instead of reading the number, so that a removed key is told
    // apart from a stored zero.
    bool optionsStored() const { return document->submission()->objectForKey(QStringLiteral("options")) != nullptr; }
    // The body shows when its view is on screen and not transparent.
    static bool bodyShown(PackingEncryptionPage& p)
    {
        // The qualified call asks the base class's visible() and the second call the group box's
        // own. The two can differ, and the body counts as shown only when both hold.
        return p.GroupBox2()->kx::ui::Control::visible() && p.GroupBox2()->visible();
    }
    static int selected(PackingEncryptionPage& p)
    {
        // The first ticked member wins and -1 means that none is ticked, so a page that lost its
        // selection fails the comparison with 0.
        for (int index = 0; index < 3; ++index) {
            if (p.encryptionComplianceOption(index)->value())
                return index;
        }
        return -1;
    }
};

TEST_F(PackingEncryptionTest, EachAnswerStoresItsBitsAndKeepsTheOthers)
{
    struct Case {
        const char* what;
        std::optional<quint64> before;
        int choose;                    // the member the user selects
        std::optional<quint64> stored; // none: the key is removed
    };
    // Yes is bit 8 and No is bit 16. An answer clears both and adds its own, so 16 | 4 (20)
    // becomes 8 | 4 (12) with Yes. With "No answer", 8 | 1 becomes 1, while a plain 8 leaves
    // nothing and the key is removed.
    const Case cases[] = {
        {"Yes on a new document", std::nullopt, 1, 8},
        {"Yes keeps reveal, no script and full log", 1 | 2 | 4, 1, 1 | 2 | 4 | 8},
        {"No answer after Yes removes the key", 8, 0, std::nullopt},
        {"No answer after Yes keeps the other bits", 8 | 1, 0, 1},
        {"Yes over a stored No clears bit 16", 16 | 4, 1, 8 | 4},
        {"No answer over a stored No", 16, 0, std::nullopt},
        {"Yes over both bits", 8 | 16, 1, 8},
        {"No answer over both bits", 8 | 16 | 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingEncryptionPage* p = page(c.before);
        // Setting the value in code has to run the page's handler just as a user's choice does;
        // the checks below rely on it.
        p->encryptionComplianceOption(c.choose)->setValue(true);
        if (c.stored) {
            ASSERT_TRUE(optionsStored());
            EXPECT_EQ(document->submission()->options(), *c.stored);
        } else {
            EXPECT_FALSE(optionsStored());
        }
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_FALSE(p->encryptionComplianceLink()->visible()) << "the link goes with the hidden answer";
    }
}

TEST_F(PackingEncryptionTest, AFillShowsTheStoredAnswer)
{
    struct Case {
        const char* what;
        std::optional<quint64> options;
        int shown;
        bool link;
    };
    // Bit 16 decides before bit 8: 8 | 16 (24) selects member 2 and shows the link. Bits 1, 2 and
    // 4 are not answers, so 7 still selects member 0.
    const Case cases[] = {
        {"new document", std::nullopt, 0, false},
        {"other bits only", 1 | 2 | 4, 0, false},
        {"Yes", 8, 1, false},
        {"No", 16, 2, true},
        {"both bits: No", 8 | 16, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingEncryptionPage* p = page(c.options);
        EXPECT_EQ(selected(*p), c.shown);
        EXPECT_EQ(p->encryptionComplianceLink()->visible(), c.link);
        // Member 2 can be selected while its button is hidden; selected() reads the value and does
        // not depend on visibility.
        EXPECT_FALSE(p->encryptionComplianceOption(2)->visible()) << "\"No\" is never shown";
        EXPECT_EQ(optionsStored(), c.options.has_value()) << "a fill creates no key";
    }

    // A refill after the document lost its answer shows "No answer" again,
    // not the answer the page showed before.
    PackingEncryptionPage* p = page(16);
    // The document changes without the page knowing, and the same page is filled again. Calling
    // page() would build a new one with no earlier answer to forget.
    document->submission()->setOptions(0);
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_EQ(selected(*p), 0);
    EXPECT_FALSE(p->encryptionComplianceLink()->visible());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(PackingEncryptionTest, OptionsOfTheWrongKindAreLoggedOnceAndReplacedByAnAnswer)
{
    // The setup of page() is repeated by hand because its parameter takes only a number, and
    // because the fill has to run inside the log capture below.
    stack->deleteAllItems();
    settle();
    document = kestrixDocument::create();
    // A dictionary sits where the page expects a number.
    document->submission()->value(QStringLiteral("options"), kx::ns::Dictionary::makeMutable().get());
    document->setNeedsSaving(0);
    host->setDocument(document);
    auto* p = add(new PackingEncryptionPage());
    {
        // The capture lives only in this block, so the count covers the lines of the fill and
        // nothing from the setup or the later answer.
        LogCapture log;
        EXPECT_NO_THROW(fill(p));
        EXPECT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
    }
    // The flag has to be reset even when the fill met a value it could not read, and the answer
    // chosen below must still reach the document.
    EXPECT_FALSE(p->updating);
    EXPECT_EQ(selected(*p), 0);
    EXPECT_FALSE(p->encryptionComplianceLink()->visible());
    EXPECT_EQ(document->needsSaving(), 0);
    p->encryptionComplianceOption(1)->setValue(true);
    EXPECT_EQ(document->submission()->options(), 8u);
}

TEST_F(PackingEncryptionTest, EveryChannelStoresTheAnswer)
{
    // The channel is set before the fill, and the answer goes under the same key with the same bit
    // for each of the three.
    for (int channel : {0, 1, 2}) {
        SCOPED_TRACE(channel);
        PackingEncryptionPage* p = page(std::nullopt, channel);
        p->encryptionComplianceOption(1)->setValue(true);
        EXPECT_EQ(document->submission()->options(), 8u);
    }
}

TEST_F(PackingEncryptionTest, ThePageOpensCollapsedAndTheTriangleExpandsIt)
{
    PackingEncryptionPage* p = page();
    EXPECT_EQ(p->identifier, QStringLiteral("cGroupPackingAppStoreEncryption"));
    EXPECT_EQ(p->sectionTitle()->text(), QStringLiteral("App Store Encryption Compliance"));
    EXPECT_EQ(p->Label1()->text(),
              QStringLiteral("Does your app meet any of the following:\r"
                             "(a) Qualifies for one or more exemptions provided under Category 5 Part 2\r"
                             "(b) Use of encryption is limited to encryption within Apple\u2019s operating system\r"
                             "(c) Only makes calls over HTTPS\r"
                             "(d) App is made available only in the U.S. and/or Canada"));
    // 44 is the collapsed height and 177 the expanded one; the page must return to exactly 44
    // after a round trip.
    EXPECT_EQ(p->height(), 44);
    EXPECT_TRUE(p->collapsed());
    EXPECT_FALSE(bodyShown(*p));
    EXPECT_FALSE(p->encryptionCompilanceHelp()->visible());
    EXPECT_FALSE(p->DisclosureTriangle1()->value());

    // Setting the triangle's value raises its Action, as a click does.
    p->DisclosureTriangle1()->setValue(true);
    // Leaves time for the page to reach its final height before it is measured.
    run(400);
    EXPECT_FALSE(p->collapsed());
    EXPECT_EQ(p->height(), 177);
    EXPECT_TRUE(bodyShown(*p));
    EXPECT_TRUE(p->encryptionCompilanceHelp()->visible());

    p->DisclosureTriangle1()->setValue(false);
    run(400);
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    EXPECT_FALSE(bodyShown(*p));
    EXPECT_FALSE(p->encryptionCompilanceHelp()->visible());
    // Being collapsed or expanded belongs to the view, so it must not mark the document.
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(PackingEncryptionTest, TheLinkAndTheHelpButtonOpenTheArticle)
{
    WorkspaceRecord record(m_sandbox);
    // The link is shown only for a stored No, hence 16.
    PackingEncryptionPage* p = page(16);
    EXPECT_FALSE(p->encryptionComplianceLink()->MouseDown.raise(*p->encryptionComplianceLink(), 3, 4));
    // The help button is hidden while the page is collapsed, so the page is expanded before the
    // button is pushed.
    p->setCollapsed(false);
    run(400);
    p->encryptionCompilanceHelp()->Push();
    const QList<WorkspaceAction> actions = record.actions();
    // One open comes from the link and one from the button. Both must carry the same address, so
    // the loop need not know which is which.
    ASSERT_EQ(actions.size(), 2);
    for (const WorkspaceAction& action : actions) {
        EXPECT_EQ(action.action, QStringLiteral("open"));
        EXPECT_EQ(action.arguments, QStringList{kArticle});
    }
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(PackingEncryptionTest, TheLinkTakesTheThemesLinkColour)
{
    PackingEncryptionPage* p = page(16);
    // The colour is a static that outlives this test, which is why its value is kept.
    const kx::Color saved = macOSThemeColors::linkColor;
    // Two different colours are tried, so a link that took its colour only once, or had a fixed
    // one, would fail.
    for (const kx::Color colour : {kx::Color{10, 20, 200, 0}, kx::Color{90, 160, 255, 0}}) {
        macOSThemeColors::linkColor = colour;
        p->Event_updateColors();
        ASSERT_NE(p->encryptionComplianceLink()->widget(), nullptr);
        EXPECT_EQ(p->encryptionComplianceLink()->widget()->palette().color(QPalette::WindowText),
                  kx::ui::toQColor(colour));
    }
    macOSThemeColors::linkColor = saved;
}

TEST_F(PackingEncryptionTest, TheExpandedPageShowingNo)
{
    PackingEncryptionPage* p = page(16);
    p->setCollapsed(false);
    run(400);
    settle();
    const QImage image = screenshot(host->widget(), QStringLiteral("pages-packing-encryption"));
    // Checks only that something was drawn; the picture is not compared with a stored one.
    EXPECT_TRUE(hasContent(image));
}

} // namespace
} // namespace kxtest
