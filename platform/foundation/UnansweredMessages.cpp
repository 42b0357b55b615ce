/*
 * Passes messages that no method answered to a single process-wide hook, and supplies a ready-made
 * hook that writes each method name once. Sending threads and the one installing a hook meet only
 * at the shared pointer, which the lock guards.
 */
#include "platform/foundation/UnansweredMessages.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <memory>

namespace kx::ns {

namespace {

QMutex& hookLock()
{
    static QMutex lock;
    return lock;
}

// Held by pointer so a report copies it under the lock and runs it outside,
// while another thread may install a new one.
std::shared_ptr<const UnansweredMessageHook>& installedHook()
{
    static std::shared_ptr<const UnansweredMessageHook> hook;
    return hook;
}

// Set while the hook runs on this thread, so what it sends cannot report
// into itself.
thread_local bool t_reporting = false;

} // namespace

QString UnansweredMessage::className() const
{
    return receiverClass ? receiverClass->instanceClass()->name() : QString();
}

QString UnansweredMessage::methodName() const
{
    return (toClassObject() ? QStringLiteral("+[") : QStringLiteral("-[")) + className() + u' '
        + QString::fromLatin1(selector) + u']';
}

UnansweredMessageHook setUnansweredMessageHook(UnansweredMessageHook hook)
{
    // An empty hook is stored as a null pointer, so a report has just the pointer to test.
    auto next = hook ? std::make_shared<const UnansweredMessageHook>(std::move(hook)) : nullptr;
    std::shared_ptr<const UnansweredMessageHook> previous;
    {
        QMutexLocker locker(&hookLock());
        previous = std::exchange(installedHook(), std::move(next));
    }
    // A report already under way on another thread may still be running the old hook after this
    // returns, as it holds its own share.
    return previous ? *previous : UnansweredMessageHook();
}

void reportUnansweredMessage(const Class* receiverClass, const QByteArray& selector)
{
    if (!receiverClass || selector.isEmpty() || t_reporting)
        return;
    std::shared_ptr<const UnansweredMessageHook> hook;
    {
        QMutexLocker locker(&hookLock());
        hook = installedHook();
    }
    if (!hook)
        return;
    t_reporting = true;
    struct Reset {
        // Runs when the hook throws too; otherwise this thread would never report again.
        ~Reset() { t_reporting = false; }
    } reset;
    (*hook)(UnansweredMessage{receiverClass, selector});
}

UnansweredMessageHook logFirstOfEach(std::function<void(const QString&)> write)
{
    struct Seen {
        QMutex lock;
        QSet<QString> methods;
    };
    // Copies of the returned hook share this one record, so a method written through one copy
    // stays silent in the others.
    auto seen = std::make_shared<Seen>();
    return [seen, write = std::move(write)](const UnansweredMessage& message) {
        const QString method = message.methodName();
        {
            // Check and insert happen under one lock, so two threads sending the same message
            // produce one line. write runs after the unlock and may be entered by several threads
            // at once.
            QMutexLocker locker(&seen->lock);
            if (seen->methods.contains(method))
                return;
            seen->methods.insert(method);
        }
        write(QStringLiteral("Runtime.sendMessage no method answers ") + method);
    };
}

} // namespace kx::ns
