/*
 * Gives native image views their messages by hanging a small holder object on the widget, which
 * keeps the image, tint and symbol configuration. Setting the image or the tint stores it in the
 * holder, builds a new picture from both and hands that to the view's ImageWell, if it has one.
 * Frame style and scaling are not held here but passed straight to the well. Getters read the
 * holder, and a view without one answers nil.
 */
#include "platform/ui/appkit/NativeImageView.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeView.h"

#include <QPainter>

#include <cmath>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// The key by which the holder is found again among the view's direct children. ImageHolder
// declares no Q_OBJECT, so findChild can tell it apart by this name only; no other child of the
// view may carry it.
constexpr const char* kHolderName = "kx.appkit.imageViewImage";

// The view's own reference to the image it shows; gone with the widget.
class ImageHolder : public QObject {
public:
    // Being a child of the view, the holder is deleted with it, which drops the references to
    // image and tint.
    explicit ImageHolder(QWidget* view) : QObject(view) { setObjectName(QLatin1String(kHolderName)); }
    kx::ns::Ref<NSImage> image;
    // The content tint: a template image is drawn in it.
    kx::ns::Ref<NSColor> tint;
    // The symbol configuration the view asks of a symbol image (kept, not drawn).
    QVariant symbolConfiguration;

    // Null for a null view and for one that has not needed a holder yet. Setters make a holder
    // only when there is something to keep, so setting nil on a fresh view allocates nothing.
    static ImageHolder* of(const QWidget* view)
    {
        return view ? view->findChild<ImageHolder*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly) : nullptr;
    }
};

// What the well shows: a template image in the tint colour when one is set.
PictureRef shownPicture(const ImageHolder& holder)
{
    PictureRef picture = pictureOfImage(holder.image.get());
    // The picture test has to come first: a null image gives a null picture, and that is what
    // protects the holder.image call at the end. Without a tint, or for an image that is no
    // template, the image keeps its own colours.
    if (!picture || !holder.tint || !holder.image->isTemplate())
        return picture;
    const QColor colour = holder.tint->resolved();
    QList<QImage> bitmaps;
    for (const auto& rep : holder.image->representations()) {
        // The conversion yields a separate bitmap with an alpha channel, so the painting below
        // does not touch the image's own representation.
        QImage tinted = rep->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&tinted);
        // SourceIn keeps the bitmap's alpha and replaces its colour: a black pixel at alpha 128
        // under an opaque red tint becomes red at alpha 128, and a clear pixel stays clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), colour);
        // Painting is finished before the list takes its copy of the bitmap.
        painter.end();
        bitmaps.append(tinted);
    }
    // Uses the untinted picture's size, so setting or clearing a tint does not change the
    // picture's dimensions.
    return Picture::fromQImages(picture->Width(), picture->Height(), bitmaps);
}

} // namespace

PictureRef pictureOfImage(const NSImage* image)
{
    if (!image || image->representations().isEmpty())
        return nullptr;
    // Rounds up to whole points, at least 1. The small subtraction absorbs floating point noise:
    // 16.0000000001 gives 16, not 17, while 16.2 still gives 17 and 0 gives 1.
    const int width = std::max(1, int(std::ceil(image->size().width() - 1e-9)));
    const int height = std::max(1, int(std::ceil(image->size().height() - 1e-9)));
    QList<QImage> bitmaps;
    for (const auto& rep : image->representations())
        bitmaps.append(rep->image());
    return Picture::fromQImages(width, height, bitmaps);
}

NSImage* imageOfView(const QWidget* view)
{
    const ImageHolder* holder = ImageHolder::of(view);
    return holder ? holder->image.get() : nullptr;
}

void installImageViewMessages()
{
    static const bool installed = [] {
        // Must come before the lookup by name below, which relies on NSControl being registered
        // already.
        native::registerClasses();
        const kx::ns::Class* control = kx::ns::Class::named(QStringLiteral("NSControl"));
        const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("NSImageView"), control);
        cls->addMethod("image", onView([](QWidget* view, Args) -> QVariant {
            NSImage* image = imageOfView(view);
            return image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant();
        }), "@@:");
        cls->addMethod("setImage:", onView([](QWidget* view, Args a) -> QVariant {
            // The new image is held before the old one goes, so showing the
            // same image again keeps it alive.
            kx::ns::Ref<NSImage> image(imageFromValue(a.value(0)));
            // Nil on a view with a holder empties only the image; the tint and symbol
            // configuration stay for the next one.
            ImageHolder* holder = ImageHolder::of(view);
            if (!holder && image)
                holder = new ImageHolder(view);
            if (holder)
                holder->image = image;
            // The well receives a finished picture, with the tint already painted in. Whatever
            // changes the image or the tint therefore has to build the picture again and set it,
            // as here and in "setContentTintColor:".
            if (ImageWell* well = ImageWell::ofWidget(view))
                well->setImage(holder ? shownPicture(*holder) : nullptr);
            view->update();
            return {};
        }), "v@:@");
        cls->addMethod("symbolConfiguration", onView([](QWidget* view, Args) -> QVariant {
            ImageHolder* holder = ImageHolder::of(view);
            return holder ? holder->symbolConfiguration : QVariant();
        }), "@@:");
        cls->addMethod("setSymbolConfiguration:", onView([](QWidget* view, Args a) -> QVariant {
            ImageHolder* holder = ImageHolder::of(view);
            // An invalid QVariant stands for nil here: it makes no holder, but clears the
            // configuration in an existing one.
            if (!holder && a.value(0).isValid())
                holder = new ImageHolder(view);
            if (holder)
                holder->symbolConfiguration = a.value(0);
            return {};
        }), "v@:@");
        cls->addMethod("contentTintColor", onView([](QWidget* view, Args) -> QVariant {
            ImageHolder* holder = ImageHolder::of(view);
            return holder && holder->tint ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(holder->tint.get())) : QVariant();
        }), "@@:");
        cls->addMethod("setContentTintColor:", onView([](QWidget* view, Args a) -> QVariant {
            kx::ns::Ref<NSColor> tint(colorFromValue(a.value(0)));
            ImageHolder* holder = ImageHolder::of(view);
            // A tint may arrive before any image. The holder then keeps it with no picture to
            // show, and the next "setImage:" applies it.
            if (!holder && tint)
                holder = new ImageHolder(view);
            if (!holder)
                return {};
            // A nil tint is stored as well, so the picture built next returns to the image's own
            // colours.
            holder->tint = tint;
            if (ImageWell* well = ImageWell::ofWidget(view))
                well->setImage(shownPicture(*holder));
            view->update();
            return {};
        }), "v@:@");
        cls->addMethod("imageFrameStyle", onView([](QWidget* view, Args) -> QVariant {
            ImageWell* well = ImageWell::ofWidget(view);
            // A view that has no ImageWell answers 0, and the setter below ignores it; the scaling
            // pair works the same way.
            return well ? QVariant(well->frameStyle()) : QVariant(0);
        }), "Q@:");
        cls->addMethod("setImageFrameStyle:", onView([](QWidget* view, Args a) -> QVariant {
            if (ImageWell* well = ImageWell::ofWidget(view))
                well->setFrameStyle(a.value(0).toInt());
            return {};
        }), "v@:Q");
        cls->addMethod("imageScaling", onView([](QWidget* view, Args) -> QVariant {
            ImageWell* well = ImageWell::ofWidget(view);
            return well ? QVariant(well->imageScaling()) : QVariant(0);
        }), "Q@:");
        cls->addMethod("setImageScaling:", onView([](QWidget* view, Args a) -> QVariant {
            if (ImageWell* well = ImageWell::ofWidget(view))
                well->setImageScaling(a.value(0).toInt());
            return {};
        }), "v@:Q");
        cls->addMethod("unregisterDraggedTypes", onView([](QWidget* view, Args) -> QVariant {
            view->setAcceptDrops(false);
            return {};
        }), "v@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
