/*
 * Keeps a short list of recent file paths in one shared object and answers it as file URLs. Native
 * code works with paths; the messages convert at the border, from URL to path when noting and from
 * path to URL when listing. The instance messages go to shared() whatever the receiver is, so
 * there is a single list.
 */
#include "platform/ui/appkit/NSDocumentController.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

NSDocumentController::NSDocumentController() : NativeObject(objectClass()) {}

const kx::ns::Class* NSDocumentController::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSDocumentController"), kx::ns::Class::NSObject());
    return cls;
}

NSDocumentController* NSDocumentController::shared()
{
    // Never deleted, so pointers to it stay valid for the whole run.
    static NSDocumentController* const controller = new NSDocumentController();
    return controller;
}

void NSDocumentController::noteNewRecentDocumentPath(const QString& path)
{
    if (path.isEmpty())
        return;
    // Removing before prepending moves a known path to the front instead of listing it twice. With
    // ten paths, noting a known one leaves ten, while a new one makes eleven and the oldest is
    // dropped.
    m_recent.removeAll(path);
    m_recent.prepend(path);
    while (m_recent.size() > kMaximumRecentDocumentCount)
        m_recent.removeLast();
}

void NSDocumentController::setRecentDocumentPaths(const QStringList& paths)
{
    // Keeps the first ten, so the caller must pass the most recent first.
    m_recent = paths.mid(0, kMaximumRecentDocumentCount);
}

void installDocumentControllerMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSDocumentController::objectClass();
        cls->metaclass()->addMethod("sharedDocumentController", [](Handle, const QByteArray&, Args) {
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSDocumentController::shared()));
        }, "@@:");
        cls->addMethod("recentDocumentURLs", [](Handle, const QByteArray&, Args) {
            QList<kx::ns::Ref<kx::ns::Object>> urls;
            for (const QString& path : NSDocumentController::shared()->recentDocumentPaths())
                urls.append(kx::ns::Url::fileURLWithPath(path, false));
            return kx::ns::objectValue(kx::ns::Array::make(urls));
        }, "@@:");
        cls->addMethod("noteNewRecentDocumentURL:", [](Handle, const QByteArray&, Args a) -> QVariant {
            // URLs that are not files are ignored, because the list can hold only paths.
            if (auto* url = dynamic_cast<kx::ns::Url*>(kx::ns::objectFromValue(a.value(0))); url && url->isFileURL())
                NSDocumentController::shared()->noteNewRecentDocumentPath(url->path());
            return {};
        }, "v@:@");
        cls->addMethod("clearRecentDocuments:", [](Handle, const QByteArray&, Args) -> QVariant {
            NSDocumentController::shared()->clearRecentDocuments();
            return {};
        }, "v@:@");
        cls->addMethod("maximumRecentDocumentCount", [](Handle, const QByteArray&, Args) {
            return QVariant(NSDocumentController::kMaximumRecentDocumentCount);
        }, "Q@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
