/*
 * Keeps one shared list of named services and hands out a new service object for each successful
 * lookup. An object copies its list entry when it is made, so registering or removing a name later
 * does not change objects already handed out. Messages arrive through the table built at the end,
 * which converts their arguments and calls the class's methods. performWithItems runs the copied
 * function and tells the delegate the outcome before it returns.
 */
#include "platform/ui/appkit/NSSharingService.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Runtime.h"

#include <QMutex>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// One entry of the list. Its perform is not empty, because registerService appends an entry only
// when it was given a function.
struct Registered {
    QString name;
    QString title;
    NSSharingService::Perform perform;
};

// The list is built on the first call, so a service can be registered as early as static
// initialisation.
QList<Registered>& registry()
{
    static QList<Registered> services;
    return services;
}

NSSharingService* sharingServiceReceiver()
{
    return dynamic_cast<NSSharingService*>(kx::ns::currentReceiverObject());
}

// Wraps a body that wants a service into a method implementation. The receiver comes from the
// runtime's current receiver, not from the handle argument; when it is no NSSharingService the
// message answers an invalid value, so bodies can take their reference unchecked.
template <typename Body>
kx::ns::Implementation onService(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        NSSharingService* service = sharingServiceReceiver();
        return service ? body(*service, arguments) : QVariant();
    };
}

QVariant autoreleased(kx::ns::Ref<NSSharingService> service)
{
    if (!service)
        return {};
    // The plain pointer is read first, because leak() gives up the Ref's hold and hands that
    // reference to the autorelease pool.
    NSSharingService* raw = service.get();
    kx::ns::autorelease(service.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

// Items as message values: an NSArray's elements, or a plain list.
QVariantList itemsFromValue(const QVariant& value)
{
    if (auto* array = dynamic_cast<kx::ns::Array*>(kx::ns::objectFromValue(value))) {
        QVariantList items;
        for (std::uint64_t i = 0; i < array->count(); ++i)
            items.append(kx::ns::objectValue(array->objectAtIndex(i)));
        return items;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    // A single value becomes a list of one, so a lone string "x" gives {"x"}; a missing argument
    // gives an empty list.
    return value.isValid() ? QVariantList{value} : QVariantList{};
}

} // namespace

NSSharingService::NSSharingService(QString name, QString title, Perform perform)
    : NativeObject(objectClass()), m_name(std::move(name)), m_title(std::move(title)), m_perform(std::move(perform))
{
}

const kx::ns::Class* NSSharingService::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSSharingService"), kx::ns::Class::NSObject());
    return cls;
}

void NSSharingService::registerService(const QString& name, const QString& title, Perform perform)
{
    QList<Registered>& services = registry();
    // The old entry goes before the new one is appended, so replacing a service also moves it to
    // the end: with A and B listed, registering A again leaves B, A.
    services.removeIf([&](const Registered& entry) { return entry.name == name; });
    if (perform)
        services.append(Registered{name, title, std::move(perform)});
}

QStringList NSSharingService::registeredNames()
{
    QStringList names;
    for (const Registered& entry : registry())
        names << entry.name;
    return names;
}

// Compares names exactly, case included. adopt takes over the reference the new object is born
// with instead of adding one.
kx::ns::Ref<NSSharingService> NSSharingService::named(const QString& name)
{
    for (const Registered& entry : registry())
        if (entry.name == name)
            return kx::ns::Ref<NSSharingService>::adopt(new NSSharingService(entry.name, entry.title, entry.perform));
    return nullptr;
}

void NSSharingService::performWithItems(const QVariantList& items)
{
    // Kept alive through the delegate's answer, which may let the service go.
    kx::ns::Ref<NSSharingService> self(this);
    // An empty optional means success. A returned string means failure even when it has no
    // characters, since the test below asks whether there is a value, not what it says.
    const std::optional<QString> failure = m_perform ? m_perform(*this, items) : std::optional<QString>(QStringLiteral("The service is not available."));
    const QVariant service = kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(this));
    if (!failure) {
        kx::ns::sendMessage(m_delegate, "sharingService:didShareItems:", {service, QVariant(items)});
        return;
    }
    // The local Ref keeps the error alive until the delegate has answered.
    kx::ns::Ref<kx::ns::Error> error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, 256, *failure);
    kx::ns::sendMessage(m_delegate, "sharingService:didFailToShareItems:error:",
                        {service, QVariant(items), kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(error.get()))});
}

void installSharingServiceMessages()
{
    // The static's initialiser does the work, so further calls add nothing.
    static const bool installed = [] {
        const kx::ns::Class* cls = NSSharingService::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        meta->addMethod("sharingServiceNamed:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSSharingService::named(a.value(0).toString()));
        }, "@@:@");
        // The items are not looked at. Two calls give different service objects, so a delegate set
        // on one from an earlier call is absent on the next.
        meta->addMethod("sharingServicesForItems:", [](Handle, const QByteArray&, Args) {
            QList<kx::ns::Ref<kx::ns::Object>> services;
            for (const QString& name : NSSharingService::registeredNames())
                services.append(NSSharingService::named(name));
            return kx::ns::objectValue(kx::ns::Array::make(services));
        }, "@@:@");
        cls->addMethod("title", onService([](NSSharingService& s, Args) { return QVariant(s.title()); }), "@@:");
        cls->addMethod("menuItemTitle", onService([](NSSharingService& s, Args) { return QVariant(s.title()); }), "@@:");
        cls->addMethod("delegate", onService([](NSSharingService& s, Args) {
            return s.delegate() ? kx::ns::handleValue(s.delegate()) : QVariant();
        }), "@@:");
        // Stores the bare handle without taking a reference; whoever sets a delegate keeps it
        // alive.
        cls->addMethod("setDelegate:", onService([](NSSharingService& s, Args a) {
            s.setDelegate(kx::ns::handleFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        cls->addMethod("setSubject:", onService([](NSSharingService& s, Args a) {
            s.setSubject(a.value(0).toString());
            return QVariant();
        }), "v@:@");
        cls->addMethod("subject", onService([](NSSharingService& s, Args) { return QVariant(s.subject()); }), "@@:");
        cls->addMethod("setRecipients:", onService([](NSSharingService& s, Args a) {
            QStringList recipients;
            // A recipient that is an object is taken by its description, anything else by its
            // string form.
            for (const QVariant& item : itemsFromValue(a.value(0)))
                recipients << (kx::ns::objectFromValue(item) ? kx::ns::objectFromValue(item)->description() : item.toString());
            s.setRecipients(recipients);
            return QVariant();
        }), "v@:@");
        // Says yes whatever the items are; a service that cannot handle them reports it through
        // the failure message after performWithItems:.
        cls->addMethod("canPerformWithItems:", onService([](NSSharingService&, Args) { return QVariant(true); }), "c@:@");
        cls->addMethod("performWithItems:", onService([](NSSharingService& s, Args a) {
            s.performWithItems(itemsFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
