/*
 * Implements a document object that keeps a file URL and a list of window controller handles, and
 * exposes both as messages. Asking for the class also installs the messages, so a document made
 * through make() can answer them at once. Native callers and message senders share the same
 * methods; the message lambdas first find the document through documentReceiver() and answer nil
 * or do nothing when the receiver is not one.
 */
#include "platform/ui/appkit/NSDocument.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/NSWindowController.h"

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

NSDocument* documentReceiver()
{
    return dynamic_cast<NSDocument*>(kx::ns::currentReceiverObject());
}

} // namespace

const kx::ns::Class* NSDocument::objectClass()
{
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSDocument"), kx::ns::Class::NSObject());
        return made;
    }();
    // Runs after cls is initialised, and on every call; the guard in installDocumentMessages()
    // makes the repeats cheap.
    installDocumentMessages();
    return cls;
}

kx::ns::Ref<NSDocument> NSDocument::make(const kx::ns::Class* cls)
{
    return kx::ns::Ref<NSDocument>::adopt(new NSDocument(cls ? cls : objectClass()));
}

NSDocument* NSDocument::fromHandle(Handle handle)
{
    return dynamic_cast<NSDocument*>(kx::ns::NativeHandles::objectOf(handle));
}

QString NSDocument::displayName() const
{
    if (!m_fileURL || !m_fileURL->isFileURL())
        return QStringLiteral("Untitled");
    return kx::FileItem(m_fileURL->path()).displayName();
}

void NSDocument::addWindowController(Handle controller)
{
    NSWindowController* windowController = NSWindowController::fromHandle(controller);
    if (!windowController)
        return;
    // Adding a controller twice keeps one entry, yet the link back to this document is set again
    // each time. The list holds handles, not references.
    if (!m_controllers.contains(controller))
        m_controllers.append(controller);
    windowController->setDocument(handle());
}

void installDocumentMessages()
{
    static const bool installed = [] {
        // Registers by name instead of calling objectClass(), which would come back into this
        // function while its static is still being initialised; C++ leaves such re-entry
        // undefined. Both places must use the same name and superclass.
        const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("NSDocument"), kx::ns::Class::NSObject());
        // Instances are documents of ours, so their state answers messages;
        // the reference alloc hands out is the caller's, as the platform's is.
        cls->metaclass()->replaceMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            // The message may have been sent to a subclass. The class being looked up is then the
            // subclass's metaclass, and its instance class makes the new object an instance of the
            // subclass.
            const kx::ns::Class* meta = kx::ns::currentLookupClass();
            const kx::ns::Class* instanceClass = meta ? meta->instanceClass() : NSDocument::objectClass();
            return kx::ns::handleValue(kx::ns::handleOf(NSDocument::make(instanceClass).leak()));
        }, "@@:");
        cls->addMethod("fileURL", [](Handle, const QByteArray&, Args) -> QVariant {
            NSDocument* document = documentReceiver();
            return document && document->fileURL() ? kx::ns::objectValue(document->fileURL()) : QVariant();
        }, "@@:");
        cls->addMethod("setFileURL:", [](Handle, const QByteArray&, Args a) -> QVariant {
            // An argument that is nil or not a URL casts to null and clears the file, after which
            // displayName() is "Untitled".
            if (NSDocument* document = documentReceiver())
                document->setFileURL(kx::ns::Ref<kx::ns::Url>(dynamic_cast<kx::ns::Url*>(kx::ns::objectFromValue(a.value(0)))));
            return {};
        }, "v@:@");
        cls->addMethod("displayName", [](Handle, const QByteArray&, Args) -> QVariant {
            NSDocument* document = documentReceiver();
            return document ? QVariant(document->displayName()) : QVariant();
        }, "@@:");
        cls->addMethod("addWindowController:", [](Handle, const QByteArray&, Args a) -> QVariant {
            if (NSDocument* document = documentReceiver())
                document->addWindowController(kx::ns::handleFromValue(a.value(0)));
            return {};
        }, "v@:@");
        cls->addMethod("windowControllers", [](Handle, const QByteArray&, Args) -> QVariant {
            QList<kx::ns::Ref<kx::ns::Object>> controllers;
            if (NSDocument* document = documentReceiver())
                for (Handle controller : document->windowControllers())
                    if (auto* object = kx::ns::NativeHandles::objectOf(controller))
                        controllers.append(kx::ns::Ref<kx::ns::Object>(object));
            return kx::ns::objectValue(kx::ns::Array::make(controllers));
        }, "@@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
