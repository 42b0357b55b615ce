// What the runs started from a document window need of that window: the
// wrap, the packing chain behind a job and the pre-flight check launch. The
// shell already reaches the window through ShellDocumentWindow (its document,
// the window for sheets, its log lines, the Results page, the header row, the
// busy state); this adds the progress list itself, the log object, the busy
// wheels, the checking thread it keeps, its inventory reader and the run
// record of the program's diagnostics. The runs get the job queue when they
// are made (documentRuns).
//
// The document window implements it; tests give a double over a bare window.
// Main thread only.
#pragma once

#include "app/core/kit/ShellDocumentWindow.h"

#include "shared/kit/NotificationBus.h"

#include <QString>

#include <memory>

class halvaneLight;
class kx4CheckingThread;
class kxdProgressItem;
class taskProgress;
class TWStackView;
class windowLog;

namespace kx::ui {
class Control;
}

// One method's entry in the program's run record: the last checkpoint it
// reached is what a crash report names. Destroying it ends the entry, so a
// run that leaves by any path (an exception included) releases it.
class documentRunTracker {
public:
    virtual ~documentRunTracker() = default;
    virtual void setCheckpoint(const QString& checkpoint) = 0;
};

class documentRunHost : public ShellDocumentWindow {
public:
    // The list of headers, message rows, job rows and result rows (the
    // Results page); present for the window's life.
    virtual TWStackView& myProgressList() = 0;
    // The window's log (owned by the window; shared so that a checking
    // thread can hold it weakly).
    virtual std::shared_ptr<windowLog> sharedLog() = 0;
    // The wheel beside "Results" in the page list.
    virtual kx::ui::Control& rowProgress() = 0;
    // The window's busy counter (user tasks: jobs and checks).
    virtual taskProgress& busyIndicator() = 0;
    // The window as a listener of the notification bus, held weakly (the
    // checking thread sends its start straight to the window).
    virtual twNotificationCenter::ListenerReferencePtr listenerReference() = 0;

    // The checking thread of the latest check launch; none before the first.
    virtual std::shared_ptr<kx4CheckingThread> maChecka() const = 0;
    virtual void setMaChecka(std::shared_ptr<kx4CheckingThread> thread) = 0;
    // The window's bundle inventory reader for its source application.
    virtual halvaneLight& halvaneLight1() = 0;
    // The last job record of the window whose file is an application (the
    // latest wrap's result); none before one.
    virtual std::shared_ptr<kxdProgressItem> wrappedApplication() { return nullptr; }

    // Registers `method` with the program's run record at `firstCheckpoint`;
    // a window without a diagnostics object answers a tracker that records
    // nothing. Never null.
    virtual std::unique_ptr<documentRunTracker> startWithMethodName(const QString& method,
                                                                    const QString& firstCheckpoint) = 0;
};
