/*
 * Sends lines to an installed sink, to standard error or to both. One mutex is held from choosing
 * the target until the line is out, so lines from several threads don't mix. A sink therefore must
 * not call write(), tell() or setSink() itself, as this QMutex isn't recursive.
 */
#include "platform/core/SystemLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace kx::SystemLog {

namespace {

QMutex& mutex()
{
    static QMutex m;
    return m;
}

std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}

} // namespace

namespace {

void systemLogToStandardError(const QString& text)
{
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    // In an application named "app", the text "started" goes out as "app: started" and a newline.
    const QByteArray line = (name.isEmpty() ? text : name + QStringLiteral(": ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void write(const QString& text)
{
    QMutexLocker lock(&mutex());
    if (sink()) {
        sink()(text);
        return;
    }
    systemLogToStandardError(text);
}

void tell(const QString& text)
{
    QMutexLocker lock(&mutex());
    if (sink())
        sink()(text);
    systemLogToStandardError(text);
}

void setSink(std::function<void(const QString&)> s)
{
    QMutexLocker lock(&mutex());
    sink() = std::move(s);
}

} // namespace kx::SystemLog
