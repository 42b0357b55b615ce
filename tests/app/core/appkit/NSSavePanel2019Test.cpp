// The sheet save panel: answers delivered from the main loop 2 ms after OK,
// in the order given, nothing for Cancel, a failing callback holding back
// nothing; the accessory view locked, given back and closed; the panel's
// properties through the native panel.
#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/appkit/NSSavePanelAccessoryView.h"

#include "tests/support/GuiFixture.h"

#include "shared/bridge/Foundation.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

using Panel = std::shared_ptr<NSSavePanel2019>;

// An accessory view that supplies one value and records what it can see of its panel at the moment
// it is attached.
class Options : public NSSavePanelAccessoryView {
public:
    Options()
    {
        // This class answers both events through its Event_ overrides, so it seals them in its own
        // constructor.
        dataGet.seal();
        attachedToPanel.seal();
    }
    void Event_dataGet(kx::Dictionary& data) override { data.setValue(QStringLiteral("format"), m_format); }
    void Event_attachedToPanel() override
    {
        // The panel has to be reachable already when this event is raised. Types set on the panel
        // after setAccessoryView would not be in m_seenTypes.
        if (Panel panel = this->panel())
            m_seenTypes = panel->allowedFileTypes();
        ++m_attached;
    }
    QString m_format = QStringLiteral("png");
    QStringList m_seenTypes;
    int m_attached = 0;
};

// Takes an answer through its stages by hand. A test queues the user's choice with interaction(),
// calls showWithin (the panel enters waitingArea), calls endSheets (an OK moves to responses) and
// then advances the clock by 2 ms for the callback. The choice must be queued before the panel is
// shown.
class NSSavePanel2019Test : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The program's start-up runs it before any panel exists.
        Foundation::init();
        kx::ui::appkit::install();
        m_window = std::make_shared<kx::ui::Window>();
        m_window->Show();
    }
    void TearDown() override
    {
        // Both lists are static, so an entry left by one test would be counted by the next. They
        // are emptied while the GUI fixture is still up.
        NSSavePanel2019::responses().clear();
        NSSavePanel2019::waitingArea().clear();
        GuiTest::TearDown();
    }
    // The sheets' completions run from the event loop.
    static void endSheets() { QCoreApplication::processEvents(); }

    // Builds the options view with one check box inside it. The view is not deleted here, and the
    // tests go on reading the returned pointer after the panel has closed the view.
    Options* embedOptions()
    {
        auto* view = new Options();
        // From y = -60 with a height of 60 the view ends at 0, just outside the window's own area.
        view->EmbedWithin(*m_window, 0, -60, 240, 60);
        auto box = std::make_unique<kx::ui::CheckBox>();
        box->setFrame(10, 10, 160, 20);
        box->setCaption(QStringLiteral("Keep transparency"));
        // Kept so that tests can see the lock reach the controls inside the view as well as the
        // view itself.
        m_box = view->addControl(std::move(box));
        return view;
    }
    QString target(const QString& name) const { return m_sandbox.path(name); }

    // A member, so it is in place before SetUp runs and before a panel can schedule anything. Time
    // then moves only when a test advances it.
    kx::ManualClock m_clock;
    std::shared_ptr<kx::ui::Window> m_window;
    kx::ui::Control* m_box = nullptr;
};

TEST_F(NSSavePanel2019Test, OkDeliversAtTwoMillisecondsAfterLockingTheViewThenTheViewGoesBack)
{
    Options* view = embedOptions();
    QWidget* home = view->widget()->parentWidget();
    auto panel = std::make_shared<NSSavePanel2019>();
    panel->setTitle(QStringLiteral("Export as an Image"));
    panel->setActionButtonCaption(QStringLiteral("Export"));
    panel->setSuggestedFileName(QStringLiteral("icon.png"));
    panel->setCanCreateDirectories(true);
    panel->setCanSelectHiddenExtension(true);
    panel->setShowsTagField(true);
    // Set before the accessory view, since the view reads the types while it is being attached.
    panel->allowedFileTypes({QStringLiteral("public.png")});
    panel->setAccessoryView(*view);
    EXPECT_EQ(view->m_attached, 1);
    EXPECT_EQ(view->m_seenTypes, QStringList{QStringLiteral("public.png")});
    EXPECT_EQ(view->panel(), panel);
    EXPECT_EQ(panel->accessoryView(), view);

    QStringList delivered;
    bool lockedAtDelivery = false;
    interaction().choose({target(QStringLiteral("icon.png"))});
    panel->showWithin(*m_window, [&](const kx::FileItem& file, const Panel& answered) {
        delivered << file.nativePath();
        // Sampled inside the callback, because the panel may be gone and the view closed by the
        // time showWithin's answer can be checked from outside.
        lockedAtDelivery = !view->enabled() && !m_box->enabled();
        EXPECT_TRUE(answered->accessoryView());
    });
    // A weak pointer shows when the panel is destroyed without prolonging its life. After the
    // reset the test holds no strong pointer of its own.
    std::weak_ptr<NSSavePanel2019> watch = panel;
    panel.reset();
    ASSERT_FALSE(watch.expired());   // the sheet keeps it
    EXPECT_EQ(NSSavePanel2019::waitingArea().size(), 1);

    // The question is recorded by showWithin itself, so the properties can be checked before the
    // event loop has run the completion.
    const auto& asked = interaction().questions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, kxtest::ScriptedInteraction::Question::Kind::SavePanel);
    EXPECT_EQ(asked[0].parent, m_window->widget());
    EXPECT_EQ(asked[0].savePanel.title, QStringLiteral("Export as an Image"));
    EXPECT_EQ(asked[0].savePanel.prompt, QStringLiteral("Export"));
    EXPECT_EQ(asked[0].savePanel.nameFieldStringValue, QStringLiteral("icon.png"));
    EXPECT_TRUE(asked[0].savePanel.canSelectHiddenExtension && asked[0].savePanel.showsTagField);
    EXPECT_EQ(asked[0].savePanel.accessoryView, view->widget());

    endSheets();
    EXPECT_TRUE(NSSavePanel2019::waitingArea().isEmpty());
    EXPECT_EQ(NSSavePanel2019::responses().size(), 1);
    // The view is locked as soon as the sheet ends, ahead of the delivery, so its options cannot
    // change between OK and the callback.
    EXPECT_FALSE(view->enabled());
    EXPECT_TRUE(hasContent(screenshot(view->widget(), QStringLiteral("save-panel-options-locked"))));
    // Checks both sides of the delay: nothing after 1 ms, the answer after the second.
    m_clock.advanceMilliseconds(1);
    EXPECT_TRUE(delivered.isEmpty());
    m_clock.advanceMilliseconds(1);
    EXPECT_EQ(delivered, QStringList{target(QStringLiteral("icon.png"))});
    EXPECT_TRUE(lockedAtDelivery);

    // Delivered, nobody holds the panel: it goes, and gives the view back closed.
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(view->isClosed());
    EXPECT_TRUE(NSSavePanel2019::responses().isEmpty());
    Q_UNUSED(home);
}

TEST_F(NSSavePanel2019Test, CancelNeverCallsBackAndReleasesThePanel)
{
    Options* view = embedOptions();
    QWidget* home = view->widget()->parentWidget();
    auto panel = std::make_shared<NSSavePanel2019>();
    panel->setAccessoryView(*view);
    int calls = 0;
    interaction().cancelPanel();
    // Shown within a control here, where the other tests pass the window.
    panel->showWithin(*m_box, [&](const kx::FileItem&, const Panel&) { ++calls; });
    std::weak_ptr<NSSavePanel2019> watch = panel;
    panel.reset();
    endSheets();
    // Far beyond the 2 ms delay, so a callback that was merely late would still be counted.
    m_clock.advanceMilliseconds(100);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(NSSavePanel2019::waitingArea().isEmpty());
    EXPECT_TRUE(NSSavePanel2019::responses().isEmpty());
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(view->isClosed());
    EXPECT_FALSE(view->enabled());   // locked on the way out
    // The view's link to its panel does not keep the panel alive and reads null once it has gone.
    EXPECT_EQ(view->panel(), nullptr);
    Q_UNUSED(home);
}

TEST_F(NSSavePanel2019Test, DestroyedPanelGivesTheViewBackToItsSuperviewBeforeClosingIt)
{
    Options* view = embedOptions();
    QWidget* home = view->widget()->parentWidget();
    QWidget* parentAtClose = nullptr;
    bool lockedAtClose = false;
    // The parent and the lock are sampled while the view is closing, which proves the order: lock,
    // return to the old parent, then close.
    view->Closing.attach([&](kx::ui::Control&) {
        parentAtClose = view->widget()->parentWidget();
        lockedAtClose = !view->enabled() && !m_box->enabled();
    });
    {
        auto panel = std::make_shared<NSSavePanel2019>();
        panel->setAccessoryView(*view);
        // The superview is remembered when the view is attached, as a handle number, and has to
        // match what the native view reports.
        EXPECT_EQ(view->previousSuperView(), kx::ns::handleFromValue(kx::ns::sendMessage(view->handle(), "superview")));
        EXPECT_NE(view->previousSuperView(), 0u);
        // The panel still holds the view (as while its sheet is up) when it goes.
        QWidget elsewhere;
        // Moves the view away as a sheet would. The panel must return it before this block ends,
        // because a QWidget deletes its children and would take the view's widget with it.
        view->widget()->setParent(&elsewhere);
        panel.reset();
        EXPECT_TRUE(view->isClosed());
    }
    EXPECT_EQ(parentAtClose, home);
    EXPECT_TRUE(lockedAtClose);
}

TEST_F(NSSavePanel2019Test, TwoAnswersGoOutInOrderInOneRun)
{
    QStringList delivered;
    // Both files lie directly in the scratch folder, so the relative path is just the file name.
    auto record = [&](const kx::FileItem& file, const Panel&) { delivered << QDir(m_sandbox.scratch()).relativeFilePath(file.nativePath()); };
    interaction().choose({m_sandbox.scratch() + QStringLiteral("/first.png")});
    interaction().choose({m_sandbox.scratch() + QStringLiteral("/second.png")});
    auto first = std::make_shared<NSSavePanel2019>();
    auto second = std::make_shared<NSSavePanel2019>();
    first->showWithin(*m_window, record);
    second->showWithin(*m_window, record);
    endSheets();
    // Both answers are waiting before the clock moves, each with its own scheduled run.
    EXPECT_EQ(NSSavePanel2019::responses().size(), 2);
    m_clock.advanceMilliseconds(2);   // both scheduled runs fall due; the first delivers both
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("first.png"), QStringLiteral("second.png")}));
    // The second run finds the list already emptied; a repeated delivery would make the size more
    // than 2.
    m_clock.advanceMilliseconds(10);
    EXPECT_EQ(delivered.size(), 2);
}

TEST_F(NSSavePanel2019Test, ThrowingCallbackHoldsBackNothingAndIsNotCalledAgain)
{
    // The exception from the callback surfaces at the application's UnhandledException event, so
    // an Application has to exist before the delivery.
    kx::ui::Application app;
    QStringList errors;
    app.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        errors << error.message();
        return true;
    });
    int thrown = 0;
    QStringList delivered;
    interaction().choose({target(QStringLiteral("a.png"))});
    interaction().choose({target(QStringLiteral("b.png"))});
    auto failing = std::make_shared<NSSavePanel2019>();
    auto fine = std::make_shared<NSSavePanel2019>();
    failing->showWithin(*m_window, [&](const kx::FileItem&, const Panel&) {
        ++thrown;
        throw kx::RuntimeException(QStringLiteral("export failed"));
    });
    fine->showWithin(*m_window, [&](const kx::FileItem& file, const Panel&) { delivered << file.name(); });
    endSheets();
    m_clock.advanceMilliseconds(2);
    // Advancing by zero runs work that is due at this same instant without moving time on, so the
    // second answer needs no further delay.
    m_clock.advance(0);
    // The failing answer is used up by its one call. Were it kept in the list, this run or the
    // next OK would call it again.
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(delivered, QStringList{QStringLiteral("b.png")});
    EXPECT_EQ(errors, QStringList{QStringLiteral("export failed")});
    EXPECT_TRUE(NSSavePanel2019::responses().isEmpty());

    // The next OK delivers its own answer only.
    interaction().choose({target(QStringLiteral("c.png"))});
    auto later = std::make_shared<NSSavePanel2019>();
    later->showWithin(*m_window, [&](const kx::FileItem& file, const Panel&) { delivered << file.name(); });
    endSheets();
    m_clock.advanceMilliseconds(2);
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("b.png"), QStringLiteral("c.png")}));
}

TEST_F(NSSavePanel2019Test, ListsAndInitialDirectoryKeepWhatTheyShould)
{
    QStringList log;
    // The sink refers to a local list, so it has to be removed before the test returns; a later
    // log line would otherwise write to a destroyed object.
    kx::SystemLog::setSink([&](const QString& line) { log << line; });
    auto panel = std::make_shared<NSSavePanel2019>();
    // "savePanel" hands out an autoreleased panel: once the loop drains, the wrapper's is the only reference.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->Handle()->retainCount(), 1);
    EXPECT_EQ(panel->Handle()->className(), QStringLiteral("NSSavePanel"));
    EXPECT_TRUE(panel->allowedFileTypes().isEmpty());
    // With a list this name sets the types, and without arguments it reads them back in the same
    // order.
    panel->allowedFileTypes({QStringLiteral("public.jpeg"), QStringLiteral("public.png")});
    EXPECT_EQ(panel->allowedFileTypes(), (QStringList{QStringLiteral("public.jpeg"), QStringLiteral("public.png")}));
    panel->allowedFileTypes({});
    EXPECT_TRUE(panel->allowedFileTypes().isEmpty());
    EXPECT_NE(panel->allowedFileTypesNSArray(), nullptr);   // an empty list, not none

    panel->tagNames({QStringLiteral("Red"), QStringLiteral("Work")});
    // An empty list leaves the earlier tags in place, unlike allowedFileTypes above, where it
    // clears the types.
    panel->tagNames({});
    EXPECT_EQ(panel->tagNames(), (QStringList{QStringLiteral("Red"), QStringLiteral("Work")}));

    EXPECT_TRUE(panel->InitialDirectory().isNull());
    panel->setInitialDirectory(kx::FileItem(m_sandbox.scratch()));
    EXPECT_EQ(panel->InitialDirectory().nativePath(), QDir(m_sandbox.scratch()).absolutePath());
    // Neither a missing folder nor a null item replaces the directory set before, so the scratch
    // folder is still the answer afterwards.
    panel->setInitialDirectory(kx::FileItem(m_sandbox.scratch() + QStringLiteral("/missing")));
    panel->setInitialDirectory(kx::FileItem());
    EXPECT_EQ(panel->InitialDirectory().nativePath(), QDir(m_sandbox.scratch()).absolutePath());

    panel->setExtensionHidden(true);
    panel->setPromptText(QStringLiteral("Choose where"));
    panel->setAllowsOtherFileTypes(true);
    EXPECT_TRUE(panel->extensionHidden());
    EXPECT_EQ(panel->PromptText(), QStringLiteral("Choose where"));
    EXPECT_TRUE(panel->allowsOtherFileTypes());
    EXPECT_FALSE(panel->canChooseDirectories());
    kx::SystemLog::setSink(nullptr);
    // None of the calls above may log anything, the ignored directories and empty lists included;
    // the lines themselves are printed if one does.
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NSSavePanel2019Test, AccessoryViewValuesWithAndWithoutHandlers)
{
    // The base class without handlers answers with an empty dictionary and a null JSON item, so
    // callers need no check for a subclass.
    auto* plain = new NSSavePanelAccessoryView();
    plain->EmbedWithin(*m_window, 0, 0, 10, 10);
    EXPECT_EQ(plain->dictionaryValue().count(), 0);
    EXPECT_TRUE(plain->JSONItemValue().isNull());
    plain->setDictionaryValue(kx::Dictionary());   // nobody hears it: nothing happens

    Options* options = embedOptions();
    // The value passes through Event_dataGet, which fills the dictionary that dictionaryValue
    // returns.
    EXPECT_EQ(options->dictionaryValue().value(QStringLiteral("format")).toString(), QStringLiteral("png"));
    {
        auto panel = std::make_shared<NSSavePanel2019>();
        panel->setAccessoryView(*options);
        EXPECT_EQ(options->panel(), panel);
    }
    // The panel was never shown, so leaving the block destroys it, and that alone ends the view's
    // link.
    EXPECT_EQ(options->panel(), nullptr);
}

} // namespace
