// The log viewer: one read-only text area showing a log file on disk, the
// live log of a document window, a fixed report text or text pushed in by
// URL, and File > Save writing what it shows to a ".log" file.
//
// A file is read in steps: each activation after the file changed reads only
// the bytes it gained. The window counts the bytes it has read itself (the
// shown text can differ from them: a character cut by the writer waits for
// the next read, invalid bytes show as U+FFFD). Live entries come over the
// bus from the document window's own log object only. Main thread only.
#pragma once

#include "app/core/appkit/NSWindowDelegates.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>
#include <QStringDecoder>

#include <functional>
#include <memory>

class NSWindowCloseAnimation;
class windowLog;

namespace kx::ui {
class TextArea;
}

class logWindow : public kx::ui::Window,
                  public twNotificationListener,
                  public NSWindowDelegates::NSWindowDelegate {
public:
    // How a document window's live log is found: the document windows live
    // above this folder, so the window registry's document.logOf, which the
    // program's wiring fills; the setter fills that slot (tests).
    using LogOfWindow = std::function<std::shared_ptr<windowLog>(kx::ui::Window& documentWindow)>;
    static void setLogOfWindow(LogOfWindow lookup);

    // One read adds at most this many bytes; a test lowers it.
    static qint64 readLimit();
    static void setReadLimitForTesting(qint64 bytes);

    logWindow();
    ~logWindow() override;

    kx::ui::TextArea& logViewer() const { return *m_logViewer; }
    NSWindowCloseAnimation& closeAnimation() const { return *m_closeAnimation; }

    // The document window whose live log is shown; null when none or gone.
    kx::ui::Window* scriptEditor() const;
    void setScriptEditor(kx::ui::Window& documentWindow);
    kx::FileItem logFile() const { return m_logFile; }
    void setLogFile(const kx::FileItem& file);
    qint64 bytesRead() const { return m_bytesRead; }
    // The native window's animation behaviour chosen at opening: 3 the
    // document window's, 2 none.
    std::int64_t animationBehavior() const { return m_animationBehavior; }
    double lastreadDate() const { return m_lastreadDate; }

    void append(const QString& text);
    void ScrollToBottom();
    void readLogFile();

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    void NSWindow_didChangeOcclusionState(std::int64_t) override {}
    void NSWindow_didChangeScreen(std::int64_t window) override;
    void NSWindow_willEnterFullScreen(std::int64_t) override {}
    void NSWindow_willExitFullScreen(std::int64_t) override {}
    void NSWindow_willMove(std::int64_t) override {}
    void NSWindow_willStartLiveResize(std::int64_t) override {}
    void NSWindow_willPositionSheetUsingRect(std::int64_t, std::int64_t, Foundation::NSRect&) override {}
    void NSWindow_willUseFullScreenPresentationOptions(std::int64_t, std::uint64_t&) override {}
    void NSWindow_newWindowForTab(std::int64_t) override {}

    // ---- the openers (the window registry's log entry) ----
    // A new window reading the file; not shown.
    static logWindow* openFile(const kx::FileItem& file);
    // A new window with a title and a fixed text, shown.
    static logWindow* showText(const QString& title, const QString& text);
    // Text another program sent (a kx4:// URL): appended to the open window
    // made by this call for the title `title` (letter case ignored), made and
    // shown when there is none; an existing one is not brought forward. Never
    // a window of the program's own. Controls in the title and text show as
    // escapes, and each line begins with kFromOtherProgram. With
    // kOtherProgramsWindowLimit such windows open, a new title is refused
    // (null, one line in the program's log). Bounded as the limits below say.
    static logWindow* appendTo(const QString& title, const QString& text);
    // What one request shows at most (its tail; the rest is said to be
    // cut), the longest line (a longer one is broken), and what one such
    // window holds (the earliest text goes first), in characters.
    static inline const QString kFromOtherProgram = QStringLiteral("[from another program] ");
    static constexpr int kOtherProgramsWindowLimit = 8;
    static constexpr qsizetype kOtherProgramRequestLimit = 64 * 1024;
    static constexpr qsizetype kOtherProgramLineLimit = 1000;
    static constexpr qsizetype kOtherProgramsTextLimit = 256 * 1024;
    // The open log window on the document window's live log, or null.
    static logWindow* findFor(kx::ui::Window& documentWindow);
    // A new live-log window, titled and scrolled to its end; not shown.
    static logWindow* makeFor(kx::ui::Window& documentWindow, const QString& title);

    // The framework's events (public, as the framework calls them).
    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_EnableMenuItems() override;

private:
    using Row = kx::ui::table::Row<logWindow>;
    void AddMenuHandlers();
    bool _fileSave_Action();
    void insertAtEnd(const QString& text);

    std::weak_ptr<kx::ui::Window> mScriptEditor;
    kx::FileItem m_logFile;
    // Made by appendTo for text another program sent.
    bool m_fromOtherPrograms = false;
    double m_lastreadDate = 0;
    qint64 m_bytesRead = 0;
    std::int64_t m_animationBehavior = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    kx::ui::TextArea* m_logViewer = nullptr;
    NSWindowCloseAnimation* m_closeAnimation = nullptr;
};
