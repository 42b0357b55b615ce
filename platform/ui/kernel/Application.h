// The framework's application object over the QApplication that main makes:
// start-up (Open, then the documents of the command line), quitting (the
// application's CancelClose, then each window's), activation, and the event
// boundary: calls that come from the Qt event loop run through atBoundary(),
// which hands an exception to UnhandledException; one that is not handled
// there ends the program with exit code 1.
//
// An event raised by program code (a value set inside a handler) is not a
// boundary: its exception reaches that code.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/menus/MenuResponder.h"

#include <QEventLoop>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>

namespace kx::ui {

class MenuBar;
class Window;

class Application : public EventSource, public MenuResponder {
public:
    // Needs the QApplication. Makes the program one: installs the look, the
    // input state and the event boundary in platform/core, and points the
    // menus (modifier keys, handler exceptions, the window list) and the
    // theme's appearance changes at this application.
    Application();
    ~Application() override;

    // The one instance, or nullptr.
    static Application* instance();

    // Raises OpenDocument.
    void openDocument(const kx::FileItem& file);
    // Raises Open, then OpenDocument per file argument (NewDocument when there
    // is none), then runs the loop; answers its exit code.
    int run(const QStringList& arguments);
    // Hands the program arguments on after Open (a subclass adds other kinds).
    virtual void handleArguments(const QStringList& arguments);
    // Asks the application's CancelClose, then closes every window with
    // appQuitting true, then raises QuitFinished and ends the loop; false when
    // one of them cancelled, or a failure stopped the quit (it is reported
    // through UnhandledException). A stopped quit raises QuitStopped and is
    // over: the next one starts from the beginning.
    bool quit();
    bool isQuitting() const { return m_quitting; }
    // A window has closed (the window calls it): while the loop runs, once
    // the close is done and no window is left, LastWindowClosed is raised.
    static void windowClosed();

    // The appearance changed (the theme calls it): raises AppearanceChanged and
    // tells the canvases of windows that follow the application's appearance.
    void appearanceChanged();

    // ---- the menu bar ----
    // The program's menu bar: every document-kind window shows it from when
    // it opens (a window given a bar of its own shows that one). Setting it
    // puts it into the document windows open now; nullptr takes it out.
    void setMenuBar(std::shared_ptr<MenuBar> bar);
    std::shared_ptr<MenuBar> menuBar() const { return m_menuBar; }
    // A copy of the program's bar item of that name, for a context menu: its
    // command reaches the same handlers by its name. A plain item of the name
    // and caption where there is no application, no bar or no such item.
    static std::shared_ptr<MenuItem> barItemCopy(const QString& name, const QString& caption);

    // ---- menu commands ----
    // The last the menu commands go to; EnableMenuItems runs after the
    // frontmost window's before a menu shows.
    MenuHandlers& menuHandlers() { return m_menuHandlers; }
    bool handlesMenu(const QString& name) const override { return m_menuHandlers.handles(name); }
    bool menuAction(MenuItem& item) override { return m_menuHandlers.invoke(item); }
    void enableMenuItems() override { Event_EnableMenuItems(); }

    // ---- the event boundary ----
    // Runs a call from the event loop; a thrown exception goes to
    // UnhandledException. Works without an instance (then nothing handles it).
    static void atBoundary(const std::function<void()>& call);
    // Runs program code that makes Qt deliver events at once (giving focus,
    // closing a widget): an exception raised in those events' handlers is
    // rethrown here, after Qt has returned, so it reaches the code.
    static void fromCode(const std::function<void()>& call);
    // Runs a modal loop: calls from it are at the boundary again, even when
    // the code that opened it runs through fromCode.
    static void runModalLoop(QEventLoop& loop);
    // Runs a modal loop that another service owns (the interaction service),
    // as a boundary of its own like runModalLoop.
    static void runModal(const std::function<void()>& run);
    // Passes an exception caught at the boundary on.
    static void handleException(std::exception_ptr exception);
    // What ends the program when an exception is not handled (tests record it).
    using Terminate = std::function<void(int exitCode)>;
    static void setTerminateHook(Terminate hook);

    // ---- events ----
    Event<void(Application&)> Open{this, "Open"};
    Event<void(Application&)> NewDocument{this, "NewDocument"};
    Event<void(Application&, const kx::FileItem& file)> OpenDocument{this, "OpenDocument"};
    // True cancels the quit.
    Event<bool(Application&)> CancelClose{this, "CancelClose"};
    // The quit closed every window; the loop ends after it.
    Event<void(Application&)> QuitFinished{this, "QuitFinished"};
    // A quit was stopped (by the application, a window or a failure).
    Event<void(Application&)> QuitStopped{this, "QuitStopped"};
    // No window is left open while the loop runs.
    Event<void(Application&)> LastWindowClosed{this, "LastWindowClosed"};
    Event<void(Application&)> Activate{this, "Activate"};
    Event<void(Application&)> Deactivate{this, "Deactivate"};
    Event<void(Application&)> AppearanceChanged{this, "AppearanceChanged"};
    // True: handled, the program goes on.
    Event<bool(Application&, const kx::RuntimeException& error)> UnhandledException{this, "UnhandledException"};
    // An Apple event: its class and id ("aevt", "odoc") and parameters; true handled.
    Event<bool(Application&, const QString& eventClass, const QString& eventID, const QVariantMap& parameters)> HandleAppleEvent{this, "HandleAppleEvent"};
    Event<void(Application&)> EnableMenuItems{this, "EnableMenuItems"};

    virtual void Event_Open() { Open.raise(*this); }
    virtual void Event_NewDocument() { NewDocument.raise(*this); }
    virtual void Event_OpenDocument(const kx::FileItem& file) { OpenDocument.raise(*this, file); }
    virtual bool Event_CancelClose() { return CancelClose.raise(*this); }
    virtual void Event_QuitFinished() { QuitFinished.raise(*this); }
    virtual void Event_QuitStopped() { QuitStopped.raise(*this); }
    // Quits, unless a handler is attached (which then decides).
    virtual void Event_LastWindowClosed()
    {
        if (LastWindowClosed.isAttached())
            LastWindowClosed.raise(*this);
        else
            quit();
    }
    virtual void Event_Activate() { Activate.raise(*this); }
    virtual void Event_Deactivate() { Deactivate.raise(*this); }
    virtual void Event_AppearanceChanged() { AppearanceChanged.raise(*this); }
    virtual bool Event_UnhandledException(const kx::RuntimeException& error) { return UnhandledException.raise(*this, error); }
    virtual bool Event_HandleAppleEvent(const QString& eventClass, const QString& eventID, const QVariantMap& parameters)
    {
        return HandleAppleEvent.raise(*this, eventClass, eventID, parameters);
    }
    virtual void Event_EnableMenuItems() { EnableMenuItems.raise(*this); }

private:
    static void releaseClosedWindows();

    MenuHandlers m_menuHandlers;
    std::shared_ptr<MenuBar> m_menuBar;
    bool m_quitting = false;
    bool m_lastWindowCheck = false;
    bool m_active = false;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_themeConnection;
};

} // namespace kx::ui
