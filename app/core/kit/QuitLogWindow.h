// What the quit sequence treats apart among the open windows: a window's log
// that it keeps in its document's log file, and an editor it closes first.
// The quit sequence (app/shell) reaches a window's log through the window
// registry (a document window's progress pane holds it) and finds editors
// among the open windows (the property-list editor is one). Declared here,
// below the windows, so that they can implement them. Main thread only.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace shell {

// A window's log that the quit sequence keeps in its document's log file.
class QuitLog {
public:
    virtual ~QuitLog() = default;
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

} // namespace shell
