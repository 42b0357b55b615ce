// The Dock preview: the icon being edited shown as the program's icon while
// the preview is on, built from the Make view's rendering or the icon's
// elements by the page shown.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/layerRenderer.h"
#include "app/tools/template-icons/temporaryDockIcon.h"

#include "shared/bridge/gui/CGImage.h"
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/PagePanel.h"

namespace {

using kx::ui::appkit::NSImage;
using kx::ui::appkit::NSImageRep;

// The element types the icon's picture draws from, large to small.
constexpr const char* kDockTypes[] = {"ic10", "ic09", "ic14", "ic08", "ic13", "ic07", "it32", "ic12", "il32", "ic11", "is32"};

kx::ns::Ref<NSImage> iconPicture(const icnsObject* icon)
{
    auto image = NSImage::make(QSizeF(128, 128));
    if (!icon)
        return image;
    for (const char* type : kDockTypes) {
        const auto element = icon->elementViaIdentifier(QLatin1String(type));
        // An element that does not decode adds nothing.
        if (!element || !element->image)
            continue;
        QImage representation = element->qimage();
        if (representation.isNull())
            continue;
        const Foundation::NSSize points = element->pointSize();
        representation.setDevicePixelRatio(double(representation.width()) / std::max(1.0, points.width));
        image->addRepresentation(NSImageRep::make(representation));
    }
    return image;
}

} // namespace

bool iconEditor::_viewIntheDock_Action()
{
    if (maDockIcon)
        maDockIcon.reset();
    else
        updateDockIcon();
    return true;
}

void iconEditor::updateDockIcon()
{
    const int page = content().value();
    kx::ns::Ref<NSImage> image;
    if (page == 0) {
        const std::unique_ptr<Foundation::CGImage> rendering = makePreview().renderAsCGImage(256, 2);
        if (!rendering)
            return;
        const auto* native = kx::ns::objectCast<const CoreGraphics::Image>(rendering->ptrValue());
        const QImage pixels = native ? native->image() : QImage();
        if (pixels.isNull())
            return;
        image = NSImage::make(QSizeF(pixels.width(), pixels.height()));
        QImage representation = pixels;
        representation.setDevicePixelRatio(1);
        image->addRepresentation(NSImageRep::make(representation));
    } else if (page == 1 || page == 2) {
        image = iconPicture(micns.get());
    } else {
        return;
    }
    // The earlier holder ends first, so the Dock shows the new image.
    maDockIcon.reset();
    maDockIcon = std::make_shared<temporaryDockIcon>(image.get());
}
