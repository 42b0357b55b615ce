// The page base: filling, opening and closing, the two sizing operations,
// the restored collapsed state, the document through the window, what a
// failing fill leaves behind, the frame, the required-field marks and the
// dynamic-text help tag.
#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/controls/small/pathField.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/base/controlsHolder.h"
#include "app/pages/base/destinationChooser.h"
#include "app/pages/base/dynamicTextTooltip.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextField.h"

#include <QDir>
#include <QStringList>

#include <functional>

namespace kxtest {
namespace {

// A page that writes down its events and whether it was filling then. It
// handles neither Open nor displayData unless asked.
class RecordingPage : public controlsHolder {
public:
    // The id reaches identifier only in Event_pageOpen, so the collapse record and the log can
    // name the page once it has opened, not straight after construction.
    explicit RecordingPage(bool handlesDisplayData = true, const QString& id = QStringLiteral("recordingPage"))
        : m_handlesDisplayData(handlesDisplayData), m_id(id)
    {
        // These numbers carry the sizing cases below: the field starts at 20 and is 300 wide, so
        // its right edge lies at 320.
        setFrame(0, 0, 578, 120);
        Closing.attach([this](kx::ui::Control&) { seen << "Close"; });
        field = addControl(std::make_unique<kx::ui::TextField>());
        field->setFrame(20, 60, 300, 22);
    }
    void Event_pageOpen() override { identifier = m_id; }
    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override
    {
        // Both booleans are written as digits, so "displayData document 1" means that a document
        // was handed over and the page was updating at that moment.
        if (m_handlesDisplayData)
            seen << QStringLiteral("displayData %1 %2").arg(document ? "document" : "none").arg(updating);
    }
    void Event_updateRequiredFields(bool animate) override
    {
        seen << QStringLiteral("updateRequiredFields %1 %2").arg(animate).arg(updating);
    }
    void Event_updateLayout() override { seen << "updateLayout"; }
    void Event_collapsedChanged(bool collapsed) override
    {
        // Noted before the base handler runs, so the entry shows the updating flag as it was on
        // arrival.
        seen << QStringLiteral("collapsedChanged %1 %2").arg(collapsed).arg(updating);
        controlsHolder::Event_collapsedChanged(collapsed);
    }

    QStringList seen;
    kx::ui::TextField* field = nullptr;

private:
    bool m_handlesDisplayData;
    QString m_id;
};

// A stack view that counts what it writes into its collapse record.
class CountingStack : public TWStackView {
public:
    void storeCollapsedValueForItem(TWStackViewItem* row, bool collapsed) override
    {
        // Counts the call and still passes it on, so the stack keeps its record as usual while a
        // test can tell a restore from a write.
        ++stored;
        TWStackView::storeCollapsedValueForItem(row, collapsed);
    }
    int stored = 0;
};

class PageBaseTest : public PageTest {
protected:
    // Writes the preference into the system's accessibility domain and then refreshes the theme,
    // so that the new value is taken up. The setting outlives a single page, so a case that turns
    // it on has to turn it off again for the cases after it.
    void reduceMotion(bool on)
    {
        auto access = kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"));
        ASSERT_TRUE(access->setObject(kx::ns::Number::withBool(on), QStringLiteral("reduceMotion")));
        kx::ui::Theme::instance().refresh();
    }
};

// The base's own edge cases, each on a fresh page in the document window.
TEST_F(PageBaseTest, EdgeCasesOfTheBase)
{
    // Each check receives a fresh RecordingPage that is already in the stack. Checks that need
    // another kind of page leave the argument unnamed and add their own.
    struct Case {
        const char* what;
        std::function<void(RecordingPage& page)> check;
    };
    const Case cases[] = {
        {"without a displayData handler the fill still raises updateRequiredFields(false) and ends not updating",
         [this](RecordingPage&) {
             auto* bare = add(new RecordingPage(false, QStringLiteral("bare")));
             // Adding the page may already have raised events, so the list is emptied to leave
             // only what the next fill raises. The flag is set by hand as well, which shows that
             // the fill clears it even when it was on beforehand.
             bare->seen.clear();
             bare->updating = true;
             fill(bare);
             // The first digit is animate, the second updating: required fields are brought up to
             // date without animation and before the flag drops. No displayData entry appears
             // because this page was built with false.
             EXPECT_EQ(bare->seen, QStringList{"updateRequiredFields 0 1"});
             EXPECT_FALSE(bare->updating);
         }},
        {"a page without an Open handler is laid out when it opens",
         [this](RecordingPage&) {
             struct NoOpen : controlsHolder {
                 int layouts = 0;
                 void Event_updateLayout() override { ++layouts; }
             };
             auto* page = add(new NoOpen());
             // Only a lower bound is checked, since the rule is that opening lays the page out,
             // not how many times it does so.
             EXPECT_GE(page->layouts, 1);
         }},
        {"setFieldWidth with the current width registers and changes nothing",
         [](RecordingPage& page) {
             auto animator = TWControlAnimator::currentAnimator();
             // 300 is the width the constructor gave the field, so there is no difference to
             // animate.
             page.setFieldWidth(page.field, 300);
             EXPECT_EQ(animator->registeredCount(), 0);
             EXPECT_EQ(page.field->width(), 300);
         }},
        {"setFieldWidth outside a fill animates",
         [](RecordingPage& page) {
             auto animator = TWControlAnimator::currentAnimator();
             page.setFieldWidth(page.field, 250);
             EXPECT_EQ(animator->registeredCount(), 1);
             // width() answers the new value right after the call, without any time having run.
             // Code that computes a layout from it therefore works with the target and not with a
             // step in between.
             EXPECT_EQ(page.field->width(), 250);
         }},
        {"setFieldWidth while updating sets the width at once",
         [](RecordingPage& page) {
             auto animator = TWControlAnimator::currentAnimator();
             // The flag alone stands for a running fill here. It is what makes the sizing
             // operation skip the animator, and it is put back before the checks.
             page.updating = true;
             page.setFieldWidth(page.field, 250);
             page.updating = false;
             EXPECT_EQ(animator->registeredCount(), 0);
             EXPECT_EQ(page.field->width(), 250);
         }},
        {"setFieldWidth while the system reduces motion sets the width at once",
         [this](RecordingPage& page) {
             reduceMotion(true);
             // Confirms that the preference has reached the animation switch. Without this a count
             // of zero below could not be put down to reduced motion.
             ASSERT_FALSE(Tarnkit::animationUse());
             auto animator = TWControlAnimator::currentAnimator();
             page.setFieldWidth(page.field, 250);
             EXPECT_EQ(animator->registeredCount(), 0);
             EXPECT_EQ(page.field->width(), 250);
             reduceMotion(false);
         }},
        {"setFieldWidth while the user switched animation off sets the width at once",
         [](RecordingPage& page) {
             // This switch holds for the whole application and not for the page, so it is turned
             // back at the end. Otherwise the later cases that expect a registration would see
             // none.
             Tarnkit::animationDisabledForApplication(true);
             auto animator = TWControlAnimator::currentAnimator();
             page.setFieldWidth(page.field, 250);
             EXPECT_EQ(animator->registeredCount(), 0);
             EXPECT_EQ(page.field->width(), 250);
             Tarnkit::animationDisabledForApplication(false);
         }},
        {"setRight while the system reduces motion still registers outside a fill",
         [this](RecordingPage& page) {
             reduceMotion(true);
             auto animator = TWControlAnimator::currentAnimator();
             // setRight keeps the left edge and changes the width: 400 - 20 = 380. Unlike
             // setFieldWidth it does not look at the reduced-motion preference, so one
             // registration is expected here where the other operation gives none.
             page.setRight(page.field, 400);
             EXPECT_EQ(animator->registeredCount(), 1);
             EXPECT_EQ(page.field->left(), 20);
             EXPECT_EQ(page.field->width(), 380);
             reduceMotion(false);
         }},
        {"setRight during a fill, or to the current right edge, registers nothing",
         [](RecordingPage& page) {
             auto animator = TWControlAnimator::currentAnimator();
             // 320 is the present right edge (20 + 300), so this call has nothing to do. The
             // second call does change the width, to 380, but runs under the updating flag and so
             // goes past the animator too.
             page.setRight(page.field, 320);
             page.updating = true;
             page.setRight(page.field, 400);
             page.updating = false;
             EXPECT_EQ(animator->registeredCount(), 0);
             EXPECT_EQ(page.field->width(), 380);
         }},
        {"a collapsed state restored by append runs collapsedChanged while updating, before the first fill, "
         "and is not written back",
         [this](RecordingPage&) {
             // A stack of its own is needed, because the fixture's stack does not count its
             // writes.
             auto* stack = host->addControl(std::make_unique<CountingStack>());
             stack->setFrame(0, 0, 578, 300);
             kx::JSONItem record = kx::JSONItem::newObject();
             // The key must equal the identifier the page takes on when it opens, or the stack
             // would find no state for it. The record also has to be in place before append, which
             // is where it is applied.
             record.setValue(QStringLiteral("restored"), kx::Variant(true));
             stack->setCollapsed(record);
             auto* page = new RecordingPage(true, QStringLiteral("restored"));
             stack->append(page, false);
             fill(page);
             // indexOf gives -1 for an entry that is not there. The check for 0 or more therefore
             // has to stand beside the order check, since -1 would also count as earlier than the
             // fill.
             const int changed = int(page->seen.indexOf("collapsedChanged 1 1"));
             const int filled = int(page->seen.indexOf("displayData document 1"));
             EXPECT_GE(changed, 0) << page->seen.join(", ").toStdString();
             EXPECT_LT(changed, filled);
             // Restoring a state is not a change by the user, so the stack's record must stay
             // untouched by it.
             EXPECT_EQ(stack->stored, 0);
         }},
        {"a page that never listened is closed: Close is raised",
         [this](RecordingPage& page) {
             // Drops what opening the page noted, so that Close must be the one and only entry
             // raised by the removal.
             page.seen.clear();
             stack->deleteAllItems();
             EXPECT_EQ(page.seen, QStringList{"Close"});
         }},
        {"the document is read through the window on every use",
         [this](RecordingPage& page) {
             EXPECT_EQ(page.document(), document);
             // The window's document is swapped under an open page. A page that kept its own
             // pointer would go on answering the first document and fail the next two checks.
             host->setDocument(nullptr);
             EXPECT_EQ(page.document(), nullptr);
             auto other = kestrixDocument::create();
             host->setDocument(other);
             EXPECT_EQ(page.document(), other);
             // The host is shared with the cases that follow, so it gets its first document back.
             host->setDocument(document);
         }},
        {"a page in no document window has no document: nil-object error",
         [this](RecordingPage&) {
             auto* loose = new controlsHolder();
             makeView(100, 100);
             view->append(loose, false);
             EXPECT_EQ(loose->scriptEditor(), nullptr);
             // Compare the case above: a window whose document is null yields a null document,
             // whereas a page outside any document window throws. Callers can tell the two apart.
             EXPECT_THROW(loose->document(), kx::NilObjectException);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = add(new RecordingPage());
        c.check(*page);
        // Empties the stack and lets pending work finish, so that no row or running animation of
        // one case reaches the next.
        stack->deleteAllItems();
        settle();
    }
}

// A page that cannot read a value: one log line, the page usable; other
// failures pass on, the page not left updating.
class FailingPage : public controlsHolder {
public:
    std::function<void()> fails;
    void Event_pageOpen() override { identifier = QStringLiteral("failingPage"); }
    void Event_displayData(const std::shared_ptr<kestrixDocument>&) override
    {
        // The function is still empty while the page is being added, and calling an empty
        // std::function throws. The check lets a fill during opening pass quietly.
        if (fails)
            fails();
    }
};

TEST_F(PageBaseTest, AFailingFillNeverLeavesThePageUpdating)
{
    auto* page = add(new FailingPage());
    {
        LogCapture log;
        // A type mismatch stands for a stored value of the wrong kind. This is the failure the
        // fill swallows, so that one unreadable value does not take the whole page down.
        page->fails = [] { throw kx::TypeMismatchException(QStringLiteral("\"x\" holds a dictionary")); };
        EXPECT_NO_THROW(fill(page));
        EXPECT_FALSE(page->updating);
        // The line is built from the class and method, the page's identifier, the exception's type
        // and its message. The identifier is there because Event_pageOpen has set it.
        EXPECT_EQ(log.lines,
                  QStringList{"controlsHolder.displayData failingPage: TypeMismatchException: \"x\" holds a dictionary"});
    }
    // A nil object is not treated as bad data and reaches the caller. The flag must be cleared on
    // this way out as well, or the page would ignore its triangle and stop animating from then on.
    page->fails = [] { throw kx::NilObjectException(QStringLiteral("gone")); };
    EXPECT_THROW(fill(page), kx::NilObjectException);
    EXPECT_FALSE(page->updating);
    // Neither failed fill may mark the document as changed.
    EXPECT_EQ(document->needsSaving(), 0);
}

// A page with the frame and one required field.
class FramedPage : public controlsHolder {
public:
    explicit FramedPage(bool startCollapsed = false)
    {
        // The frame comes first, because the body that holds the field and the mark belongs to it.
        // The 160 is the expanded height, even when the page starts collapsed.
        pageFrame& made = makeFrame({.title = QStringLiteral("Framed"), .icon = {}, .identifier = QStringLiteral("framedPage"),
                                 .width = 578, .height = 160, .startCollapsed = startCollapsed});
        TWGroupBox* body = made.body();
        header = addControl(std::make_unique<kx::ui::CheckBox>());
        header->setCaption(QStringLiteral("Auto"));
        header->setFrame(480, 20, 80, 20);
        // The check box sits on the page and not in the body, so hiding the body would leave it
        // showing. Handing it to the frame with the Hidden look makes it go and come back with the
        // collapse.
        made.addHeaderControl(header, pageFrame::HeaderLook::Hidden);
        name = body->addControl(std::make_unique<kx::ui::TextField>());
        name->setFrame(100, 70, 300, 22);
        mark = body->addControl(std::make_unique<requiredIcon>());
        mark->setFrame(420, 73, 16, 16);
        // The functions are asked again at each update, so they follow the text as it is then. The
        // test for emptiness trims, the tooltip does not: three blanks count as empty but would
        // read "Needed: 3".
        requireMark({.mark = mark, .field = name, .missing = [this] { return name->text().trimmed().isEmpty(); },
                     .tooltip = [this] { return QStringLiteral("Needed: %1").arg(name->text().size()); },
                     .fit = Fit::FieldWidth});
    }
    kx::ui::CheckBox* header = nullptr;
    kx::ui::TextField* name = nullptr;
    requiredIcon* mark = nullptr;
};

TEST_F(PageBaseTest, TheFrameCollapsesAndExpandsThePage)
{
    auto* page = add(new FramedPage());
    fill(page);
    pageFrame* made = page->madeFrame();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->triangle()->frame(), QRect(20, 22, 18, 18));
    EXPECT_EQ(made->sectionIcon()->frame(), QRect(40, 20, 24, 24));
    // The body follows the page's width (the stack sizes the page to its content).
    EXPECT_EQ(made->body()->frame(), QRect(20, 46, page->width() - 40, 114));
    EXPECT_TRUE(made->sectionTitle()->bold());
    EXPECT_EQ(made->sectionTitle()->fontSize(), 15);
    EXPECT_EQ(made->sectionTitle()->text(), "Framed");
    EXPECT_TRUE(made->triangle()->value());

    // The user closes the triangle.
    made->triangle()->setValue(false);
    EXPECT_TRUE(page->collapsed());
    // Gives the collapse animation time to end. Height and visibility are checked only in their
    // final state.
    run(600);
    settle();
    EXPECT_EQ(page->height(), 44);
    EXPECT_FALSE(page->header->visible());
    EXPECT_FALSE(made->body()->visible());
    // The stack files the state under the page's identifier, which is how it finds it again when
    // such a page is appended.
    EXPECT_EQ(stack->collapsed().value(QStringLiteral("framedPage")).toBool(), true);

    // While the page is being filled the triangle changes nothing.
    page->updating = true;
    made->triangle()->setValue(true);
    page->updating = false;
    EXPECT_TRUE(page->collapsed());

    page->setCollapsed(false);
    run(600);
    settle();
    EXPECT_TRUE(made->triangle()->value());
    EXPECT_EQ(page->height(), 160);
    EXPECT_TRUE(page->header->visible());
    EXPECT_TRUE(made->body()->visible());
    screenshot(host->widget(), QStringLiteral("pages-base-framed"));
}

TEST_F(PageBaseTest, APageThatStartsCollapsedKeepsItsFullHeightForLater)
{
    // Checked before the page joins a stack: the constructor alone has to shrink it to 44 and put
    // 160 aside in expandedHeight.
    auto* page = new FramedPage(true);
    EXPECT_TRUE(page->collapsed());
    EXPECT_EQ(page->height(), 44);
    EXPECT_EQ(page->expandedHeight, 160);
    add(page);
    EXPECT_FALSE(page->madeFrame()->triangle()->value());
    EXPECT_FALSE(page->header->visible());
    // The page has not been shown expanded before, so the 160 can only come from the height put
    // aside at the start.
    page->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(page->height(), 160);
}

TEST_F(PageBaseTest, RequiredMarksShowAndFitTheirFields)
{
    auto* page = add(new FramedPage());
    fill(page);
    // Empty: the mark shows, the field ends 12 before it; no animation in a fill.
    EXPECT_TRUE(page->mark->visible());
    // The mark begins at 420, so the field must end at 408, which from its left edge of 100 makes
    // a width of 308.
    EXPECT_EQ(page->name->left() + page->name->width(), 420 - 12);
    EXPECT_EQ(page->mark->helpTag(), "Needed: 0");

    page->name->setText(QStringLiteral("x"));
    {
        auto animator = TWControlAnimator::currentAnimator();
        // Outside a fill the same update may animate. The one registration is for the field, which
        // grows into the room the mark gives up.
        page->updateRequiredFields(true);
        EXPECT_EQ(animator->registeredCount(), 1);
    }
    EXPECT_FALSE(page->mark->visible());
    // With the mark hidden the field runs to the mark's right edge: 420 + 16 = 436.
    EXPECT_EQ(page->name->left() + page->name->width(), 436);
    // The tag is renewed although the mark is hidden, so it is right as soon as the mark shows
    // again.
    EXPECT_EQ(page->mark->helpTag(), "Needed: 1");

    // Nothing moves: nothing is registered.
    auto animator = TWControlAnimator::currentAnimator();
    // Asking for animation is not enough to register one: text and geometry are as the last update
    // left them.
    page->updateRequiredFields(true);
    EXPECT_EQ(animator->registeredCount(), 0);
}

TEST_F(PageBaseTest, TheDynamicTextHelpTag)
{
    const QString& list = dynamicTextTooltip::tokenList();
    // The exact length pins the whole text, blanks and tabs included, so any change to the token
    // list has to be repeated here. Ten line breaks make eleven lines.
    EXPECT_EQ(list.size(), 473);
    EXPECT_EQ(list.count(QLatin1Char('\n')), 10);
    EXPECT_TRUE(list.endsWith(QStringLiteral("= Current year\t")));
    // The eight characters of the token and 26 blanks bring the column to 34, where the tab
    // follows.
    EXPECT_TRUE(list.contains(QStringLiteral("$(minOS)") + QString(26, QLatin1Char(' ')) + QStringLiteral("\t= Minimum")));

    ASSERT_TRUE(useSourceApp());
    const QString tag = dynamicTextTooltip::forText(QStringLiteral("$(bundleName)"), *document);
    EXPECT_EQ(tag, QStringLiteral("This field supports dynamic text\n") + list + QStringLiteral("\n\n")
                       + document->textReplacer->replace(QStringLiteral("$(bundleName)"), QString()));
    // The check above runs the same replacer on both sides, so it would also hold if the token
    // came back unchanged. This one shows that it really was replaced.
    EXPECT_FALSE(tag.endsWith(QStringLiteral("$(bundleName)")));
}

// A page with a destination path field bound to the packing section.
class ChooserPage : public controlsHolder {
public:
    ChooserPage()
    {
        setFrame(0, 0, 578, 80);
        path = addControl(std::make_unique<pathField>());
        path->setFrame(20, 20, 500, 24);
        // The binding carries the chosen folder from the field into the packing section, so the
        // test can check both places after a choice.
        bind(path, {.target = pageBinding::Target::packing("destinationPath"), .rule = pageBinding::Rule::text()});
    }
    pathField* path = nullptr;
};

TEST_F(PageBaseTest, TheDestinationChooserChecksTheFolderAndLogsWhatItFound)
{
    const QString plain = m_sandbox.path("x/Out");
    const QString trashed = QDir::homePath() + "/.Trash/Old";
    QDir().mkpath(plain);
    QDir().mkpath(trashed);
    QString plainFindings;
    // The findings are taken from the same check the chooser uses, so the expected log lines and
    // dialog text follow its wording. The results also prove the setup: 0 for the plain folder and
    // 2 for the one in the trash.
    ASSERT_EQ(sharedStrings::destinationCheck(kx::FileItem(plain), plainFindings), 0) << plainFindings.toStdString();
    QString trashFindings;
    ASSERT_EQ(sharedStrings::destinationCheck(kx::FileItem(trashed), trashFindings), 2);

    auto* page = add(new ChooserPage());
    fill(page);
    using Button = ScriptedInteraction::Button;
    // The cases share one page and run in order, so each starts from the path the one before has
    // left. The third expects the plain folder only because the second chose it.
    struct Case {
        const char* what;
        std::function<void()> answer;
        QString stored;   // the path the page passes as the stored one
        bool chosen;
        QString path;     // in the field and the document afterwards
        int dialogs;
        QString logLine;  // empty: nothing logged
    };
    const Case cases[] = {
        {"panel cancelled", [this] { interaction().cancelPanel(); }, {}, false, {}, 0, {}},
        {"a folder without concerns: no dialog, logged", [&] { interaction().choose({plain}); }, {}, true, plain, 0,
         "checked destination: \"Out\" with " + plainFindings},
        {"concerns, cancelled: nothing changes",
         [&] {
             interaction().choose({trashed});
             interaction().press(Button::Cancel);
         },
         plain, false, plain, 1, {}},
        {"concerns, used",
         [&] {
             interaction().choose({trashed});
             interaction().pressCaption("Use \"Old\"");
         },
         plain, true, trashed, 1, "checked destination: \"Old\" with " + trashFindings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        interaction().clear();
        host->log.clear();
        // Answers are queued before the call, because choose() puts up its panel and dialog and
        // returns only when they are answered.
        c.answer();
        EXPECT_EQ(destinationChooser::choose(*page, *page->path, c.stored), c.chosen);
        EXPECT_EQ(page->path->nativePath(), c.path);
        EXPECT_EQ(document->packing()->destinationPath(), c.path);
        // The panel is looked at through first(), which needs a non-empty list, hence the
        // assertion.
        ASSERT_GE(interaction().questions().size(), 1);
        const kx::ui::OpenPanel& panel = interaction().questions().first().openPanel;
        EXPECT_EQ(panel.prompt, "Select");
        EXPECT_TRUE(panel.canChooseDirectories);
        EXPECT_FALSE(panel.canChooseFiles);
        // The panel opens at the stored path, or at the home folder when none is passed.
        EXPECT_EQ(panel.directory, c.stored.isEmpty() ? QDir::homePath() : c.stored);
        ASSERT_EQ(interaction().dialogs().size(), c.dialogs);
        if (c.dialogs) {
            const kx::MessageDialog& dialog = interaction().dialogs().first();
            EXPECT_EQ(dialog.message, "Checked the folder \"Old\" and have some concerns.");
            EXPECT_EQ(dialog.explanation, "These concerns may or may not cause problems with wrapping. If problems occur, "
                                          "please choose a different location. "
                                              + trashFindings);
            EXPECT_EQ(ScriptedInteraction::visibleCaptions(dialog), (QStringList{"Use \"Old\"", "Cancel"}));
        }
        // A folder is logged only when it is taken. Cancelling the panel or the concerns leaves
        // the log empty.
        EXPECT_EQ(host->log, c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
    }
}

} // namespace
} // namespace kxtest
