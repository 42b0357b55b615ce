/*
 * Finds or builds native images and hands each back as a plain object pointer that the caller does
 * not own. Lookups send messages by name to the NSImage class or to the shared workspace. Helpers
 * that make a new image hold it in a Ref while they work and pass it through autoreleased at the
 * end. Functions that take a source image narrow it with imageOf, so nil or an object of another
 * class gives an empty result. Lookup by name depends on the constants and the resource folder
 * that installImageHelpers sets up, so NSImage_withName calls that first.
 */
#include "app/core/appkit/AppKitImages.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/FrameworkConstants.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"

#include <algorithm>

namespace AppKit {

using kx::ui::appkit::NSImage;

namespace {

const kx::ns::Class* imageClass()
{
    return kx::ns::Class::named(QStringLiteral("NSImage"));
}

// The cast gives null both for nil and for an object that is no NSImage, so callers need one test
// for the two cases.
NSImage* imageOf(kx::ns::Object* object)
{
    return dynamic_cast<NSImage*>(object);
}

kx::ns::Object* objectOf(const QVariant& value)
{
    return kx::ns::objectFromValue(value);
}

kx::ns::Object* imageNamed(const QString& name)
{
    return objectOf(kx::ns::sendMessage(imageClass(), "imageNamed:", {name}));
}

// Hands the one reference of a new image to the autorelease pool.
kx::ns::Object* autoreleased(kx::ns::Ref<NSImage> image)
{
    // leak takes the reference out of the Ref without releasing it, and the pool then gives it up
    // later. If the Ref kept it, its destructor and the pool would both release the same
    // reference.
    NSImage* raw = image.leak();
    if (raw)
        kx::ns::autorelease(raw);
    return raw;
}

// alloc and initWithContentsOfURL: of a file URL: the new image, owned, or nil.
kx::ns::Ref<NSImage> loadImage(const kx::ns::Ref<kx::ns::Url>& url)
{
    // A null URL ends here, so callers can pass on the result of a conversion without testing it.
    if (!url)
        return nullptr;
    const QVariant allocated = kx::ns::sendMessage(imageClass(), "alloc");
    const QVariant loaded = kx::ns::sendMessage(objectOf(allocated), "initWithContentsOfURL:",
                                                {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(url.get()))});
    // alloc and init leave one reference that belongs to this code. adopt takes it over as it is;
    // a further retain would leave the image with a reference nobody releases.
    return kx::ns::Ref<NSImage>::adopt(imageOf(objectOf(loaded)));
}

kx::ns::Object* loadAutoreleased(const QString& path)
{
    // An empty path names no file, so it gives nil before a URL is made of it.
    if (path.isEmpty())
        return nullptr;
    return autoreleased(loadImage(kx::ns::Url::fileURLWithPath(path, false)));
}

// A new image of `size` drawn by `draw` between lockFocus and unlockFocus.
template <typename Draw>
kx::ns::Ref<NSImage> drawnImage(const QSizeF& size, Draw draw)
{
    // The draw callable runs at once, between the two focus calls, so it may capture the caller's
    // locals by reference. What it draws lands in the new image only while the focus is locked.
    kx::ns::Ref<NSImage> image = NSImage::make(size);
    image->lockFocus();
    draw();
    image->unlockFocus();
    return image;
}

void drawImage(NSImage* image, const QRectF& into, const QRectF& from, int operation)
{
    kx::ns::sendMessage(image, "drawInRect:fromRect:operation:fraction:", {into, from, operation, 1.0});
}

// The names of the program's classic codes as the type string the workspace
// takes: four characters in single quotes.
QString fileTypeForHFSTypeCode(const QString& code)
{
    // The code is cut or padded with spaces to exactly four characters: "ab" becomes 'ab  ' and
    // "folder" becomes 'fold', quotes included.
    QString fourCharacters = code.left(4);
    while (fourCharacters.size() < 4)
        fourCharacters += QLatin1Char(' ');
    return QLatin1Char('\'') + fourCharacters + QLatin1Char('\'');
}

kx::ns::Object* iconForFile(const QString& path)
{
    return objectOf(kx::ns::sendMessage(NSWorkspace_sharedWorkspace(), "iconForFile:", {path}));
}

QString applicationPath(const QString& bundleIdentifier)
{
    // URLForApplicationWithBundleIdentifier is a C++ method of Workspace, not a message, so the
    // shared object has to be cast first. Both a failed cast and an unknown application come out
    // as an empty path, which is what the two callers test.
    const auto* workspace = dynamic_cast<const Workspace*>(NSWorkspace_sharedWorkspace());
    if (!workspace)
        return {};
    const kx::ns::Ref<kx::ns::Url> url = workspace->URLForApplicationWithBundleIdentifier(bundleIdentifier);
    return url ? url->path() : QString();
}

bool symbolImagesExist()
{
    // Asks the running system's class for the message itself, so no version number has to be
    // compared.
    return kx::ns::respondsToSelector(imageClass(), "imageWithSystemSymbolName:accessibilityDescription:");
}

} // namespace

void installImageHelpers()
{
    // The initialiser of a function's static runs once, even when several threads arrive together,
    // so later calls cost only a check and register nothing twice.
    static const bool installed = [] {
        for (const QString& constant : kx::ui::ImageCatalogue::imageNameConstants())
            Foundation::registerConstant(QStringLiteral("AppKit"), constant,
                                         kx::ui::ImageCatalogue::imageNameConstant(constant));
        // The folder is given as a function, so the bundle's path is read when the provider is
        // called and not at this point.
        kx::ui::appkit::setResourceFolderProvider([] { return Foundation::Bundle::mainBundle()->resourcePath(); });
        return true;
    }();
    (void)installed;
}

kx::ns::Object* NSImageForFileType(const QString& type)
{
    return objectOf(kx::ns::sendMessage(NSWorkspace_sharedWorkspace(), "iconForFileType:", {type}));
}

kx::ns::Object* NSImageForBundleIdentifier(const QString& bundleIdentifier)
{
    const QString path = applicationPath(bundleIdentifier);
    if (path.isEmpty()) {
        Tarnkit::log(QStringLiteral("AppKit.NSImageForBundleIdentifier no URL for the bundleIdentifier: \"")
                     + bundleIdentifier + QStringLiteral("\"."));
        return nullptr;
    }
    return iconForFile(path);
}

kx::ns::Object* NSImage_withBundleIdentifier(const QString& bundleIdentifier)
{
    const QString path = applicationPath(bundleIdentifier);
    if (path.isEmpty()) {
        Tarnkit::log(QStringLiteral("AppKit.NSImage_withBundleIdentifier no URL for the bundleIdentifier: \"")
                     + bundleIdentifier + QStringLiteral("\"."));
        // The code has no quotes, so NSImage_withClassicIcon adds them before it asks the
        // workspace.
        return NSImage_withClassicIcon(QStringLiteral("unfs"));
    }
    return iconForFile(path);
}

kx::ns::Object* NSImage_withClassicIcon(const QString& code)
{
    // A code already in quotes goes through unchanged. Quoting it again would count the first
    // quote as one of the four characters.
    const bool quoted = code.startsWith(QLatin1Char('\'')) && code.endsWith(QLatin1Char('\''));
    return NSImageForFileType(quoted ? code : fileTypeForHFSTypeCode(code));
}

kx::ns::Object* NSImage_withName(const QString& name)
{
    // Tries the sources in a fixed order and stops at the first image: the name as given, the name
    // without "ImageName", a file path, and last the value of an AppKit constant. A blank name
    // gives nil with no lookup.
    if (name.trimmed().isEmpty())
        return nullptr;
    installImageHelpers();
    if (kx::ns::Object* image = imageNamed(name))
        return image;
    QString constantValue = name;
    // Takes out the first "ImageName", nine characters in any letter case: in "NSImageNameCaution"
    // it starts at 2, which leaves "NSCaution". A name without it is simply asked for a second
    // time.
    const qsizetype at = constantValue.indexOf(QLatin1String("ImageName"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        constantValue.remove(at, 9);
    if (kx::ns::Object* image = imageNamed(constantValue))
        return image;
    // A leading slash means a full path. A slash further in means a path below the main bundle's
    // resources, so "icons/a.png" is looked for inside that folder. A name with no slash is not
    // tried as a file.
    if (name.startsWith(QLatin1Char('/'))) {
        if (kx::ns::Object* image = loadAutoreleased(name))
            return image;
    } else if (name.contains(QLatin1Char('/'))) {
        const QString path = Foundation::Bundle::mainBundle()->resourcePath() + QLatin1Char('/') + name;
        if (kx::ns::Object* image = loadAutoreleased(path))
            return image;
    }
    // Tests that the constant exists before its value is read, so an ordinary unknown name gives
    // nil without a log line. Past this point the name is a real constant, and one that holds no
    // string is logged.
    if (!Tarnkit::constantPointer(name, QStringLiteral("AppKit")))
        return nullptr;
    const Foundation::FrameworkBundle* appKit = Foundation::frameworkBundleNamed(QStringLiteral("AppKit"));
    kx::ns::Object* value = Foundation::objectConstantForName(appKit, name);
    // The constant's text is the image's real name, so it goes through imageNamed: once more. This
    // is the last attempt, and its nil is the final answer.
    if (const auto* text = kx::ns::objectCast<kx::ns::String>(value))
        return imageNamed(text->value());
    // A number constant holds no object at all; it is described by its value.
    const double* number = value ? nullptr : Foundation::numberConstantForName(appKit, name);
    const QString description = value ? value->description() : QString::number(number ? *number : 0);
    Tarnkit::log(QStringLiteral("AppKit.NSImage_withName object is not a string: ") + description);
    return nullptr;
}

kx::ns::Object* NSImage_withPath(const QString& path)
{
    // The path is used as given: no search by name and no resource folder put in front, unlike
    // NSImage_withName.
    return loadAutoreleased(path);
}

kx::ns::Object* NSImage_withFolderItem(const kx::FileItem& item)
{
    const kx::ns::Ref<kx::ns::Url> url = Tarnkit::NSURL(item);
    return autoreleased(loadImage(url));
}

kx::ns::Object* NSImage_withSymbolName(const QString& symbolName, const QString& description)
{
    // Expects the class to answer this message; the two fallback helpers below check that first.
    return objectOf(kx::ns::sendMessage(imageClass(), "imageWithSystemSymbolName:accessibilityDescription:",
                                        {symbolName, description}));
}

QImage NSImage_pixels(kx::ns::Object* object)
{
    const NSImage* image = imageOf(object);
    return image ? image->rendered(2.0) : QImage();
}

QImage NSImage_symbolPixels(const QString& symbolName, const QString& description)
{
    // A missing symbol needs no test here, because NSImage_pixels turns nil into a null image.
    return NSImage_pixels(NSImage_withSymbolName(symbolName, description));
}

kx::ns::Object* NSImage_withSymbolNameAndFallBack(const QString& symbolName, const QString& description,
                                                  const QString& fallbackName)
{
    // Asked once: the system cannot gain or lose symbol images while it runs.
    static const bool useSymbol = symbolImagesExist();
    // The fallback serves two cases: a system without symbol images, and a system that has them
    // but knows no symbol of this name.
    if (useSymbol)
        if (kx::ns::Object* image = NSImage_withSymbolName(symbolName, description))
            return image;
    return NSImage_withName(fallbackName);
}

kx::ns::Object* NSImageWithSymbolNameAndFallBack(const QString& symbolName, const QString& description,
                                                 const QString& fallbackName)
{
    static const bool useSymbol = symbolImagesExist();
    // Here the fallback serves only systems without symbol images. Where they exist, an unknown
    // symbol gives nil and the fallback name is not tried, unlike in
    // NSImage_withSymbolNameAndFallBack.
    if (useSymbol)
        return NSImage_withSymbolName(symbolName, description);
    return NSImage_withName(fallbackName);
}

kx::ns::Object* NSImage_clone(kx::ns::Object* object)
{
    const NSImage* source = imageOf(object);
    if (!source)
        return nullptr;
    // The copy takes over the size, every representation and the template flag, so no resolution
    // is lost to redrawing.
    kx::ns::Ref<NSImage> copy = NSImage::make(source->size());
    for (const auto& representation : source->representations())
        copy->addRepresentation(representation);
    copy->setTemplate(source->isTemplate());
    return autoreleased(std::move(copy));
}

kx::ns::Object* NSImageCloneWithSize(kx::ns::Object* object, double width, double height)
{
    auto* copy = imageOf(NSImage_clone(object));
    // Only the clone is resized, so the source keeps its size. Zero is not replaced by a default
    // here, as it is in NSImage_scaleAndPadToSize.
    if (copy)
        copy->setSize(QSizeF(width, height));
    return copy;
}

kx::ns::Object* NSImage_stamp(kx::ns::Object* baseObject, kx::ns::Object* stampObject)
{
    const NSImage* base = imageOf(baseObject);
    const NSImage* stamp = imageOf(stampObject);
    if (!base)
        return nullptr;
    // Drawn at the base's own resolution, the stamp stretched over all of it.
    const QSizeF size = base->size();
    const QImage best = base->bestImage(1.0);
    // Pixels per point of the base, never below 1: a base 16 points wide whose best image has 32
    // pixels gives 2. A base without width or pixels gives 1, which also avoids dividing by zero.
    const double scale = size.width() > 0 && !best.isNull() ? std::max(1.0, best.width() / size.width()) : 1.0;
    QImage baseImage = base->rendered(scale);
    QImage stampImage;
    // The stamp is rendered to the base's pixel width: for a base of 32 pixels and a stamp 8
    // points wide the scale is 4. A nil stamp or one without width leaves stampImage null.
    if (stamp && stamp->size().width() > 0)
        stampImage = stamp->rendered(baseImage.width() / stamp->size().width());
    // Both images are set to one pixel per unit, so the stamping works in plain pixels. The result
    // gets the real ratio back below, otherwise 32 pixels would count as 32 points instead of 16.
    baseImage.setDevicePixelRatio(1.0);
    stampImage.setDevicePixelRatio(1.0);
    if (stampImage.isNull()) {
        // No stamp: nothing is drawn over the base.
        stampImage = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        stampImage.fill(Qt::transparent);
    }
    // The namespace is needed: the local variable stampImage hides the function of that name.
    QImage stamped = AppKit::stampImage(baseImage, stampImage);
    stamped.setDevicePixelRatio(scale);
    kx::ns::Ref<NSImage> image = NSImage::make(size);
    image->addRepresentation(kx::ui::appkit::NSImageRep::make(stamped));
    return autoreleased(std::move(image));
}

QRectF scaleAndPadRect(const QSizeF& source, const QSizeF& target)
{
    // Guards the two divisions below and gives the empty rectangle that callers test for.
    if (source.width() == 0 || source.height() == 0 || target.width() == 0 || target.height() == 0)
        return {};
    // The smaller ratio lets both sides fit. A 32 by 16 source in a 16 by 16 target has ratios 0.5
    // and 1, so it is drawn 16 by 8 at (0, 4). A source smaller than the target is enlarged.
    const double scale = std::min(target.width() / source.width(), target.height() / source.height());
    const QSizeF drawn(source.width() * scale, source.height() * scale);
    return QRectF(QPointF((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2), drawn);
}

kx::ns::Object* NSImage_scaleAndPadToSize(kx::ns::Object* object, double width, double height)
{
    // Zero asks for the menu item icon size, separately for each side, so a caller can fix one and
    // leave the other to the default.
    if (width == 0)
        width = Tarnkit::menuitemIconSize;
    if (height == 0)
        height = Tarnkit::menuitemIconSize;
    NSImage* source = imageOf(object);
    if (!source || width == 0 || height == 0)
        return nullptr;
    const QSizeF sourceSize = source->size();
    const QRectF into = scaleAndPadRect(sourceSize, QSizeF(width, height));
    // Catches a source without area and also negative sizes, before an image is made.
    if (into.isEmpty())
        return nullptr;
    kx::ns::Ref<NSImage> image = drawnImage(QSizeF(width, height), [&] {
        drawImage(source, into, QRectF(QPointF(0, 0), sourceSize), 1);
    });
    kx::ns::Object* result = autoreleased(std::move(image));
    // The drawn image is a new one and does not inherit the template flag, so it is copied over.
    // The pointer is still valid here because the pool holds the reference.
    imageOf(result)->setTemplate(source->isTemplate());
    return result;
}

kx::ns::Object* NSImage_colorize(kx::ns::Object* object, kx::ns::Object* color)
{
    NSImage* source = imageOf(object);
    if (!source)
        return nullptr;
    const QRectF whole(QPointF(0, 0), source->size());
    kx::ns::Ref<NSImage> image = drawnImage(source->size(), [&] {
        // The order matters: the image goes in first, then the colour is set and filled over the
        // same rectangle. The fill uses whatever colour was set last, so "set" has to come right
        // before it.
        drawImage(source, whole, whole, 1);
        kx::ns::sendMessage(color, "set");
        kx::ui::appkit::NSRectFillUsingOperation(whole, 5);
    });
    return autoreleased(std::move(image));
}

} // namespace AppKit
