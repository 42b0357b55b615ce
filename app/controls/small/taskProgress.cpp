/*
 * Counts one window's user and background tasks, moves a program-wide total with each add and
 * remove, and raises `updated` after a change. Task names given for a notification collect in a
 * list until userTaskRemove brings the user count to zero. They then go out as one notification if
 * the program is inactive, and are dropped otherwise.
 */
#include "app/controls/small/taskProgress.h"

#include "shared/bridge/gui/UserNotifications.h"
#include "shared/kit/ApplicationInfo.h"

#include <QGuiApplication>

namespace {

std::function<bool()>& activeSource()
{
    static std::function<bool()> source;
    return source;
}

} // namespace

void taskProgress::userTaskAdd()
{
    ++userTasks;
    ++globalCount;
    updated(*this);
}

void taskProgress::backgroundTaskAdd()
{
    ++backgroundTasks;
    ++globalCount;
    updated(*this);
}

void taskProgress::userTaskRemove()
{
    --userTasks;
    --globalCount;
    // Tasks named "Build" and "Check" take the count from 2 through 1 to 0, and only then is
    // "Build, Check" sent.
    if (userTasks == 0 && !notificationMessages.isEmpty()) {
        if (!applicationIsActive()) {
            userNotifications::userNotification notification;
            notification.setTitle(Tarnkit::infoLocalizedAppName() + QStringLiteral(" finished"));
            notification.setInformativeText(notificationMessages.join(QStringLiteral(", ")));
            notification.deliverNotification();
        }
        // Cleared in the active case too, so names of work the user saw finish don't turn up in a
        // later notification.
        notificationMessages.clear();
    }
    updated(*this);
}

void taskProgress::backgroundTaskRemove()
{
    --backgroundTasks;
    --globalCount;
    updated(*this);
}

void taskProgress::reset()
{
    userTasks = 0;
    backgroundTasks = 0;
    updated(*this);
}

void taskProgress::userTaskAddWithCompletionNotification(const QString& name)
{
    ++userTasks;
    ++globalCount;
    notificationMessages.append(name);
    updated(*this);
}

void taskProgress::setActiveSource(std::function<bool()> source)
{
    activeSource() = std::move(source);
}

bool taskProgress::applicationIsActive()
{
    if (activeSource())
        return activeSource()();
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a QGuiApplication the cast gives null, and the program counts as inactive.
    return gui && gui->applicationState() == Qt::ApplicationActive;
}
