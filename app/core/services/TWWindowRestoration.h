// Window restoration: the open windows that take part (TWRestorableWindow)
// are written to "TWWindowRestoration.json" in the program's Application
// Support folder at every deactivation, and at the next launch a window that
// showed a file is reopened through the application's document opening (and
// gets its frame and contents back through restoreWindowData), any other one
// is made again from its class identifier.
//
// The state lives in shared (class-wide) members; an instance exists only
// while its constructor performs the launch run. Malformed state never stops
// the start-up: each malformed entry is skipped with a log line and the run
// goes on. Main thread only.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kx::ui {
class Window;
}

class TWWindowRestoration {
public:
    enum class statusValue : qint64 { idle = 0, restoring = 1, windowsRestored = 2 };

    // The launch run, with no way to make windows from class identifiers.
    TWWindowRestoration();
    virtual ~TWWindowRestoration();
    TWWindowRestoration(const TWWindowRestoration&) = delete;
    TWWindowRestoration& operator=(const TWWindowRestoration&) = delete;

    // This launch run made a window again or handed a file to the document opening.
    bool restored = false;

    // ---- shared ----
    static statusValue status;
    // Document entries by the file's URL text; absent while it holds none.
    static std::optional<QHash<QString, kx::JSONItem>> storedWindowData;
    // The launch run under way has brought back a window of nothing (a start
    // window, which makes way for a new one): the others it finds stored, as
    // a second start or a delivery adds them, come back as that one.
    static bool emptyWindowRestored;

    // Writes the state file from the open windows (an error box on failure).
    static void AutoSave();
    // The state of the open windows as the state file holds it, taken now
    // (each window's storeData is asked); `taken`, when given, receives the
    // window of each entry in the entries' order.
    static kx::JSONItem openWindowsState(QList<std::weak_ptr<kx::ui::Window>>* taken = nullptr);
    // That state without the entries whose window has closed since (or is
    // gone), numbered again from "0"; no window is asked anything.
    static kx::JSONItem stillOpen(const kx::JSONItem& state, const QList<std::weak_ptr<kx::ui::Window>>& taken);
    // Writes that state to the state file (an error box on failure).
    static void writeState(const kx::JSONItem& state);
    // At the end of a quit that closed every window: writes the state taken
    // before the windows closed when the system keeps windows over a quit,
    // else deletes the state file.
    static void storeWindowsAtQuit(const kx::JSONItem& state);
    // At quit: stores and asks the application to terminate when the system
    // keeps windows over a quit, else deletes the state file.
    static void storeOpenWindows(bool argument);
    // Applies the stored entry of the file (the window's represented file when
    // none is given) to a document window; true when one was applied and the
    // window did not decline it.
    static bool restoreWindowData(kx::ui::Window& window, const std::optional<kx::FileItem>& file = std::nullopt);
    // Fits a stored frame ("left top width height") to the present screens and applies it.
    static void setBounds(kx::ui::Window& window, const QString& dimensions);
    // The state file, or none with `errorText` set.
    static kx::FileItem windowDataFile(QString& errorText);

    // The frame as stored: whole numbers (fractions dropped toward zero).
    static QString dimensionsOf(const kx::ui::Window& window);

protected:
    // The subclass's answer to windowByClassIdentifier: a new window, or none.
    using WindowByClassIdentifier = std::function<std::shared_ptr<kx::ui::Window>(const QString& identifier)>;
    // The launch run, making windows through `windowByClassIdentifier` (the
    // constructor does the run, so a subclass hands its handler in here).
    explicit TWWindowRestoration(WindowByClassIdentifier windowByClassIdentifier);

private:
    void launch();
    // One entry; false with `reason` when it is malformed.
    bool restoreEntry(const kx::JSONItem& entry, QString& reason);

    WindowByClassIdentifier m_windowByClassIdentifier;
};
