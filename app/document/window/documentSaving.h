// The document window's saving: the one save path (the panel for a document
// never saved, saved elsewhere or locked; the question when another program
// changed the settings file; the package's items and notes taken along), the
// autosave, the save before a run of the helper and the window's title, which
// names the package once there is one. It also binds the window to the
// document's package when the package got a place or a name. The window owns
// one for its life (a test may put a recording one in its place). Main thread
// only.
#pragma once

#include "app/document/window/documentSource.h"

#include "platform/foundation/Class.h"

#include <QString>

class documentControls;
class documentNotes;
class QWidget;
class windowLog;

// What the saving needs of the window it saves for, and no more.
class documentSavingHost {
public:
    virtual ~documentSavingHost() = default;
    // The window's title: the save panel proposes it as the name of a
    // document never saved, and it becomes the package's name once there is one.
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    // The widget the save panel and the alerts sit on.
    virtual QWidget* modalParent() const = 0;
    // The window becomes the given native document's.
    virtual void bindNativeDocument(kx::ns::Handle document) = 0;
};

class documentSaving {
public:
    // `log`: the window's log, which keeps the record of each autosave.
    documentSaving(documentSource document, documentNotes& notes, documentControls& controls, windowLog& log,
                   documentSavingHost& host);
    // A copy saves for the same window (a test's recording saving starts as one).
    documentSaving(const documentSaving&) = default;
    documentSaving& operator=(const documentSaving&) = delete;
    virtual ~documentSaving() = default;

    // True when the document was written; false when the panel was cancelled
    // or the write failed (the failure shown).
    virtual bool performSave(bool saveAs);
    // A changed document with a package that is not locked is saved without
    // a panel; the log notes the attempt.
    virtual void autoSave();
    // Before a run of the helper, which reads the document from its package:
    // changes are saved, and so is a document whose package holds no
    // settings the helper can read (never written, or removed or spoilt
    // since). A locked document is never written over.
    virtual void saveBeforeRun();
    // The title names the package once the document has one.
    virtual void updateWindowTitle();
    // After the package got a new place or name: a new native document for
    // it, the recent documents and the title.
    void bindToPackage();

private:
    documentSource m_document;
    documentNotes& m_notes;
    documentControls& m_controls;
    windowLog& m_log;
    documentSavingHost& m_host;
};
