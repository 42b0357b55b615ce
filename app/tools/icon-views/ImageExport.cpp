/*
 * Sets up the save panel for exporting an image and, once it is confirmed, turns the choices into
 * a picture file. The choices travel as one JSON record: the options view supplies the format,
 * quality and depth, the completion adds the extension visibility and the tags, and the helpers
 * for pixels and properties read the same record. The completion takes what it needs from the
 * panel before closing it. It then creates the destination, adds the image and finalizes, and only
 * after that sets the extension flag and tags on the finished file. No state is kept between
 * exports.
 */
#include "app/tools/icon-views/ImageExport.h"

#include "app/core/appkit/NSSavePanel2019.h"
#include "app/tools/icon-views/QeltImageExportPanel.h"

#include "shared/bridge/gui/CGImageDestination.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FinderTags.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/HeldFolder.h"

#include <QFileInfo>
#include <QStringList>

namespace ImageExport {

namespace {

// These two keys are added by the completion itself and read back from the same record after the
// write; the options view does not supply them.
const QString kExtensionVisible = QStringLiteral("extensionVisible");
const QString kTags = QStringLiteral("tags");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString formatOf(const kx::JSONItem& record)
{
    // A record without a format gives an empty string, not a default type.
    return record.lookup(imageExportOptions::kFormat, kx::Variant(QString())).toString();
}

bool conforms(const QString& format, const char* type)
{
    return Tarnkit::UTTypeConformsTo(format, {QLatin1String(type)});
}

} // namespace

kx::ns::Ref<kx::ns::Dictionary> imageProperties(const kx::JSONItem& record)
{
    const QString format = formatOf(record);
    kx::ns::Ref<kx::ns::Dictionary> properties = kx::ns::Dictionary::makeMutable();
    // The quality is set whatever the format is; a record without one gets the default.
    properties->setObject(kx::ns::Number::withDouble(record.lookup(imageExportOptions::kLossyCompression, kx::Variant(imageExportOptions::kLossyDefault)).toDouble()),
                          QStringLiteral("kCGImageDestinationLossyCompressionQuality"));
    kx::ns::Ref<kx::ns::Dictionary> tiff = kx::ns::Dictionary::makeMutable();
    // The format is tested again because the record carries the LZW choice even when its check box
    // is hidden. 5 is the TIFF compression code for LZW; without it the key is left out.
    if (conforms(format, "public.tiff") && record.lookup(imageExportOptions::kLZW, kx::Variant(false)).toBool())
        tiff->setObject(kx::ns::Number::withUnsignedInt(5), QStringLiteral("Compression"));
    tiff->setObject(kx::ns::String::make(Tarnkit::infoLocalizedAppName() + QLatin1Char(' ') + Tarnkit::infoVersionString()),
                    QStringLiteral("Software"));
    tiff->setObject(kx::ns::String::make(Tarnkit::infoOSVersion()), QStringLiteral("HostComputer"));
    properties->setObject(tiff, QStringLiteral("{TIFF}"));
    // As with LZW, a ticked box counts only if the format chosen in the end is a JPEG.
    if (conforms(format, "public.jpeg") && record.lookup(imageExportOptions::kProgressJPEG, kx::Variant(false)).toBool()) {
        kx::ns::Ref<kx::ns::Dictionary> jfif = kx::ns::Dictionary::makeMutable();
        jfif->setObject(kx::ns::Number::withBool(true), QStringLiteral("IsProgressive"));
        properties->setObject(jfif, QStringLiteral("{JFIF}"));
    }
    return properties;
}

QImage imageAtBitDepth(const QImage& image, const kx::JSONItem& record)
{
    const QString format = formatOf(record);
    const qint64 depth = record.lookup(imageExportOptions::kBitDepth, kx::Variant(8)).toInt64();
    const bool tiff = conforms(format, "public.tiff");
    const bool png = conforms(format, "public.png");
    // This test has to come before the next one, which also accepts 32. A TIFF at 32 gets float
    // components, a PNG at 32 falls through to 16 bits per component, and a JPEG at 16 is returned
    // unchanged.
    if (depth == 32 && tiff)
        return image.convertToFormat(QImage::Format_RGBA32FPx4);
    if ((depth == 16 || depth == 32) && (tiff || png))
        return image.convertToFormat(QImage::Format_RGBA64);
    return image;
}

std::shared_ptr<NSSavePanel2019> makeExportPanel(const QString& identifier)
{
    auto panel = std::make_shared<NSSavePanel2019>();
    panel->setTitle(QStringLiteral("Export as an Image"));
    panel->setActionButtonCaption(QStringLiteral("Export"));
    panel->setCanCreateDirectories(true);
    panel->setCanSelectHiddenExtension(true);
    panel->setShowsTagField(true);
    panel->setSuggestedFileName(QStringLiteral("icon (") + identifier + QStringLiteral(").jpg"));
    // Matches the ending of the suggested name. The options view reads this type when it is
    // attached and preselects the format from it.
    panel->allowedFileTypes({QStringLiteral("jpg")});
    return panel;
}

std::unique_ptr<QeltImageExportPanel> makeOptionsView()
{
    auto options = std::make_unique<QeltImageExportPanel>();
    options->setFrame(0, -QeltImageExportPanel::kHeight, QeltImageExportPanel::kWidth, QeltImageExportPanel::kHeight);
    return options;
}

void exportPanelCompleted(const kx::FileItem& file, NSSavePanel2019& panel, const CoreGraphics::Image* image,
                          const QString& location)
{
    // Null when the panel has no accessory view or one of another class. The record then starts
    // empty and has no format.
    auto* options = dynamic_cast<QeltImageExportPanel*>(panel.accessoryView());
    kx::JSONItem record = options ? options->exportOptions() : kx::JSONItem::newObject();
    // Stored as visible, while the panel reports hidden; the value is inverted once more when the
    // flag is set on the file.
    record.setValue(kExtensionVisible, kx::Variant(!panel.extensionHidden()));
    kx::JSONItem tags = kx::JSONItem::newArray();
    for (const QString& name : panel.tagNames())
        tags.append(kx::Variant(name));
    record.setValue(kTags, kx::Variant(tags));
    // Fetched before the panel closes, since the options view is not used after that point.
    const QString qualityRefusal = options ? options->qualityRefusal() : QString();
    panel.close();

    const QString format = formatOf(record);
    // A quality typed that is no number is not taken as another one.
    if (!qualityRefusal.isEmpty() && CoreGraphics::UTTypeIsLossyFormat(format)) {
        Tarnkit::msgBoxError(QStringLiteral("The image ") + quoted(file.displayName()) + QStringLiteral(" was not exported."),
                             qualityRefusal, location);
        return;
    }
    // The chosen folder, held from the start of the export: the Finder flag
    // goes on the image beneath it, never through a link put on the way.
    const auto folder = kx::system::HeldFolder::open(file.parent().nativePath());
    // A folder that can't be opened leaves the destination empty, so the single test below covers
    // both failures. Past that test folder is known to be set, which the use of its descriptor
    // relies on.
    const kx::ns::Ref<CoreGraphics::ImageDestination> destination =
        folder ? CoreGraphics::CGImageDestinationCreateWithURL(file.nativePath(), format, 1)
               : kx::ns::Ref<CoreGraphics::ImageDestination>();
    // Shared by the two points of failure, creating the destination and finalizing it, so that
    // both show the same message.
    const auto cannotCreate = [&] {
        Tarnkit::msgBoxError(QStringLiteral("Unable to create the image ") + quoted(file.displayName()) + QStringLiteral(" at this location."),
                             QStringLiteral("Please check that the disk is not locked and that you can create files in this location. ")
                                 + QFileInfo(file.nativePath()).absolutePath(),
                             location);
    };
    if (!destination) {
        cannotCreate();
        return;
    }
    // A missing image is only logged, with no box for the user.
    if (!image || image->image().isNull()) {
        Tarnkit::log(location + QStringLiteral(": there is no image to export to ") + file.nativePath());
        return;
    }
    // The reference is held in a local until after the finalize call, so the converted image
    // outlives the writing.
    const kx::ns::Ref<CoreGraphics::Image> written = CoreGraphics::Image::fromImage(imageAtBitDepth(image->image(), record));
    CoreGraphics::CGImageDestinationAddImage(destination.get(), written.get(), imageProperties(record));
    // A write that failed has removed its partial file: it must not look like a success.
    if (!CoreGraphics::CGImageDestinationFinalize(destination.get())) {
        cannotCreate();
        return;
    }

    // The attributes belong to the file on disk, so this part runs only after a successful
    // finalize.
    kx::FileItem made(file.nativePath());
    made.setExtensionHiddenIn(folder->descriptor(), !record.lookup(kExtensionVisible, kx::Variant(false)).toBool());
    // The list can be empty and is still passed on. If setting the tags fails, the user is told
    // but the exported image stays.
    if (record.hasKey(kTags)) {
        QStringList names;
        const kx::JSONItem list = record.child(kTags);
        for (int i = 0; i < list.count(); ++i)
            names.append(list.valueAt(i).toString());
        QString error;
        if (!Tarnkit::tagsSet(made, names, error))
            Tarnkit::msgBoxError(QStringLiteral("Unable to set the tags on the file ") + quoted(made.displayName()) + QStringLiteral("."),
                                 error, location);
    }
}

} // namespace ImageExport
