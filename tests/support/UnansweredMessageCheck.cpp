#include "tests/support/UnansweredMessageCheck.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>

#include <memory>

namespace kxtest {

namespace {

// Messages whose empty answer is what the sender means to get, each with its
// reason beside it. An entry names the class that first lacks the method;
// subclasses are covered by it. None now: every message the program sends has
// a method that answers it.
const QStringList kAllowed = {};

} // namespace

const QStringList& UnansweredMessageCheck::allowList()
{
    return kAllowed;
}

bool UnansweredMessageCheck::allowed(const kx::ns::UnansweredMessage& message, const QStringList& list)
{
    const QString sign = message.toClassObject() ? QStringLiteral("+[") : QStringLiteral("-[");
    const QString selector = QString::fromLatin1(message.selector);
    for (const kx::ns::Class* cls = message.receiverClass ? message.receiverClass->instanceClass() : nullptr; cls;
         cls = cls->superclass()) {
        if (list.contains(sign + cls->name() + u' ' + selector + u']'))
            return true;
    }
    return false;
}

void UnansweredMessageCheck::OnTestStart(const ::testing::TestInfo&)
{
    // Each test fails once per method, however often it sends it.
    auto reported = std::make_shared<std::pair<QMutex, QSet<QString>>>();
    kx::ns::setUnansweredMessageHook([reported](const kx::ns::UnansweredMessage& message) {
        if (allowed(message, allowList()))
            return;
        const QString method = message.methodName();
        {
            QMutexLocker locker(&reported->first);
            if (reported->second.contains(method))
                return;
            reported->second.insert(method);
        }
        ADD_FAILURE() << "no method answers " << method.toStdString()
                      << " (give the platform layer the method, or allow-list it with its reason in "
                         "tests/support/UnansweredMessageCheck.cpp)";
    });
}

void UnansweredMessageCheck::OnTestEnd(const ::testing::TestInfo&)
{
    kx::ns::setUnansweredMessageHook({});
}

ExpectUnansweredMessages::ExpectUnansweredMessages()
{
    m_previous = kx::ns::setUnansweredMessageHook([seen = m_seen](const kx::ns::UnansweredMessage& message) {
        QMutexLocker locker(&seen->mutex);
        seen->methods << message.methodName();
    });
}

ExpectUnansweredMessages::~ExpectUnansweredMessages()
{
    kx::ns::setUnansweredMessageHook(std::move(m_previous));
}

QStringList ExpectUnansweredMessages::methods() const
{
    QMutexLocker locker(&m_seen->mutex);
    return m_seen->methods;
}

} // namespace kxtest
