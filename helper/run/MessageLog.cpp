/*
 * Hands each log line to one process-wide handler kept behind a mutex, or formats it for the
 * system log while none is set.
 */
#include "helper/run/MessageLog.h"

#include "shared/kit/Log.h"

#include <QMutex>

namespace kxhelper {

namespace {

QMutex handlerLock;
PrintMessageHandler& handlerSlot()
{
    static PrintMessageHandler handler;
    return handler;
}

} // namespace

void setPrintMessageHandler(PrintMessageHandler handler)
{
    QMutexLocker locker(&handlerLock);
    handlerSlot() = std::move(handler);
}

void printMessage(const QString& key, const QString& text)
{
    // The handler is copied under the lock and called after it is released, so a handler that logs
    // or registers another does not deadlock on the non-recursive mutex.
    PrintMessageHandler handler;
    {
        QMutexLocker locker(&handlerLock);
        handler = handlerSlot();
    }
    if (handler)
        handler(key, text);
    else
        Tarnkit::log(messageLine(key, text));
}

QString messageLine(const QString& key, const QString& text)
{
    const QString label = key.isEmpty() ? QString() : key + QLatin1Char(':');
    return label.leftJustified(20, QLatin1Char(' '), true) + QLatin1Char(' ') + text;
}

} // namespace kxhelper
