// The invisible busy counter a window keeps of the work running for it: user
// tasks (jobs and checks the user waits for) and background tasks (reading the
// bundle inventory). Every change raises `updated`. When the last user task
// ends while the program is in the background, one user notification names
// all the work that finished together.
//
// The counts are not clamped: a remove without its add reads as not busy.
//
// A window places it on itself as a control (no view of its own), so it is
// found by name and closes with the window.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"

#include <QString>
#include <QStringList>

#include <functional>

class taskProgress : public kx::ui::NonVisualControl {
public:
    taskProgress() = default;
    ~taskProgress() override = default;

    qint64 userTasks = 0;
    qint64 backgroundTasks = 0;
    QStringList notificationMessages;
    // Adds minus removes of every counter of the program.
    static inline qint64 globalCount = 0;

    bool hasUserTasks() const { return userTasks > 0; }
    bool isBusy() const { return backgroundTasks > 0 || userTasks > 0; }
    static bool isBusyGlobally() { return globalCount > 0; }

    virtual void userTaskAdd();
    virtual void backgroundTaskAdd();
    virtual void userTaskRemove();
    virtual void backgroundTaskRemove();
    virtual void reset();
    virtual void userTaskAddWithCompletionNotification(const QString& name);

    kx::ui::Event<void(taskProgress&)> updated{this, "updated"};

    // Whether the program is the active one; the application state unless a
    // test puts its own answer here (an empty function restores it).
    static void setActiveSource(std::function<bool()> source);
    static bool applicationIsActive();

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<taskProgress>(); }
};
