// The update window: the visible half of one update check. It owns the
// engine object of its check (TLUpdateEngineV9, app/core/update), which does
// the fetching, matching, downloading and validating and announces each state
// as a signal; the window draws those states on its four pages (0 progress,
// 1 log, 2 update, 3 preferences) and turns its controls' events into the
// engine's operations.
//
// The controls are declared once, in memberTable() (TLUpdateEngineV9WindowDesign.cpp).
// The feed sync, the download connection and the three timers are the
// engine's members; the window adds the observer of the notes' scrolling.
// Handlers keep the names they have in the design ("<member>_<event>").
// Main thread only.
#pragma once

#include "app/core/kit/QuitQuestions.h"
#include "app/core/update/TLUpdateEngineV9.h"

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class NSViewNotificationsHandler;

namespace kx::ui {
class CheckBox;
class Control;
class ImageWell;
class Label;
class PagePanel;
class PopupMenu;
class ProgressBar;
class ProgressWheel;
class PushButton;
class TextArea;
} // namespace kx::ui

class TLUpdateEngineV9Window : public kx::ui::Window {
public:
    enum Page { progressPage = 0, logPage = 1, updatePage = 2, preferencesPage = 3 };

    // One member of the window's design, in creation order. `page` is the
    // page of PagePanel1 the control lies on (-1: the window itself); the
    // frame is in page coordinates, which are the window's.
    // A row per control; its handlers apply its design properties, then
    // attach its events.
    using memberRow = kx::ui::table::Row<TLUpdateEngineV9Window>;
    static const std::vector<memberRow>& memberTable();

    TLUpdateEngineV9Window();
    ~TLUpdateEngineV9Window() override;

    // The window registry's maker: a new window, opened hidden; the engine
    // object it owns is what the engine's sharedUpdateWindow keeps.
    static TLUpdateEngineV9* make();
    // The window that owns an engine object, or null.
    static TLUpdateEngineV9Window* ofEngine(const TLUpdateEngineV9* engine);

    TLUpdateEngineV9& engine() const { return *m_engine; }

    // ---- members ----
    kx::ui::PagePanel& PagePanel1() const;
    kx::ui::TextArea& logViewer() const;
    kx::ui::Label& progressTitle() const;
    kx::ui::ProgressWheel& ProgressWheel1() const;
    kx::ui::ImageWell& alertIcon() const;
    kx::ui::Label& progressMessage() const;
    kx::ui::PushButton& checkAgainButton(int index) const;
    kx::ui::PushButton& productPageButton() const;
    kx::ui::ImageWell& appIcon() const;
    kx::ui::Label& updateTitle() const;
    kx::ui::PopupMenu& optionsButton() const;
    kx::ui::Label& updateSubTitle() const;
    kx::ui::TextArea& changeInformation() const;
    kx::ui::PushButton& backButton(int index) const;
    kx::ui::PushButton& preferencesButton() const;
    kx::ui::Label& prefsLabel(int index) const;
    kx::ui::PopupMenu& prefsFrequencyMenu() const;
    kx::ui::CheckBox& prefsIncludePrereleases() const;
    kx::ui::ProgressBar& downloadProgress() const;
    kx::ui::PushButton& buttonUpdateAction() const;
    kx::ui::PushButton& prefsResetCache() const;
    kx::ui::Label& PrefsLastDataUpdate() const;
    kx::ui::Label& prefsNextCheckDate() const;
    NSViewNotificationsHandler& NSViewNotificationsHandler1() const;

    // ---- window state ----
    bool showsPocket = false;
    int lastViewedPanel = 0;
    int lastWindowHeight = 0;
    bool updating = false;

    // ---- pages and layout ----
    void updateLayout();
    void showLog();
    void showPreferences();
    void PagePanel1_Change(kx::ui::PagePanel& sender);

    // ---- the engine's states, drawn ----
    void drawBusyState();
    // The busy state of the progress page for the title it holds.
    void updateProgress();
    void drawErrorState(const QString& message, const QString& explanation);
    void drawNoUpdateState();
    void drawUpdatePage();
    void drawDownloadView();

    // ---- options menu ----
    void rebuildOptionsButton();
    void optionsButton_Open(kx::ui::PopupMenu& sender);
    bool optionsButton_MouseDown(kx::ui::PopupMenu& sender, int x, int y);
    void optionsButton_Change(kx::ui::PopupMenu& sender);

    // ---- action button and preferences ----
    void buttonUpdateAction_Action(kx::ui::PushButton& sender);
    void backButton_Open(kx::ui::PushButton& sender);
    void backButton_Action(kx::ui::PushButton& sender);
    void preferencesButton_Action(kx::ui::PushButton& sender);
    void prefsFrequencyMenu_Open(kx::ui::PopupMenu& sender);
    void prefsFrequencyMenu_Change(kx::ui::PopupMenu& sender);
    void prefsIncludePrereleases_Action(kx::ui::CheckBox& sender);
    void prefsResetCache_Action(kx::ui::PushButton& sender);
    // The next-check label's text for a frequency; empty: keep the label.
    static QString nextCheckText(int frequency);

    // ---- control and window events ----
    void progressTitle_Open(kx::ui::Label& sender);
    void updateTitle_Open(kx::ui::Label& sender);
    void alertIcon_Open(kx::ui::ImageWell& sender);
    void appIcon_Open(kx::ui::ImageWell& sender);
    void checkAgainButton_Action(kx::ui::PushButton& sender);
    void productPageButton_Action(kx::ui::PushButton& sender);
    void NSViewNotificationsHandler1_notificationArrived(NSViewNotificationsHandler& sender, const QString& name,
                                                         std::int64_t object);

    void Event_Open() override;
    bool Event_KeyDown(const QString& key) override;
    void Event_Resized() override;
    void Event_Resizing() override;
    bool Event_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y) override;
    bool Event_ContextualMenuAction(kx::ui::MenuItem& hitItem) override;
    bool Event_CancelClose(bool appQuitting) override;
    // A download under way.
    bool quitWouldAsk() const;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    // The strip above the notes that the pocket is drawn in (window coordinates).
    QRect pocketStrip() const;

private:
    void AddMenuHandlers();
    bool _fileClose_Action();
    void connectEngine();
    kx::ui::Control& member(const char* name, int index = -1) const;
    // The width the label's text needs on one line, fraction dropped.
    static int naturalWidth(const kx::ui::Label& label);
    // The page panel's centring of a group of that width.
    int centredLeft(int groupWidth) const;
    void startDownloadInto(const kx::FileItem& target);
    void downloadOrMove();
    QString archiveName() const;
    // The save panel for the update's archive; a null item when cancelled.
    kx::FileItem chooseArchiveTarget();
    // The update page's subtitle: the download's size, when known, and the
    // version running now.
    QString downloadSubtitle() const;

    QPointer<TLUpdateEngineV9> m_engine;
    bool m_notesHiddenForDownload = false;
    // What this window's close at quit would ask, for the quit to find.
    shell::QuitQuestions m_quitQuestions{*this, [this] { return quitWouldAsk(); }};
};
