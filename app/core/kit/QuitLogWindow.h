// Windows the quit sequence treats apart: one with a log that it keeps in
// its document's log file, and an editor it closes first. The quit sequence
// (app/shell) finds such windows among the open ones; the document window and
// the property-list editor implement them. Declared here, below the windows, so
// that they can. Main thread only.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace shell {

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

} // namespace shell
