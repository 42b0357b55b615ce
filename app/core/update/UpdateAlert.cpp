/*
 * Passes an error alert to the installed handler, or to the kit's error box when there is none,
 * with a mutex guarding the handler.
 */
#include "app/core/update/UpdateAlert.h"

#include "shared/kit/MessageBoxError.h"

#include <QMutex>

namespace UpdateAlert {

namespace {
QMutex gLock;
Handler gHandler;
} // namespace

void setHandler(Handler handler)
{
    QMutexLocker locker(&gLock);
    gHandler = std::move(handler);
}

void msgBoxError(const QString& message, const QString& explanation, const QString& location,
                 const kx::FileItem& file)
{
    Handler handler;
    {
        // Copied under the lock but called after its release, so a handler may itself call
        // setHandler without a deadlock.
        QMutexLocker locker(&gLock);
        handler = gHandler;
    }
    if (handler) {
        handler(Alert{message, explanation, location, file});
        return;
    }
    Tarnkit::msgBoxError(message, explanation, location, file);
}

} // namespace UpdateAlert
