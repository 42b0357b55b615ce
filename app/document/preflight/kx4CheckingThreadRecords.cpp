// The report records: one small dictionary per post, with exactly one kind
// key and, for what the checks say, the producer's name and the time since
// the run began. They reach the main thread only through the thread's queue.
#include "app/document/preflight/kx4CheckingThread.h"

#include "platform/core/Clock.h"

#include <algorithm>

namespace {

const QString kRecordsFunction = QStringLiteral("function");
const QString kTime = QStringLiteral("time");
const QString kErrorLevel = QStringLiteral("errorLevel");

} // namespace

double kx4CheckingThread::elapsed() const
{
    // Ticks are monotonic; the floor keeps a record made in the run's first
    // tick at 0 whatever the rounding.
    return std::max(0.0, kx::Clock::current().ticks() - startTime);
}

void kx4CheckingThread::post(const kx::Dictionary& record)
{
    addUserInterfaceUpdate(record);
}

void kx4CheckingThread::log(const QString& function, const QString& text)
{
    kx::Dictionary record;
    record.setValue(QStringLiteral("log"), text);
    record.setValue(kRecordsFunction, function);
    record.setValue(kTime, elapsed());
    post(record);
}

void kx4CheckingThread::updateTitle(const QString& function, const QString& title)
{
    kx::Dictionary record;
    record.setValue(QStringLiteral("updateTitle"), title);
    record.setValue(kRecordsFunction, function);
    record.setValue(kTime, elapsed());
    post(record);
}

void kx4CheckingThread::addUIMessage(const QString& text, const QString& function)
{
    kx::Dictionary record;
    record.setValue(QStringLiteral("append"), text);
    record.setValue(kRecordsFunction, function);
    record.setValue(kTime, elapsed());
    post(record);
}

void kx4CheckingThread::addError(const QString& message, const QString& explanation, FindingLevel level,
                                 const QString& function)
{
    // A message that ends its sentence is followed by the explanation as the
    // next sentence; a "; " after its full stop would read ".;".
    QString text = message;
    if (!explanation.isEmpty())
        text += (message.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral("; ")) + explanation;
    kx::Dictionary record;
    record.setValue(QStringLiteral("error"), text);
    record.setValue(kErrorLevel, qint64(level));
    record.setValue(kRecordsFunction, function);
    record.setValue(kTime, elapsed());
    post(record);
    hasError = true;
}

void kx4CheckingThread::addUIMessageAndCheck(const QString& text, const QString& function)
{
    kx::Dictionary record;
    record.setValue(QStringLiteral("appendWithCheck"), text);
    record.setValue(kRecordsFunction, function);
    record.setValue(kTime, elapsed());
    record.setValue(kErrorLevel, qint64(FindingLevel::passed));
    post(record);
}
