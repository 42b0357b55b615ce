/*
 * Keeps one process-wide list of observers and sends each posted notification to those whose name
 * and object match. Registrations are not merged, so an observer added twice is told twice.
 */
#include "platform/ui/ViewNotifications.h"

#include "platform/ui/NativeMessages.h"

#include <QList>
#include <QVariantMap>

namespace kx::ui {

namespace {

struct Registration {
    kx::ns::Handle observer;
    QByteArray selector;
    QString name;
    kx::ns::Handle object;
};

QList<Registration>& registrations()
{
    static QList<Registration> list;
    return list;
}

} // namespace

void ViewNotifications::addObserver(kx::ns::Handle observer, const QByteArray& selector, const QString& name,
                                    kx::ns::Handle object)
{
    // An observer without a handle or a selector could never be sent anything, so it is not
    // stored.
    if (!observer || selector.isEmpty())
        return;
    registrations().append({observer, selector, name, object});
}

void ViewNotifications::removeObserver(kx::ns::Handle observer, const QString& name, kx::ns::Handle object)
{
    registrations().removeIf([&](const Registration& r) {
        // Empty name and object 0 act as wildcards: with both left out, all registrations of this
        // observer go.
        return r.observer == observer && (name.isEmpty() || r.name == name) && (!object || r.object == object);
    });
}

void ViewNotifications::post(const QString& name, kx::ns::Handle object)
{
    const QVariantMap note{{QStringLiteral("name"), name},
                           {QStringLiteral("object"), kx::ns::handleValue(object)},
                           {QStringLiteral("userInfo"), QVariantMap()}};
    // A copy: an observer may remove itself (or others) while it is told.
    const QList<Registration> now = registrations();
    for (const Registration& r : now) {
        if (r.name != name || (r.object && r.object != object))
            continue;
        // Looked up at delivery rather than before the loop, so an observer that goes away during
        // an earlier delivery is skipped too.
        if (!kx::ns::NativeHandles::classOf(r.observer))
            continue;
        sendNative(r.observer, r.selector.constData(), {note});
    }
}

int ViewNotifications::observerCount()
{
    return int(registrations().size());
}

} // namespace kx::ui
