// The account editor's tests: a shown parent window, a recording keychain,
// the program's bus on a manual clock with a recorder of the editor's posts,
// and the editor found as the sheet the scripted interaction is shown.
#pragma once

#include "tests/app/submission/accounts/MemoryKeychain.h"
#include "tests/support/GuiFixture.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/NotificationCenter.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountEditor.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/ui/appkit/AppKitRuntime.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <optional>

namespace kxtest {

// Counts the keychain writes that took place and every delete; can refuse
// every write.
class CountingKeychain : public MemoryKeychain {
public:
    // Which branch runs is decided before the base class is reached, so a refused add leaves the
    // stored items as they were. counted() then sees the failure and leaves writes alone.
    kx::Expected<void, ASKeychain::Failure> add(const ASKeychain::Item& item) override
    {
        return counted(refuse ? refusal() : MemoryKeychain::add(item));
    }
    kx::Expected<void, ASKeychain::Failure> update(const ASKeychain::Item& item) override
    {
        return counted(refuse ? refusal() : MemoryKeychain::update(item));
    }
    // removes goes up before the refusal is looked at, so a refused delete counts too, while
    // writes counts successes alone. With refuseRemove set, one delete gives removes == 1 and the
    // item stays stored.
    kx::Expected<void, ASKeychain::Failure> remove(const QString& service) override
    {
        ++removes;
        if (refuseRemove)
            return kx::Unexpected(ASKeychain::Failure{-25244, QStringLiteral("Invalid attempt to change the owner.")});
        return MemoryKeychain::remove(service);
    }
    int writes = 0;
    int removes = 0;
    // Covers add and update; deletes follow refuseRemove, so a test can let the write through and
    // still make the delete fail.
    bool refuse = false;
    bool refuseRemove = false;

private:
    static kx::Expected<void, ASKeychain::Failure> refusal()
    {
        return kx::Unexpected(ASKeychain::Failure{-25308, QStringLiteral("User interaction is not allowed.")});
    }
    // Hands the result on unchanged, so the caller sees the error of the store or of refusal()
    // itself.
    kx::Expected<void, ASKeychain::Failure> counted(kx::Expected<void, ASKeychain::Failure> result)
    {
        if (result)
            ++writes;
        return result;
    }
};

// The account is held by shared pointer and can be read after the editor has gone. The sender is a
// plain pointer that keeps nothing alive: compare it while the window still exists.
struct Post {
    QString name;
    std::shared_ptr<ASAccount> value;
    kx::ui::Window* sender = nullptr;
};

class PostRecorder : public twNotificationListener {
public:
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        posts.append({name, value.toObject<ASAccount>(), sender.toObject<kx::ui::Window>().get()});
    }
    QList<Post> posts;
};

// A document window as the editor sees one: only its log is real.
class LoggingDocumentWindow : public kx::ui::Window, public ShellDocumentWindow {
public:
    // The class is both the window and the document interface, so code that asks the interface for
    // its window gets the one the fixture has shown.
    kx::ui::Window& window() override { return *this; }
    std::shared_ptr<kestrixDocument> document() const override { return nullptr; }
    void setDocument(std::shared_ptr<kestrixDocument>) override {}
    void updateWindowTitle() override {}
    void splashScreenShow() override {}
    void setSourceApp(std::shared_ptr<TWSourceApplication>, bool, bool) override {}
    void logAppend(const QString& label, const QString& text, double duration) override
    {
        // QString::number writes a double with up to six significant digits and no trailing zeros:
        // "Saved", "ok" and 1.5 give "Saved|ok|1.5", and a duration of 2.0 ends in "|2".
        log.append(label + u'|' + text + u'|' + QString::number(duration));
    }
    void logAppend(const QString& text) override { log.append(text); }
    // Inserted text lands at the end like appended text, so the list shows the order of the calls
    // and not a position in the log.
    void logInsert(const QString& text) override { log.append(text); }
    void buildPage(int) override {}
    bool isBusy() const override { return false; }
    void deleteAllProgress() override {}
    void progressAddHeader(const QString&) override {}
    void insertProgressRow(int, std::shared_ptr<kxdProgressItem>) override {}
    void removeProgressRow(std::shared_ptr<kxdProgressItem>) override {}
    void addProgressMessage(const QString&) override {}
    int progressRowCount() const override { return 0; }
    void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem>, bool,
                                                   std::shared_ptr<TWSourceApplication>, int) override {}
    QStringList log;
};

class AccountEditorTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        AppKit::init();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        // The flag is global to the process. It is saved before being overwritten and put back in
        // TearDown, so later tests find the value they had.
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        Tarnkit::operatingSystemisAtLeastBigSur = true;
        ASAccount::resetForTesting();
        ASKeychain::setStore(keychain);
        bus = twNotificationCenter::installBus();
        // Listening starts before a test can open an editor, so the recorder is in place for its
        // first post.
        twNotificationCenter::listen(recorder, {ASAccountEditor::kAccountChanged, ASAccountEditor::kAccountCreated});
        parent = std::make_shared<LoggingDocumentWindow>();
        parent->setBounds(100, 100, 800, 600);
        parent->Show();
    }
    void TearDown() override
    {
        // The parent window goes first, while the bus, the services and the keychain store are
        // still installed.
        parent.reset();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        Tarnkit::removeInteractionDialogs();
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        ASKeychain::setStore(nullptr);
        ASAccount::resetForTesting();
        GuiTest::TearDown();
    }
    static std::shared_ptr<ASAccount> account(const QString& name, const QString& password = QStringLiteral("pw-1"))
    {
        auto made = ASAccount::newBlank();
        made->name = name;
        // "My Team" becomes "myteam" before the domain. The account is neither listed nor stored
        // at this point; listed() does both.
        made->appleID = name.toLower().remove(u' ') + QStringLiteral("@example.com");
        made->appleIDPassword = password;
        return made;
    }
    // Stores an account and its keychain item, as a saved one would be.
    std::shared_ptr<ASAccount> listed(const QString& name, const QString& password = QStringLiteral("pw-1"))
    {
        auto made = account(name, password);
        // Written straight into the items, past add(), so this preparation does not raise writes.
        keychain->items.insert(made->keychainIdentifier(), {made->keychainIdentifier(), made->appleID,
                                                            made->keychainIdentifier(), ASAccount::kKeychainComment, password});
        // From here the password is in the keychain item and no longer on the account, so code
        // that needs it has to ask the store.
        made->appleIDPassword.clear();
        ASAccount::allAccounts.append(made);
        return made;
    }
    // Opens a new editor (for `edited`, or a new account) and plays `script`
    // on the shown sheet; answers whether the sheet was shown.
    bool open(const std::shared_ptr<ASAccount>& edited, const std::function<void(ASAccountEditor&)>& script)
    {
        auto editor = ASAccountEditor::make();
        bool shown = false;
        // The script must be registered before the editor opens, because it runs while the opening
        // call below is still waiting on the sheet. The references to locals stay valid for the
        // same reason.
        interaction().whenModal([&](QWidget*) {
            shown = true;
            script(*editor);
            if (editor->isOpen())
                editor->Close();
        });
        if (edited)
            editor->editAccount(edited, *parent);
        else
            editor->createAccount(*parent);
        return shown;
    }
    // Delivers the bus's posts.
    void deliver() { clock.advanceMilliseconds(5); }
    // Lets the tool run by the sheet's shell end (a real child process).
    static void waitForShell(ASAccountEditor& editor, const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        // Gives up after 30 seconds without reporting it, so a test has to check its condition
        // again afterwards. Events are processed in slices of up to 20 ms, which lets the end of
        // the child process be noticed.
        while (!done() && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        (void)editor;
    }

    bool m_bigSur = false;
    kx::ManualClock clock;
    std::shared_ptr<CountingKeychain> keychain = std::make_shared<CountingKeychain>();
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<PostRecorder> recorder = std::make_shared<PostRecorder>();
    std::shared_ptr<LoggingDocumentWindow> parent;
};

} // namespace kxtest
