/*
 * Creates and measures native images mostly through run-time messages to the NSImage class, and
 * wraps each result in a shared NSImage. The factories differ in ownership: the symbol and name
 * lookups retain the image they get, while the path load passes on the reference that alloc and
 * init produced. They also differ on failure, since a null pointer and an empty wrapper are
 * separate answers that callers must tell apart.
 */
#include "app/core/appkit/NSImage.h"

#include "app/core/appkit/AppKitImages.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"

#include <QSizeF>

namespace {

const kx::ns::Class* imageClass()
{
    return kx::ns::Class::named(QStringLiteral("NSImage"));
}

} // namespace

NSImage::NSImage(kx::ns::Object* image, bool retain) : OSObject(image, retain), ptrValue(image) {}

Foundation::NSSize NSImage::imageSize() const
{
    if (!Handle())
        return {};
    const QSizeF size = kx::ns::sendMessage(Handle(), "size").toSizeF();
    return Foundation::NSSize{size.width(), size.height()};
}

int NSImage::width() const
{
    // The cast truncates, it does not round: a width of 16.75 gives 16.
    return int(imageSize().width);
}

int NSImage::height() const
{
    return int(imageSize().height);
}

std::shared_ptr<NSImage> NSImage::withSymbolName(const QString& symbolName, const QString& description)
{
    // The system cannot gain or lose symbol images while it runs.
    static const bool isAvailable =
        kx::ns::respondsToSelector(imageClass(), "imageWithSystemSymbolName:accessibilityDescription:");
    if (!isAvailable)
        return nullptr;
    // The named variable holds the answer until the wrapper below has retained the image.
    const QVariant image = kx::ns::sendMessage(imageClass(), "imageWithSystemSymbolName:accessibilityDescription:",
                                               {symbolName, description});
    return std::make_shared<NSImage>(kx::ns::objectFromValue(image), true);
}

std::shared_ptr<NSImage> NSImage::withName(const QString& name)
{
    return std::make_shared<NSImage>(AppKit::NSImage_withName(name), true);
}

std::shared_ptr<NSImage> NSImage::withPath(const QString& path)
{
    const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(path, false);
    // An empty path is refused before anything is allocated, so there is no image reference to
    // give back here.
    if (!url || path.isEmpty())
        return nullptr;
    const QVariant allocated = kx::ns::sendMessage(imageClass(), "alloc");
    const QVariant loaded = kx::ns::sendMessage(kx::ns::objectFromValue(allocated), "initWithContentsOfURL:",
                                                {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(url.get()))});
    kx::ns::Object* image = kx::ns::objectFromValue(loaded);
    if (!image)
        return nullptr;
    // The load's reference goes to the wrapper.
    return std::make_shared<NSImage>(image, false);
}
