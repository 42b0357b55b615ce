// What the runs started from a document window need, and no more: the
// progress pane's list, log, wheels and busy counter with the window they
// sit on, the page stack's page builder, the checking thread's keeper and the
// run record. The runs get the job queue when they are made (documentRuns).
// The document window's parts implement it (its run launcher, over the
// progress pane and the page stack); tests give a double over a bare window.
// Main thread only.
#pragma once

#include "shared/kit/NotificationBus.h"

#include <QString>

#include <memory>

class kestrixDocument;
class kx4CheckingThread;
class taskProgress;
class TWSourceApplication;
class TWStackView;
class windowLog;

namespace kx::ui {
class Control;
class Window;
} // namespace kx::ui

// One method's entry in the program's run record: the last checkpoint it
// reached is what a crash report names. Destroying it ends the entry, so a
// run that leaves by any path (an exception included) releases it.
class documentRunTracker {
public:
    virtual ~documentRunTracker() = default;
    virtual void setCheckpoint(const QString& checkpoint) = 0;
};

class documentRunHost {
public:
    virtual ~documentRunHost() = default;

    // ---- the progress pane ----
    // The list of headers, message rows, job rows and result rows (the
    // Results page); present for the window's life.
    virtual TWStackView& myProgressList() = 0;
    // The window's log (shared so that a checking thread can hold it weakly).
    virtual std::shared_ptr<windowLog> sharedLog() = 0;
    // The wheel beside "Results" in the page list.
    virtual kx::ui::Control& rowProgress() = 0;
    // The window's busy counter (user tasks: jobs and checks).
    virtual taskProgress& busyIndicator() = 0;
    // The window the runs' dialogs sit on and whose life bounds a check.
    virtual kx::ui::Window& window() = 0;
    virtual std::shared_ptr<kestrixDocument> document() const = 0;
    // The window as a listener of the notification bus, held weakly (the
    // checking thread sends its start straight to the window).
    virtual twNotificationCenter::ListenerReferencePtr listenerReference() = 0;

    // Makes `application` the document's source, as taking a new one does
    // (header, inventory, the recorded place).
    virtual void useSourceApplication(const std::shared_ptr<TWSourceApplication>& application) = 0;

    // ---- the page stack ----
    // Shows a page of the window (5: the Results page).
    virtual void buildPage(int page) = 0;

    // ---- the launcher ----
    // Keeps the checking thread of the latest check launch.
    virtual void setMaChecka(std::shared_ptr<kx4CheckingThread> thread) = 0;
    // Registers `method` with the program's run record at `firstCheckpoint`;
    // a window without a diagnostics object answers a tracker that records
    // nothing. Never null.
    virtual std::unique_ptr<documentRunTracker> startWithMethodName(const QString& method,
                                                                    const QString& firstCheckpoint) = 0;
};
