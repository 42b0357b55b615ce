/*
 * Images are held as a size in points plus one or more bitmap representations at different pixel
 * densities, and are offered to the program both as C++ calls and as runtime messages. Factories
 * read a picture, an image file or the catalogue and fill the representations; draw then picks one
 * for the painter's scale, and rendered and lockFocus both paint through it. Named lookup shares
 * two pieces of process-wide state, the folder provider and the cache of images already found.
 * lockFocus and unlockFocus work as a pair around drawing into an image. The messages answer only
 * after installImageMessages has run.
 */
#include "platform/ui/appkit/NSImage.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImageSymbolConfiguration.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

std::function<QString()>& resourceFolderProvider()
{
    // Held in a function and returned by reference, so setResourceFolderProvider can assign to it
    // at whatever point it is called. It is empty until then.
    static std::function<QString()> provider;
    return provider;
}

NSImage* imageReceiver()
{
    // Null when the message's receiver is absent or is some other kind of object.
    return dynamic_cast<NSImage*>(kx::ns::currentReceiverObject());
}

template <typename Body>
kx::ns::Implementation onImage(Body body)
{
    // The body runs only with a real image; any other receiver gets an invalid value back and the
    // body is not called.
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        NSImage* image = imageReceiver();
        return image ? body(*image, arguments) : QVariant();
    };
}

QVariant objectValue(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

QVariant autoreleased(kx::ns::Ref<NSImage> image)
{
    // A failed load or lookup arrives here as a null reference and becomes an invalid value, so
    // callers can pass results straight through.
    if (!image)
        return {};
    // The raw pointer is taken first because leak empties the reference. The reference itself goes
    // to the autorelease pool, which keeps the image alive after this function returns.
    NSImage* raw = image.get();
    kx::ns::autorelease(image.leak());
    return objectValue(raw);
}

QString resourceFile(const QString& name)
{
    // Calling an empty std::function throws, so a missing provider has to be caught before the
    // call.
    if (!resourceFolderProvider())
        return {};
    const QString folder = resourceFolderProvider()();
    // Names are looked up directly in the folder; one with a slash finds nothing.
    if (folder.isEmpty() || name.contains(u'/'))
        return {};
    const QDir dir(folder);
    // The name as given wins, so "arrow.png" is found without trying extensions.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // The order decides between files of the same stem: with both arrow.png and arrow.icns
    // present, "arrow" gives the png.
    for (const char* extension : {".png", ".icns", ".tiff", ".tif", ".jpg", ".pdf"}) {
        const QString candidate = dir.filePath(name + QLatin1String(extension));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString pathOfValue(const QVariant& value)
{
    // Lets one implementation serve both the URL and the file path messages: a URL object gives
    // its path, any other value is read as a string.
    if (auto* url = dynamic_cast<kx::ns::Url*>(kx::ns::objectFromValue(value)))
        return url->path();
    return value.toString();
}

} // namespace

// ---- representations ----

NSImageRep::NSImageRep(QImage image) : NativeObject(objectClass()), m_image(std::move(image)) {}

const kx::ns::Class* NSImageRep::objectClass()
{
    // Registers two classes, NSImageRep under NSObject and NSBitmapImageRep under that, and
    // returns the second, so every representation made here is of the bitmap class.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* rep = kx::ns::Class::registerClass(QStringLiteral("NSImageRep"), kx::ns::Class::NSObject());
        return kx::ns::Class::registerClass(QStringLiteral("NSBitmapImageRep"), rep);
    }();
    return cls;
}

kx::ns::Ref<NSImageRep> NSImageRep::make(QImage image)
{
    // Representations are kept as premultiplied ARGB, the same format rendered paints into. A
    // picture already in that format is passed on without conversion.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return kx::ns::Ref<NSImageRep>::adopt(new NSImageRep(std::move(image)));
}

// ---- images ----

NSImage::NSImage(QSizeF size) : NativeObject(objectClass()), m_size(size) {}

const kx::ns::Class* NSImage::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSImage"), kx::ns::Class::NSObject());
    return cls;
}

kx::ns::Ref<NSImage> NSImage::make(QSizeF size)
{
    return kx::ns::Ref<NSImage>::adopt(new NSImage(size));
}

kx::ns::Ref<NSImage> NSImage::fromQImage(const QImage& picture)
{
    if (picture.isNull())
        return nullptr;
    // The size in points is the pixel size over the picture's ratio: 32 pixels at a ratio of 2
    // make an image 16 points wide. A ratio that is not positive counts as 1.
    const double scale = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    auto image = make(QSizeF(picture.width() / scale, picture.height() / scale));
    image->addRepresentation(NSImageRep::make(picture));
    return image;
}

kx::ns::Ref<NSImage> NSImage::fromFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    if (isIcnsFile(path)) {
        // Icon files go through the program's one icns reader.
        const IconFilePicture picture = readIcnsFile(path);
        // A file recognised as icns but not readable gives null here and is not tried with the
        // general reader.
        if (picture.isNull())
            return nullptr;
        auto image = make(picture.size);
        for (const QImage& representation : picture.representations)
            image->addRepresentation(NSImageRep::make(representation));
        return image;
    }
    QImageReader reader(path);
    // An icon file holds several sizes: the largest is kept at its own size,
    // each smaller one as a representation of its own.
    QList<QImage> frames;
    // Reading stops at the first frame that fails, but the frames read before it are kept. Only a
    // file with no readable frame gives null.
    do {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        frames.append(frame);
    } while (reader.jumpToNextImage());
    if (frames.isEmpty())
        return nullptr;
    // Ascending width puts the narrowest frame first, and that frame sets the image's size in
    // points.
    std::sort(frames.begin(), frames.end(), [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
    auto image = fromQImage(frames.first());
    for (int i = 1; i < frames.size(); ++i) {
        QImage frame = frames[i];
        // Wider frames are given the ratio that fits them to that size: beside a 16 pixel frame at
        // ratio 1, a 32 pixel one gets 32 / 16 = 2. The lower bound of 1 keeps the divisor from
        // being zero.
        frame.setDevicePixelRatio(double(frame.width()) / std::max(1.0, image->size().width()));
        image->addRepresentation(NSImageRep::make(frame));
    }
    return image;
}

kx::ns::Ref<NSImage> NSImage::fromCatalogue(const CatalogueImage& picture)
{
    if (!picture)
        return nullptr;
    auto image = NSImage::make(picture.size());
    // The picture is drawn at one and at two pixels per point, so bestImage has a sharp choice for
    // both scales.
    image->addRepresentation(NSImageRep::make(picture.image({}, 1.0)));
    image->addRepresentation(NSImageRep::make(picture.image({}, 2.0)));
    image->setTemplate(picture.isTemplate());
    return image;
}

namespace {

// A catalogue symbol as an image that remembers which symbol it is.
kx::ns::Ref<NSImage> symbolImage(const QString& name, SymbolWeight weight, double pointSize)
{
    // The recorded name is what imageWithSymbolConfiguration: later uses to draw the symbol again;
    // an image without one is returned by it unchanged. An unknown symbol gives null.
    kx::ns::Ref<NSImage> image = NSImage::fromCatalogue(ImageCatalogue::symbol(name, weight, pointSize));
    if (image)
        image->setSymbolName(name);
    return image;
}

} // namespace

NSImage* NSImage::named(const QString& name)
{
    static QHash<QString, NSImage*> cache; // kept for the run, one object per name
    if (name.isEmpty())
        return nullptr;
    // Repeated calls return the same object, so a size or template flag changed by one caller is
    // seen by all others using that name. Failed lookups are not stored and are tried again next
    // time.
    if (NSImage* known = cache.value(name))
        return known;
    kx::ns::Ref<NSImage> found;
    // A file in the resource folder takes precedence over a catalogue image of the same name.
    const QString file = resourceFile(name);
    if (!file.isEmpty())
        found = fromFile(file);
    if (found) {
        // "<name>@2x.<extension>" beside it is the same picture at twice the
        // pixels; a name ending in "Template", before an image extension
        // when it has one, is a template image.
        const QFileInfo info(file);
        QImage doubled(info.dir().filePath(info.completeBaseName() + QStringLiteral("@2x.") + info.suffix()));
        if (!doubled.isNull()) {
            doubled.setDevicePixelRatio(2.0);
            found->addRepresentation(NSImageRep::make(doubled));
        }
        // The extension is taken off a copy, so "ArrowTemplate.png" is tested as "ArrowTemplate"
        // and sets the flag. Extensions match in any case, the word "Template" only as written.
        QString stem = name;
        for (const char* extension : {".png", ".icns", ".tiff", ".tif", ".jpg", ".pdf"})
            if (stem.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
                stem.chop(qsizetype(qstrlen(extension)));
        if (stem.endsWith(QLatin1String("Template")))
            found->setTemplate(true);
    }
    if (!found)
        found = NSImage::fromCatalogue(ImageCatalogue::named(name));
    if (!found)
        return nullptr;
    found->m_name = name;
    // The cache stores plain pointers, so the reference is leaked on purpose: it is what keeps the
    // image alive for later lookups.
    NSImage* kept = found.leak();
    cache.insert(name, kept);
    return kept;
}

void NSImage::addRepresentation(const kx::ns::Ref<NSImageRep>& representation)
{
    // Null is accepted and ignored, which the message handlers rely on: they pass the result of a
    // cast that is null for an argument of the wrong type.
    if (representation && !m_representations.contains(representation))
        m_representations.append(representation);
}

void NSImage::removeRepresentation(const NSImageRep* representation)
{
    // Matches by identity; another representation with equal pixels stays.
    m_representations.removeIf([representation](const kx::ns::Ref<NSImageRep>& rep) { return rep.get() == representation; });
}

QImage NSImage::bestImage(double scale) const
{
    if (m_representations.isEmpty())
        return {};
    // Keeps the division below defined for an image of zero width.
    const double width = std::max(m_size.width(), 1e-9);
    // Two candidates are tracked in one pass: the least dense representation that still meets the
    // scale, and the densest of all as a fallback. For a 16 point image with 16 and 32 pixel
    // pictures, a scale of 1.5 picks the 32 pixel one, and a scale of 3, which neither meets,
    // picks it too.
    const NSImageRep* best = nullptr;
    double bestScale = 0;
    const NSImageRep* largest = nullptr;
    double largestScale = 0;
    for (const auto& rep : m_representations) {
        const double repScale = rep->image().width() / width;
        // Density comes from pixel width over the image's width in points, not from the picture's
        // own ratio. The small tolerance lets a representation exactly at the scale pass despite
        // rounding.
        if (repScale + 1e-9 >= scale && (!best || repScale < bestScale)) {
            best = rep.get();
            bestScale = repScale;
        }
        if (!largest || repScale > largestScale) {
            largest = rep.get();
            largestScale = repScale;
        }
    }
    return (best ? best : largest)->image();
}

QImage NSImage::rendered(double scale) const
{
    // Part pixels round up, so 16.5 points at scale 1 take 17 pixels. Taking 1e-9 off first stops
    // a product that is a hair above 32 from becoming 33. The next line makes the result at least
    // one pixel each way, even for an empty image.
    const QSize pixels(int(std::ceil(m_size.width() * scale - 1e-9)), int(std::ceil(m_size.height() * scale - 1e-9)));
    QImage out(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is touched again. The ratio is set
        // only afterwards: set earlier, the painter would apply it on top of the scale given here.
        QPainter painter(&out);
        painter.scale(scale, scale);
        draw(painter, QRectF(QPointF(0, 0), m_size), QRectF(), 2, 1.0);
    }
    out.setDevicePixelRatio(scale);
    return out;
}

void NSImage::draw(QPainter& painter, const QRectF& destination, const QRectF& source, int operation, double fraction) const
{
    // Only the horizontal scale is looked at. Where it is zero, as under a quarter turn, 1 is used
    // so that a representation can still be chosen.
    const double scale = std::abs(painter.transform().m11()) > 0 ? std::abs(painter.transform().m11()) : 1.0;
    const QImage picture = bestImage(scale);
    if (picture.isNull() || m_size.isEmpty())
        return;
    // An empty source means the whole image.
    QRectF from = source.isEmpty() ? QRectF(QPointF(0, 0), m_size) : source.normalized();
    // The source is y up within the image; the picture's rows run down.
    const double pixelsX = picture.width() / m_size.width();
    const double pixelsY = picture.height() / m_size.height();
    // Example: in a 10 by 10 point image with a 20 pixel picture, the source (0, 0, 10, 5) is the
    // bottom half. Its top row is (10 - 0 - 5) * 2 = 10, so rows 10 to 19 are drawn.
    const QRectF pixels(from.x() * pixelsX, (m_size.height() - from.y() - from.height()) * pixelsY,
                        from.width() * pixelsX, from.height() * pixelsY);
    painter.save();
    painter.setCompositionMode(NSGraphicsContext::compositionMode(operation));
    // The fraction multiplies the opacity the painter already has, so drawing inside a faded
    // painter stays faded.
    painter.setOpacity(painter.opacity() * std::clamp(fraction, 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is counted in pixels, so the picture must carry a ratio of 1. The
    // change is made on a copy, leaving the representation's own ratio alone.
    QImage plain = picture;
    plain.setDevicePixelRatio(1.0);
    painter.drawImage(destination, plain, pixels);
    painter.restore();
}

void NSImage::lockFocus()
{
    // Focus does not nest: a second call does nothing, and the first unlockFocus ends it.
    if (m_focus)
        return;
    // Starts from the present content at one pixel per point, so new drawing lands on top of the
    // existing picture.
    m_focus = new QImage(rendered(1.0));
    m_focus->setDevicePixelRatio(1.0);
    auto context = NSGraphicsContext::withImage(m_focus, false);
    // The state is pushed before the new context becomes current, so that the restore in
    // unlockFocus returns to the caller's context.
    NSGraphicsContext::saveGraphicsState();
    NSGraphicsContext::setCurrent(context.get());
}

void NSImage::unlockFocus()
{
    if (!m_focus)
        return;
    // Ends whichever context is current, so any state saved while drawing must be restored before
    // this call. It has to come before the restore, after which current() is the caller's context,
    // and before the pixels are read, since the painter must be done with them.
    NSGraphicsContext* context = NSGraphicsContext::current();
    if (context)
        context->finish();
    NSGraphicsContext::restoreGraphicsState();
    // The drawn picture replaces all earlier representations: an image that had 16 and 32 pixel
    // versions is left with one at one pixel per point. The size in points does not change.
    m_representations.clear();
    m_representations.append(NSImageRep::make(*m_focus));
    delete m_focus;
    m_focus = nullptr;
}

QString NSImage::description() const
{
    return QStringLiteral("<NSImage Size={%1, %2} RepProvider=%3 reps>")
        .arg(m_size.width()).arg(m_size.height()).arg(m_representations.size());
}

NSImage* imageFromValue(const QVariant& value)
{
    return dynamic_cast<NSImage*>(kx::ns::objectFromValue(value));
}

QImage imageOfValue(const QVariant& value)
{
    // A value that is not an image gives a null picture, not an error.
    NSImage* image = imageFromValue(value);
    return image ? image->rendered(1.0) : QImage();
}

QVariant imageValue(const QImage& image)
{
    // A null picture gives an invalid value, by way of fromQImage returning null.
    return autoreleased(NSImage::fromQImage(image));
}

void setResourceFolderProvider(std::function<QString()> provider)
{
    // Affects later lookups only; names already in the cache of NSImage::named keep their images.
    resourceFolderProvider() = std::move(provider);
}

namespace {

void addBundleImageMessage()
{
    // A bundle's image resource by name (NSBundle's imageForResource:):
    // the file of that name, or with an image extension, in the bundle's
    // resources; a name ending in "Template" makes a template image.
    const kx::ns::Class* bundles = kx::ns::Class::registerClass(QStringLiteral("NSBundle"), kx::ns::Class::NSObject());
    bundles->addMethod("imageForResource:", [](Handle, const QByteArray&, Args a) -> QVariant {
        const QString name = a.value(0).toString();
        // The folder is asked of the receiving bundle by message, so this does not use the
        // resource folder provider. Each call loads a new image, without the cache.
        const kx::ns::Object* bundle = kx::ns::currentReceiverObject();
        const QString folder = bundle ? kx::ns::sendMessage(bundle, "resourcePath").toString() : QString();
        if (name.isEmpty() || name.contains(u'/') || folder.isEmpty())
            return {};
        const QDir dir(folder);
        QString file = dir.filePath(name);
        // The empty extension tries the name as given first. Here icns comes before png, unlike in
        // the lookup for named images.
        for (const char* extension : {"", ".icns", ".png", ".tiff", ".tif", ".pdf", ".jpg"}) {
            file = dir.filePath(name + QLatin1String(extension));
            if (QFileInfo(file).isFile())
                break;
            // Clearing after each miss leaves the path empty when the loop runs out, which is how
            // the code below knows nothing was found.
            file.clear();
        }
        kx::ns::Ref<NSImage> image = file.isEmpty() ? nullptr : NSImage::fromFile(file);
        if (!image)
            return {};
        if (name.endsWith(QLatin1String("Template")))
            image->setTemplate(true);
        return autoreleased(image);
    }, "@@:@");
}

// The class's own messages: a new image, a named one, a symbol.
void addImageClassMessages(const kx::ns::Class* meta)
{
    // The new image's reference is handed to the caller rather than autoreleased. An init message
    // then fills in this same object.
    meta->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
        return objectValue(NSImage::make().leak());
    }, "@@:");
    // Not autoreleased, since the cache holds the reference and the object is shared.
    meta->addMethod("imageNamed:", [](Handle, const QByteArray&, Args a) -> QVariant {
        return objectValue(NSImage::named(a.value(0).toString()));
    }, "@@:@");
    // Only the symbol name is used; the accessibility description is not read.
    meta->addMethod("imageWithSystemSymbolName:accessibilityDescription:", [](Handle, const QByteArray&, Args a) -> QVariant {
        return autoreleased(symbolImage(a.value(0).toString(), SymbolWeight::Regular, 0));
    }, "@@:@@");
    installSymbolConfigurationMessages();
}

// An image made empty or from a file; its size, template flag and name.
void addImageMessages(const kx::ns::Class* cls)
{
    cls->addMethod("initWithSize:", onImage([](NSImage& image, Args a) {
        image.setSize(a.value(0).toSizeF());
        return objectValue(&image);
    }), "@@:{CGSize=dd}");
    // The file is loaded into a temporary image, whose size and representations are then given to
    // the receiver, because the object made by alloc is the one that must be returned. On failure
    // the receiver must not be used after its release.
    const kx::ns::Implementation initWithFile = [](Handle, const QByteArray&, Args a) -> QVariant {
        NSImage* image = imageReceiver();
        if (!image)
            return {};
        kx::ns::Ref<NSImage> loaded = NSImage::fromFile(pathOfValue(a.value(0)));
        if (!loaded) {
            // A failed init gives nil and lets the object go.
            image->release();
            return {};
        }
        image->setSize(loaded->size());
        for (const auto& rep : loaded->representations())
            image->addRepresentation(rep);
        return objectValue(image);
    };
    cls->addMethod("initWithContentsOfURL:", initWithFile, "@@:@");
    cls->addMethod("initWithContentsOfFile:", initWithFile, "@@:@");
    cls->addMethod("size", onImage([](NSImage& image, Args) { return QVariant(image.size()); }), "{CGSize=dd}@:");
    cls->addMethod("setSize:", onImage([](NSImage& image, Args a) {
        image.setSize(a.value(0).toSizeF());
        return QVariant();
    }), "v@:{CGSize=dd}");
    cls->addMethod("isTemplate", onImage([](NSImage& image, Args) { return QVariant(image.isTemplate()); }), "c@:");
    cls->addMethod("setTemplate:", onImage([](NSImage& image, Args a) {
        image.setTemplate(a.value(0).toBool());
        return QVariant();
    }), "v@:c");
    cls->addMethod("name", onImage([](NSImage& image, Args) { return QVariant(image.name()); }), "@@:");
    // Builds a new array on each call from the image's own representation objects, in the order
    // they were added.
    cls->addMethod("representations", onImage([](NSImage& image, Args) {
        QList<kx::ns::Ref<kx::ns::Object>> items;
        for (const auto& rep : image.representations())
            items.append(rep);
        return kx::ns::objectValue(kx::ns::Array::make(items));
    }), "@@:");
}

// A representation's size is in points, its pixels at its scale; the
// representations an image is given.
void addRepresentationMessages(const kx::ns::Class* cls)
{
    const kx::ns::Class* reps = NSImageRep::objectClass();
    // Plays the part onImage has for images: a receiver that is not a representation gets an
    // invalid value. The bodies take no arguments.
    const auto onRep = [](auto body) -> kx::ns::Implementation {
        return [body](Handle, const QByteArray&, Args) -> QVariant {
            auto* rep = dynamic_cast<NSImageRep*>(kx::ns::currentReceiverObject());
            return rep ? body(*rep) : QVariant();
        };
    };
    // Pixels over scale: 32 by 32 pixels at a scale of 2 answer 16 by 16 points.
    reps->addMethod("size", onRep([](NSImageRep& rep) {
        return QVariant(QSizeF(rep.image().size()) / rep.scale());
    }), "{CGSize=dd}@:");
    reps->addMethod("pixelsWide", onRep([](NSImageRep& rep) { return QVariant(qint64(rep.image().width())); }), "q@:");
    reps->addMethod("pixelsHigh", onRep([](NSImageRep& rep) { return QVariant(qint64(rep.image().height())); }), "q@:");
    cls->addMethod("addRepresentation:", onImage([](NSImage& image, Args a) {
        image.addRepresentation(dynamic_cast<NSImageRep*>(kx::ns::objectFromValue(a.value(0))));
        return QVariant();
    }), "v@:@");
    // A value that is not an array is ignored, and so is each element that is not a
    // representation; the rest are still added.
    cls->addMethod("addRepresentations:", onImage([](NSImage& image, Args a) {
        if (auto* array = dynamic_cast<kx::ns::Array*>(kx::ns::objectFromValue(a.value(0))))
            for (std::uint64_t i = 0; i < array->count(); ++i)
                image.addRepresentation(dynamic_cast<NSImageRep*>(array->objectAtIndex(i).get()));
        return QVariant();
    }), "v@:@");
}

// A symbol at a configuration, drawing into the image and drawing it.
void addImageDrawingMessages(const kx::ns::Class* cls)
{
    // The symbol drawn anew at the configuration's size and weight (the
    // catalogue's nearest weight); anything else is left as it is.
    cls->addMethod("imageWithSymbolConfiguration:", onImage([](NSImage& image, Args a) -> QVariant {
        const NSImageSymbolConfiguration* configuration = symbolConfigurationFromValue(a.value(0));
        if (!configuration || image.symbolName().isEmpty())
            return objectValue(&image);
        // The numeric weight is turned into a name and looked up in the catalogue; a name it does
        // not know falls back to regular.
        const SymbolWeight weight = ImageCatalogue::weightNamed(QStringLiteral("NSFontWeight") + NSFont::weightName(configuration->weight()))
                                        .value_or(SymbolWeight::Regular);
        // Makes a separate image and leaves the receiver untouched. If the catalogue has no such
        // symbol, the receiver itself is returned.
        kx::ns::Ref<NSImage> configured = symbolImage(image.symbolName(), weight, configuration->pointSize());
        if (!configured)
            return objectValue(&image);
        return autoreleased(std::move(configured));
    }), "@@:@");
    cls->addMethod("lockFocus", onImage([](NSImage& image, Args) {
        image.lockFocus();
        return QVariant();
    }), "v@:");
    cls->addMethod("unlockFocus", onImage([](NSImage& image, Args) {
        image.unlockFocus();
        return QVariant();
    }), "v@:");
    cls->addMethod("drawInRect:fromRect:operation:fraction:", onImage([](NSImage& image, Args a) {
        NSGraphicsContext* context = NSGraphicsContext::current();
        // Without a current context whose painter is active, the message draws nothing.
        if (!context || !context->painter() || !context->painter()->isActive())
            return QVariant();
        // Only the destination is converted to painter coordinates. The source stays y up in the
        // image's points because draw flips it itself. A missing fraction means fully opaque.
        image.draw(*context->painter(), context->toPainter(a.value(0).toRectF()), a.value(1).toRectF(),
                   a.value(2).toInt(), a.value(3).isValid() ? a.value(3).toDouble() : 1.0);
        return QVariant();
    }), "v@:{CGRect={CGPoint=dd}{CGSize=dd}}{CGRect={CGPoint=dd}{CGSize=dd}}Qd");
}
} // namespace

void installImageMessages()
{
    // The static initialiser runs once, so further calls do not add the methods again.
    static const bool installed = [] {
        addBundleImageMessage();
        const kx::ns::Class* cls = NSImage::objectClass();
        // Messages sent to the class, such as alloc and imageNamed:, go on the metaclass; those
        // sent to an image go on the class.
        const kx::ns::Class* meta = cls->metaclass();
        NSImageRep::objectClass();
        addImageClassMessages(meta);
        addImageMessages(cls);
        addRepresentationMessages(cls);
        addImageDrawingMessages(cls);
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
