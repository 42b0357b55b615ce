// What the application shell reaches of windows and services that later parts
// of the program provide (document windows, the crash detector, the about box,
// the help viewer, preferences, the share and log windows, the mailing-list
// prompt, the data folder). Each is a slot that its owner fills at start-up;
// while a slot is empty the shell logs a line where it would have used it and
// goes on. Tests fill the slots with recording doubles.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

#include <QString>

#include <functional>
#include <memory>

namespace kx::ui {
class MenuItem;
class Window;
} // namespace kx::ui

namespace shell {

// The run record and crash detector: made at start-up, ended by the quit
// sequence (ending it removes the record of an unfinished run).
class AppDiagnostics {
public:
    virtual ~AppDiagnostics() = default;
    // The last recorded method and checkpoint, joined by a dot.
    virtual QString checkPointWithMethodName() const = 0;
};

// A window with a log that the quit sequence keeps in its document's log file.
class QuitLogWindow {
public:
    virtual ~QuitLogWindow() = default;
    virtual bool lastLogNeedsSaving() const = 0;
    virtual void setLastLogNeedsSaving(bool needs) = 0;
    virtual bool hasDocument() const = 0;
    // The document's log file of the last run; none when it cannot be had.
    virtual kx::FileItem logFilePreviousSession() = 0;
    // The whole log, its entries joined by line ends.
    virtual QString logAllData() const = 0;
};

// A property-list editor: closed first at quit when it has unsaved changes,
// so that it asks its own question.
class QuitEditorWindow {
public:
    virtual ~QuitEditorWindow() = default;
};

struct ShellServices {
    // Crash detection (made at step 3 of start-up).
    std::function<std::unique_ptr<AppDiagnostics>()> makeCrashDetector;
    // Whether the method trackers log each method's start and duration.
    std::function<void(bool on)> setDiagnosticsLogMessages;
    // Writes and shows the exception report.
    std::function<void(const kx::RuntimeException& error, const QString& publisher, const QString& supportAddress,
                       const QString& reference)> reportException;
    // Interface patch of the Quick Look panel.
    std::function<void()> quickLookHack;
    // The about box takes over its menu item.
    std::function<void(kx::ui::MenuItem* item)> aboutBoxMenuItem;
    // The help viewer: whether the help book is there, its sharing-link
    // prefix, and its taking over of the application-help item.
    std::function<bool()> helpAvailable;
    std::function<void(const QString& header)> setHelpSharingLinkHeader;
    std::function<void(kx::ui::MenuItem* item)> helpMenuItem;
    // The one preferences window, shown.
    std::function<void()> showPreferences;
    // The one share window, in its plain form.
    std::function<void()> showShareWindow;
    // A new log window with a title and a text, shown.
    std::function<void(const QString& title, const QString& text)> showLogWindow;
    // The diagnostics report (no team marked).
    std::function<QString()> codesigningDiagnostics;

    // The data folder (made at steps 6 and 7 of start-up): the upgrade of the
    // older layout (false with a reason) and the sub-folders to make.
    std::function<bool(QString& reason)> upgradeDocumentStructure;
    std::function<kx::FileItem()> dataAliasesFolder;
    std::function<kx::FileItem()> dataDocumentsFolder;
    // The mailing-list prompt at the end of start-up.
    std::function<void()> mailingListAtLaunch;
    // Window restoration (made unless the user turned it off); the default
    // makes the application's restoration object.
    std::function<void()> restoreWindows;
    // What kx4: addresses ask of the help viewer, the support request and the
    // log windows.
    std::function<void(const QString& page)> showHelpPage;
    std::function<void()> openSupportRequest;
    std::function<void(const QString& title, const QString& text)> appendToLogWindow;
    // Opening: a file, a new document, a kx4: address.
    std::function<void(const kx::FileItem& file)> openDocument;
    std::function<void()> newDocument;
    std::function<void(const QString& url)> openURL;
};

ShellServices& services();
// Empties every slot (tests).
void resetServices();

} // namespace shell
