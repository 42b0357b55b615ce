/*
 * Collects the images for the page list's rows and the pull-down's face from several sources:
 * named images, the workspace's file icons, the CoreTypes bundle, symbols and a bundle identifier.
 * The two public functions choose by style and system, and the helpers above them each wrap one
 * source. Nothing here sets an image on a control; the caller gets plain pointers. The one state
 * kept is a store of drawn images.
 */
#include "app/document/window/pageListIcons.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/icons.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/ImageCatalogue.h"

#include <QHash>

namespace pageListIcons {

namespace {

kx::ns::Object* named(const QString& name)
{
    return AppKit::NSImage_withName(name);
}

kx::ns::Object* workspaceIconForFile(const QString& macPath)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:",
                                                       {kx::system::folders::systemPath(macPath)}));
}

kx::ns::Object* workspaceIconForFileType(const QString& type)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFileType:", {type}));
}

// A resource of the system's CoreTypes bundle, by its icns file (the emulated
// system's bundle, else the one staged with the program).
kx::ns::Object* coreTypesResource(const QString& resource)
{
    const QString path = kx::ui::ImageCatalogue::coreTypesResourcePath(resource);
    // An empty path skips the load, and a load that gives null falls through to the drawing below.
    if (kx::ns::Object* image = path.isEmpty() ? nullptr : AppKit::NSImage_withPath(path))
        return image;
    // Without an icon file reader the bundle's drawing stands in; kept for the run.
    static QHash<QString, kx::ns::Ref<kx::ui::appkit::NSImage>> drawn;
    // Each drawing is made once per resource name. The store holds a reference to it, which keeps
    // the plain pointer returned below valid after the temporary copy is gone.
    if (!drawn.contains(resource))
        drawn.insert(resource, kx::ui::appkit::NSImage::fromCatalogue(kx::ui::ImageCatalogue::coreTypes(resource)));
    return drawn.value(resource).get();
}

// A resource of the system's CoreTypes bundle, as a template image: the
// bundle's own image of that name (imageForResource:), else its drawing.
kx::ns::Object* coreTypesTemplate(const QString& resource)
{
    kx::ns::Object* image = nullptr;
    if (const kx::ns::Ref<Foundation::Bundle> bundle = Foundation::Bundle::bundleWithPath(kx::ui::ImageCatalogue::coreTypesBundlePath()))
        image = kx::ns::objectFromValue(kx::ns::sendMessage(bundle.get(), "imageForResource:", {resource}));
    if (!image)
        image = coreTypesResource(resource);
    // The mark stays on the object, which may be the stored drawing that coreTypesResource hands
    // out again. The full-colour list asks for ToolbarAdvanced and the template path for
    // SidebarGenericFolder, so neither style changes the other's drawing.
    if (image)
        kx::ns::sendMessage(image, "setTemplate:", {true});
    return image;
}

} // namespace

std::vector<rowIcon> forStyle(bool fullColour, bool bigSur)
{
    // `bigSur` plays no part in the full-colour style.
    if (fullColour) {
        return {
            {0, QStringLiteral("NSImageNameInfo"), named(QStringLiteral("NSImageNameInfo"))},
            {1, QStringLiteral("Profiles.prefPane"),
             workspaceIconForFile(QStringLiteral("/System/Library/PreferencePanes/Profiles.prefPane"))},
            {2, QStringLiteral("ToolbarAdvanced.icns"), coreTypesResource(QStringLiteral("ToolbarAdvanced"))},
            {3, QStringLiteral("NSImageNameFolder"), named(QStringLiteral("NSImageNameFolder"))},
            {4, QStringLiteral("pkg"), workspaceIconForFileType(QStringLiteral("pkg"))},
            {5, QStringLiteral("fullColorScripting"), named(QStringLiteral("fullColorScripting"))},
            {6, QStringLiteral("fullColorResults"), named(QStringLiteral("fullColorResults"))},
            {7, QStringLiteral("com.apple.Stickies"), AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.apple.Stickies"))},
        };
    }
    // Row 3 is left out here since its source depends on the system, and is added last. The order
    // is then 0, 1, 2, 4, 5, 6, 7, 3, so a caller must go by `row` and not by the position in the
    // list.
    std::vector<rowIcon> icons = {
        {0, QStringLiteral("infoIcon"), icons::infoIcon()},
        {1, QStringLiteral("checkmark.sealTemplate"), named(QStringLiteral("checkmark.sealTemplate"))},
        {2, QStringLiteral("scopeTemplate"), named(QStringLiteral("scopeTemplate"))},
        {4, QStringLiteral("archiveboxTemplate"), named(QStringLiteral("archiveboxTemplate"))},
        {5, QStringLiteral("linkTemplate"), named(QStringLiteral("linkTemplate"))},
        {6, QStringLiteral("list.bullet.rectangleTemplate"), named(QStringLiteral("list.bullet.rectangleTemplate"))},
        {7, QStringLiteral("note.textTemplate"), named(QStringLiteral("note.textTemplate"))},
    };
    // System symbols exist from macOS 11 on; an earlier system gets the CoreTypes folder as a
    // template image.
    if (bigSur)
        icons.push_back({3, QStringLiteral("folder"),
                         AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("folder"), QStringLiteral("Contents"),
                                                                   QStringLiteral("NSImageNameFolder"))});
    else
        icons.push_back({3, QStringLiteral("SidebarGenericFolder"), coreTypesTemplate(QStringLiteral("SidebarGenericFolder"))});
    return icons;
}

kx::ns::Object* pullDownFace(bool fullColour, bool bigSur)
{
    // The gear symbol is for the monochrome style with `bigSur` set. With both flags true, or both
    // false, the named action image is used.
    if (!fullColour && bigSur)
        return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("gearshape.fill"), QStringLiteral("wrap"),
                                                         QStringLiteral("NSimageNameActionTemplate"));
    return named(QStringLiteral("NSimageNameActionTemplate"));
}

} // namespace pageListIcons
