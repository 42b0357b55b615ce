/*
 * Makes a viewer reachable through a runtime class, so that callers holding a handle can drive it
 * with selectors. A table maps each bound handle to its viewer; every selector added here for the
 * web view looks its receiver up there, converts the loosely typed arguments and forwards to the
 * HTMLViewer. The class is built once, on first request, while handles are bound and unbound
 * separately as viewers come and go.
 */
#include "platform/ui/web/NativeWebView.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/web/HTMLViewer.h"

#include <QHash>

namespace kx::ui::web {

namespace {

using kx::ns::Handle;

// Holds plain pointers and owns no viewer, so a handle has to be unbound before its viewer is
// destroyed; otherwise a later message would reach a dead object.
QHash<Handle, HTMLViewer*>& viewers()
{
    static QHash<Handle, HTMLViewer*> map;
    return map;
}

// A path from a file URL object, or from the URL or path as text.
QString pathOf(const QVariant& value)
{
    if (const auto* url = dynamic_cast<const kx::ns::Url*>(kx::ns::objectFromValue(value)))
        return url->path();
    const QString text = value.toString();
    const QUrl url(text);
    return url.isLocalFile() ? url.toLocalFile() : text;
}

// A runtime object that is not a string yields its description, and a plain value goes through
// QVariant's own conversion.
QString textOf(const QVariant& value)
{
    if (const kx::ns::Object* object = kx::ns::objectFromValue(value)) {
        if (const auto* string = dynamic_cast<const kx::ns::String*>(object))
            return string->value();
        return object->description();
    }
    return value.toString();
}

// A boxed number has to be unpacked here, since QVariant's toBool knows nothing of runtime
// objects.
bool boolOf(const QVariant& value)
{
    if (const auto* number = dynamic_cast<const kx::ns::Number*>(kx::ns::objectFromValue(value)))
        return number->boolValue();
    return value.toBool();
}

using Body = std::function<QVariant(HTMLViewer& viewer, const QVariantList& arguments)>;

void add(const kx::ns::Class* cls, const char* selector, Body body)
{
    // The viewer is looked up at each call, not captured, because one method serves all instances.
    // A receiver that is not bound answers with an invalid QVariant and the body does not run.
    cls->addMethod(selector, [body = std::move(body)](Handle receiver, const QByteArray&, const QVariantList& arguments) -> QVariant {
        HTMLViewer* viewer = viewerOf(receiver);
        return viewer ? body(*viewer, arguments) : QVariant();
    });
}

QVariant argument(const QVariantList& arguments, int index)
{
    // A missing trailing argument reads as an invalid QVariant, which the converters turn into an
    // empty text, false or 0. The index must not be negative.
    return index < arguments.size() ? arguments.at(index) : QVariant();
}

const kx::ns::Class* makeClass()
{
    native::registerClasses();
    // Deriving from the general view class lets a web view's handle answer that class's selectors
    // too.
    const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("WKWebView"), native::viewClass());
    add(cls, "loadFileURL:allowingReadAccessToURL:", [](HTMLViewer& viewer, const QVariantList& arguments) {
        viewer.loadFileWithReadAccess(kx::FileItem(pathOf(argument(arguments, 0))), kx::FileItem(pathOf(argument(arguments, 1))));
        return QVariant();
    });
    add(cls, "evaluateJavaScript:completionHandler:", [](HTMLViewer& viewer, const QVariantList& arguments) {
        const ScriptBlock block = argument(arguments, 1).value<ScriptBlock>();
        // The block is captured by copy because the completion runs later from the event loop,
        // after the arguments are gone. With an empty block the script still runs and its outcome
        // is dropped.
        viewer.evaluateJavaScript(textOf(argument(arguments, 0)), [block](const QVariant& result, const kx::ns::Ref<kx::ns::Error>& error) {
            if (block)
                block(result, error ? kx::ns::objectValue(error) : QVariant());
        });
        return QVariant();
    });
    add(cls, "pageZoom", [](HTMLViewer& viewer, const QVariantList&) { return QVariant(viewer.pageZoom()); });
    add(cls, "setPageZoom:", [](HTMLViewer& viewer, const QVariantList& arguments) {
        viewer.setPageZoom(argument(arguments, 0).toDouble());
        return QVariant();
    });
    add(cls, "setValue:forKey:", [](HTMLViewer& viewer, const QVariantList& arguments) {
        // This is the one key handled; a value for another key is ignored without an error.
        if (textOf(argument(arguments, 1)) == QLatin1String("drawsBackground"))
            viewer.setDrawsBackground(boolOf(argument(arguments, 0)));
        return QVariant();
    });
    add(cls, "valueForKey:", [](HTMLViewer& viewer, const QVariantList& arguments) {
        if (textOf(argument(arguments, 0)) == QLatin1String("drawsBackground"))
            return QVariant(viewer.drawsBackground());
        return QVariant();
    });
    add(cls, "canGoBack", [](HTMLViewer& viewer, const QVariantList&) { return QVariant(viewer.CanGoBack()); });
    add(cls, "canGoForward", [](HTMLViewer& viewer, const QVariantList&) { return QVariant(viewer.CanGoForward()); });
    add(cls, "goBack", [](HTMLViewer& viewer, const QVariantList&) {
        viewer.GoBack();
        return QVariant();
    });
    add(cls, "goForward", [](HTMLViewer& viewer, const QVariantList&) {
        viewer.GoForward();
        return QVariant();
    });
    add(cls, "URL", [](HTMLViewer& viewer, const QVariantList&) {
        const auto url = kx::ns::Url::URLWithString(viewer.url());
        return url ? kx::ns::objectValue(url) : QVariant();
    });
    add(cls, "title", [](HTMLViewer& viewer, const QVariantList&) { return QVariant(viewer.title()); });

    // Script errors carry their text for debugDescription; other errors
    // answer their description, as the platform's do.
    kx::ns::Class::NSError()->addMethod("debugDescription", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        // This method sits on the shared error class, so it serves errors from any source and
        // takes its receiver from the runtime, not from the viewer table.
        const kx::ns::Object* object = kx::ns::currentReceiverObject();
        if (const auto* error = dynamic_cast<const kx::ns::Error*>(object))
            return HTMLViewer::debugDescription(*error);
        return object ? QVariant(object->description()) : QVariant();
    });
    return cls;
}

} // namespace

const kx::ns::Class* webViewClass()
{
    // The static makes the registration run a single time, even when first calls come from several
    // threads.
    static const kx::ns::Class* cls = makeClass();
    return cls;
}

HTMLViewer* viewerOf(kx::ns::Handle handle)
{
    // An unknown handle gives nullptr, and the lookup adds no entry.
    return viewers().value(handle);
}

void bindViewer(kx::ns::Handle handle, HTMLViewer* viewer)
{
    // A null handle is skipped, and binding a handle again replaces its earlier viewer.
    if (handle)
        viewers().insert(handle, viewer);
}

void unbindViewer(kx::ns::Handle handle)
{
    viewers().remove(handle);
}

} // namespace kx::ui::web
