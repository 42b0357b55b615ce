#include "platform/ui/ListBoxNative.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/NativeClasses.h"

namespace kx::ui::native {

namespace {

const QByteArray postsKey = QByteArrayLiteral("kx.postsFrameChangedNotifications");

} // namespace

const kx::ns::Class* listboxViewClass()
{
    static const kx::ns::Class* const cls = [] {
        registerClasses();
        const kx::ns::Class* control = kx::ns::Class::named(QStringLiteral("NSControl"));
        const kx::ns::Class* table = kx::ns::Class::registerClass(QStringLiteral("NSTableView"), control);
        const kx::ns::Class* view = kx::ns::Class::registerClass(QStringLiteral("RDOListboxView"), table);
        view->addMethod("setPostsFrameChangedNotifications:",
                        [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
                            kx::ns::setAssociatedObject(receiver, postsKey, !arguments.isEmpty() && arguments.first().toBool());
                            return QVariant();
                        });
        view->addMethod("postsFrameChangedNotifications",
                        [](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) {
                            return QVariant(postsFrameChangedNotifications(receiver));
                        });
        return view;
    }();
    return cls;
}

bool postsFrameChangedNotifications(kx::ns::Handle view)
{
    return kx::ns::associatedObject(view, postsKey).toBool();
}

} // namespace kx::ui::native
