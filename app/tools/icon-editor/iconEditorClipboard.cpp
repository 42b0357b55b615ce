// Copying the whole icon to the clipboard and pasting one from it, as icon
// file bytes under the icon file type, by the page shown.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/core/services/FileTypes1.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/kit/FileType.h"
#include "shared/kit/Log.h"

#include "platform/core/MemoryBlock.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/interaction/Clipboard.h"

#include "platform/system/OwnWrite.h"

#include <QRandomGenerator>

#include <sys/stat.h>

namespace {

QString icnsType()
{
    // The registry is built at start-up; before that the type's own identifier stands in.
    const FileTypes1::FileType* type = FileTypes1::icns();
    return type ? type->UTI : QStringLiteral("com.apple.icns");
}

// The icon file's representations as one image, read as the image of a file would be.
kx::ns::Ref<kx::ui::appkit::NSImage> imageFromIconData(const QByteArray& bytes)
{
    // A private file of a fresh name beneath the held temporary folder,
    // read back and removed at once.
    const auto folder = kx::system::openTemporaryFolder();
    if (!folder) {
        Tarnkit::log(QStringLiteral("iconEditor.editPasteIcon ") + folder.error());
        return nullptr;
    }
    const QString name = QStringLiteral("pasted-%1.icns").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    auto written = kx::system::writeOwnFile(folder->descriptor(), name, bytes, 0600, true);
    if (!written) {
        Tarnkit::log(QStringLiteral("iconEditor.editPasteIcon ") + written.error());
        return nullptr;
    }
    struct stat status {};
    const bool known = ::fstat(written->descriptor.get(), &status) == 0;
    const kx::system::OwnItem made{status.st_dev, status.st_ino};
    auto image = kx::ui::appkit::NSImage::fromFile(folder->path() + u'/' + written->name);
    (void)kx::system::removeOwnName(folder->descriptor(), written->name, known ? &made : nullptr);
    return image;
}

} // namespace

bool iconEditor::_editcopyAsIcon_Action()
{
    const int page = content().value();
    std::shared_ptr<icnsObject> copied;
    if (page == 0)
        copied = makeICNS();
    else if ((page == 1 || page == 2) && micns)
        copied = micns->clone();
    if (!copied)
        return true;
    const kx::MemoryBlock data = copied->createICNSData();
    kx::ui::Clipboard clipboard;
    clipboard.setRawData(icnsType(), data.isNull() ? QByteArray() : data.toByteArray());
    clipboard.close();
    return true;
}

bool iconEditor::_editPasteIcon_Action()
{
    kx::ui::Clipboard clipboard;
    if (!clipboard.rawDataAvailable(icnsType()))
        return true;
    const QByteArray bytes = clipboard.rawData(icnsType());
    const int page = content().value();
    if (page == 0) {
        const kx::ns::Ref<kx::ui::appkit::NSImage> image = imageFromIconData(bytes);
        // Data that is no image leaves the template's main image as it was.
        if (!image)
            return true;
        Tarnkit::log(QStringLiteral("iconEditor.editPasteIcon ") + QString::number(image->size().width()) + QStringLiteral(" x ")
                     + QString::number(image->size().height()));
        layerRenderer& renderer = makePreview();
        if (const std::shared_ptr<LRLayer> old = renderer.findViaIdentifier(QStringLiteral("mainImage")))
            renderer.remove(old);
        auto layer = std::make_shared<LRLNSImage>();
        layer->identifier = QStringLiteral("mainImage");
        layer->image = image;
        layer->displayName = QStringLiteral("Pasted image");
        renderer.item.push_back(layer);
        renderer.updateLayout();
        renderer.Invalidate(false);
    } else if (page == 1 || page == 2) {
        QString error;
        std::shared_ptr<icnsObject> pasted = icnsObject::createFromData(kx::MemoryBlock::fromBytes(bytes), error);
        // Damaged data is refused whole: the reader keeps what it could read, but a paste replaces the icon.
        if (!pasted || !error.isEmpty())
            return true;
        setIcns(pasted);
        setContentsChanged(true);
    }
    return true;
}
