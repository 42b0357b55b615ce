#include "app/pages/base/generalFrames.h"

#include "app/core/appkit/AppKitImages.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/ImageCatalogue.h"

#include <QHash>

#include <stdexcept>

namespace generalFrames {

namespace {

std::function<kx::ns::Object*()> named(const char* name)
{
    return [name] { return AppKit::NSImage_withName(QString::fromLatin1(name)); };
}

kx::ns::Object* publisherIcon()
{
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        return AppKit::NSImageWithSymbolNameAndFallBack(QStringLiteral("building.2.crop.circle"),
                                                        QStringLiteral("Company"), QStringLiteral("NSImageNameInfo"));
    }
    return AppKit::NSImage_withName(QStringLiteral("NSImageNameInfo"));
}

std::vector<Frame> makeTable()
{
    using Design = pageFrame::Design;
    std::vector<Frame> rows;
    rows.push_back({QStringLiteral("cGroupSingleFileOptions1"),
                    Design{.title = {},
                           .icon = [] { return AppKit::NSImageForFileType(QStringLiteral("public.unix-executable")); },
                           .identifier = QStringLiteral("singleFileOptions"), .height = 348},
                    {}});
    rows.push_back({QStringLiteral("cGroupBundleIdentifier"),
                    Design{.title = QStringLiteral("Replacement Bundle Identifier"),
                           .icon = named("NSImageNameAdvanced"), .identifier = QStringLiteral("bundleIdentifier"),
                           .height = 110, .collapsible = false},
                    {}});
    rows.push_back({QStringLiteral("cGroupCompatibility"),
                    Design{.title = QStringLiteral("Compatibility"), .icon = named("NSImageNameComputer"),
                           .identifier = QStringLiteral("applicationCompatibility"), .height = 140},
                    {}});
    rows.push_back({QStringLiteral("cGroupApplicationInfo4_5_alt2"),
                    Design{.title = QStringLiteral("Information"), .icon = named("NSImageNameInfo"),
                           .identifier = QStringLiteral("fullSizeApplicationInformation"), .height = 286},
                    {}});
    rows.push_back({QStringLiteral("cGroupMacUpdater"),
                    Design{.title = QStringLiteral("MacUpdater information"), .icon = named("MacUpdater"),
                           .identifier = QStringLiteral("macUpdaterInformation"), .height = 248},
                    QStringLiteral("helpButton")});
    rows.push_back({QStringLiteral("cGroupPublisher"),
                    Design{.title = QStringLiteral("Publisher Information"), .icon = publisherIcon,
                           .identifier = QStringLiteral("publisherInformation"), .height = 162},
                    QStringLiteral("optionsMenu")});
    rows.push_back({QStringLiteral("cGroupURLTypes"),
                    Design{.title = QStringLiteral("URL Schemes"),
                           .icon = [] { return coreTypesImage(QStringLiteral("GenericURLIcon")); },
                           .identifier = QStringLiteral("URLTypes"), .height = 201},
                    QStringLiteral("addButton")});
    rows.push_back({QStringLiteral("cGroupDestination"),
                    Design{.title = QStringLiteral("Destination"),
                           .icon = [] { return AppKit::NSImage_withClassicIcon(QStringLiteral("disk")); },
                           .identifier = QStringLiteral("wrappingDestination"), .height = 135},
                    {}});
    return rows;
}

} // namespace

const std::vector<Frame>& all()
{
    static const std::vector<Frame> table = makeTable();
    return table;
}

const Frame& frame(const QString& pageClass)
{
    for (const Frame& row : all()) {
        if (row.pageClass == pageClass)
            return row;
    }
    throw std::out_of_range("no General page frame for " + pageClass.toStdString());
}

const pageFrame::Design& design(const QString& pageClass)
{
    return frame(pageClass).design;
}

kx::ns::Object* coreTypesImage(const QString& resource)
{
    // The system's bundle at /System/Library/CoreServices/CoreTypes.bundle as
    // this machine has it (the emulated system's, else the one staged with
    // the program); no bundle, no image.
    const QString path = kx::ui::ImageCatalogue::coreTypesBundlePath();
    const kx::ns::Ref<Foundation::Bundle> bundle = path.isEmpty() ? nullptr : Foundation::Bundle::bundleWithPath(path);
    if (!bundle)
        return nullptr;
    if (kx::ns::Object* image = kx::ns::objectFromValue(kx::ns::sendMessage(bundle.get(), "imageForResource:", {resource})))
        return image;
    // The resource is there but this machine's image readers cannot decode
    // its icon file (older icns element types): the drawing it was made
    // from stands in, kept for the run. A resource the bundle lacks stays nil.
    if (kx::ui::ImageCatalogue::coreTypesResourcePath(resource).isEmpty())
        return nullptr;
    static QHash<QString, kx::ns::Ref<kx::ui::appkit::NSImage>> drawn;
    if (!drawn.contains(resource))
        drawn.insert(resource, kx::ui::appkit::NSImage::fromCatalogue(kx::ui::ImageCatalogue::coreTypes(resource)));
    return drawn.value(resource).get();
}

} // namespace generalFrames
