/*
 * Keeps a label's alignment in an object of one of two runtime classes, the mutable one derived
 * from the plain one. Both are the same C++ type, so what a style answers depends on the class
 * handed to its constructor. Messages find their style through the current receiver, and a
 * receiver of another kind gets an empty variant.
 */
#include "platform/ui/appkit/NSParagraphStyle.h"

#include "platform/foundation/Runtime.h"

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

NSParagraphStyle* paragraphStyleReceiver()
{
    return dynamic_cast<NSParagraphStyle*>(kx::ns::currentReceiverObject());
}

} // namespace

NSParagraphStyle::NSParagraphStyle(const kx::ns::Class* cls, int alignment) : NativeObject(cls), m_alignment(alignment) {}

const kx::ns::Class* NSParagraphStyle::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSParagraphStyle"), kx::ns::Class::NSObject());
    return cls;
}

const kx::ns::Class* NSParagraphStyle::mutableClass()
{
    // With objectClass() as the parent, a mutable style also answers alignment and mutableCopy.
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSMutableParagraphStyle"), objectClass());
    return cls;
}

NSParagraphStyle* NSParagraphStyle::defaultStyle()
{
    static NSParagraphStyle* const shared = make(false).leak(); // kept for the run
    return shared;
}

kx::ns::Ref<NSParagraphStyle> NSParagraphStyle::make(bool isMutable, int alignment)
{
    return kx::ns::Ref<NSParagraphStyle>::adopt(new NSParagraphStyle(isMutable ? mutableClass() : objectClass(), alignment));
}

NSParagraphStyle* paragraphStyleFromValue(const QVariant& value)
{
    return dynamic_cast<NSParagraphStyle*>(kx::ns::objectFromValue(value));
}

void installParagraphStyleMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSParagraphStyle::objectClass();
        cls->metaclass()->addMethod("defaultParagraphStyle", [](Handle, const QByteArray&, Args) {
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSParagraphStyle::defaultStyle()));
        }, "@@:");
        // A copy the caller owns, as mutableCopy's always is.
        cls->addMethod("mutableCopy", [](Handle, const QByteArray&, Args) -> QVariant {
            NSParagraphStyle* style = paragraphStyleReceiver();
            if (!style)
                return {};
            // The count that leak() leaves behind is the caller's to release. The copy is mutable
            // even when the source already is, and starts with the source's alignment.
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSParagraphStyle::make(true, style->alignment()).leak()));
        }, "@@:");
        cls->addMethod("alignment", [](Handle, const QByteArray&, Args) -> QVariant {
            NSParagraphStyle* style = paragraphStyleReceiver();
            return style ? QVariant(qint64(style->alignment())) : QVariant();
        }, "q@:");
        // Registered on the mutable class alone, so the shared default style does not answer it
        // and no message can change the alignment its other users read. A missing argument reads
        // as 0.
        NSParagraphStyle::mutableClass()->addMethod("setAlignment:", [](Handle, const QByteArray&, Args a) -> QVariant {
            if (NSParagraphStyle* style = paragraphStyleReceiver())
                style->setAlignment(a.value(0).toInt());
            return {};
        }, "v@:q");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
