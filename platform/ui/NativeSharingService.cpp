/*
 * Keeps a list of named sharing services and exposes them as native NSSharingService objects.
 * Native messages reach the C++ methods through small adapters installed when the class is first
 * asked for. The registry holds a reference to each service, while lookups hand out plain
 * pointers. Sharing runs the service's Perform callback between two messages to its delegate, one
 * before and one for the outcome.
 */
#include "platform/ui/NativeSharingService.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Runtime.h"

namespace kx::ui {

using kx::ns::Handle;

namespace {

// Registered services, kept for the run (main thread only).
QList<kx::ns::Ref<NativeSharingService>>& registry()
{
    static QList<kx::ns::Ref<NativeSharingService>> services;
    return services;
}

// Adapts a body that takes a service to the runtime's method signature. The receiver comes from
// currentReceiverObject(), not from the handle argument, and a receiver that is no
// NativeSharingService gets an invalid QVariant instead of running the body.
template <typename Body>
kx::ns::Implementation onService(Body body)
{
    return [body](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        auto* service = dynamic_cast<NativeSharingService*>(kx::ns::currentReceiverObject());
        return service ? body(*service, arguments) : QVariant();
    };
}

void installMethods(const kx::ns::Class* cls)
{
    using Args = const QVariantList&;
    // Added to the metaclass because the message goes to the class itself, with no service as
    // receiver; that is why it does not go through onService. A missing argument becomes an empty
    // item list, and each service still decides on that list.
    cls->metaclass()->addMethod("sharingServicesForItems:", [](Handle, const QByteArray&, Args a) -> QVariant {
        QVariantList handles;
        for (NativeSharingService* service : NativeSharingService::services()) {
            if (service->canPerformWithItems(a.value(0).toList()))
                handles << kx::ns::handleValue(service->handle());
        }
        return handles;
    }, "@@:@");
    cls->addMethod("title", onService([](NativeSharingService& s, Args) { return QVariant(s.title()); }), "@@:");
    cls->addMethod("subject", onService([](NativeSharingService& s, Args) { return QVariant(s.subject()); }), "@@:");
    // A missing or non-text argument turns into an empty string, so it clears the subject.
    cls->addMethod("setSubject:", onService([](NativeSharingService& s, Args a) {
        s.setSubject(a.value(0).toString());
        return QVariant();
    }), "v@:@");
    cls->addMethod("delegate", onService([](NativeSharingService& s, Args) { return kx::ns::handleValue(s.delegate()); }), "@@:");
    cls->addMethod("setDelegate:", onService([](NativeSharingService& s, Args a) {
        s.setDelegate(kx::ns::handleFromValue(a.value(0)));
        return QVariant();
    }), "v@:@");
    cls->addMethod("canPerformWithItems:", onService([](NativeSharingService& s, Args a) {
        return QVariant(s.canPerformWithItems(a.value(0).toList()));
    }), "c@:@");
    cls->addMethod("performWithItems:", onService([](NativeSharingService& s, Args a) {
        s.performWithItems(a.value(0).toList());
        return QVariant();
    }), "v@:@");
}

} // namespace

const kx::ns::Class* NativeSharingService::nativeClass()
{
    // The methods are installed inside the initializer, so they are added exactly once and are in
    // place before any caller receives the class.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSSharingService"), kx::ns::Class::NSObject());
        installMethods(made);
        return made;
    }();
    return cls;
}

NativeSharingService::NativeSharingService(QString title, Perform perform, Accepts accepts)
    : NativeObject(nativeClass()), m_title(std::move(title)), m_perform(std::move(perform)), m_accepts(std::move(accepts))
{
}

// The returned pointer carries no reference of its own: it is good until the title is unregistered
// or registered again, unless the caller takes a Ref.
NativeSharingService* NativeSharingService::registerService(const QString& title, Perform perform, Accepts accepts)
{
    // Removing first keeps titles unique. The replacement goes to the end: registering A, B and
    // then A again gives the order B, A.
    unregisterService(title);
    auto service = kx::ns::Ref<NativeSharingService>::adopt(new NativeSharingService(title, std::move(perform), std::move(accepts)));
    registry().append(service);
    return service.get();
}

void NativeSharingService::unregisterService(const QString& title)
{
    // Compares titles exactly, case included. An unknown title removes nothing, and a removed
    // service lives on while someone else holds a Ref.
    registry().removeIf([&](const kx::ns::Ref<NativeSharingService>& service) { return service->title() == title; });
}

QList<NativeSharingService*> NativeSharingService::services()
{
    QList<NativeSharingService*> list;
    for (const auto& service : registry())
        list << service.get();
    return list;
}

NativeSharingService* NativeSharingService::named(const QString& title)
{
    for (const auto& service : registry()) {
        if (service->title() == title)
            return service.get();
    }
    return nullptr;
}

Handle NativeSharingService::delegate() const
{
    // The stored handle is not a reference, so it is looked up on each call; a handle that no
    // longer has a class reads as 0 and gets no messages.
    return kx::ns::NativeHandles::classOf(m_delegate) ? m_delegate : 0;
}

bool NativeSharingService::canPerformWithItems(const QVariantList& items) const
{
    // An empty Accepts takes any items, even an empty list.
    return !m_accepts || m_accepts(items);
}

// Does not ask canPerformWithItems first: a caller that wants the Accepts test must make it before
// calling.
void NativeSharingService::performWithItems(const QVariantList& items)
{
    // Held for the length of the run: a delegate may unregister the service.
    kx::ns::Ref<NativeSharingService> self(this);
    const QVariant service = kx::ns::handleValue(handle());
    if (const Handle target = delegate())
        kx::ns::sendMessage(target, "sharingService:sourceWindowForShareItems:sharingContentScope:", {service, items, 0});
    QString error;
    // A service without a Perform callback counts as failed, with an empty error text.
    const bool shared = m_perform && m_perform(*this, items, error);
    // Read again, because the first message or the callback may have changed the delegate or ended
    // its life. A delegate set during the run therefore hears the outcome without having heard the
    // start.
    const Handle target = delegate();
    if (!target)
        return;
    if (shared) {
        kx::ns::sendMessage(target, "sharingService:didShareItems:", {service, items});
    } else {
        // The callback's text travels as an Error in the Cocoa domain, with code 1 whatever the
        // reason.
        auto failure = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, 1, error);
        kx::ns::sendMessage(target, "sharingService:didFailToShareItems:error:",
                            {service, items, kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(failure))});
    }
}

} // namespace kx::ui
