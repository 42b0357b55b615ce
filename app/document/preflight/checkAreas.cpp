// The table of the pre-flight areas and the scene the launch reads them in.
#include "app/document/preflight/checkAreas.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/icons.h"

#include "shared/document/DocumentDestination.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/foundation/Runtime.h"
#include "platform/system/Volume.h"

namespace {

// Sends the message by selector name and unwraps the answer into an object. This picture belongs
// to one path, whereas iconForFileType goes by a type alone and needs no file.
kx::ns::Object* iconForFile(const QString& path)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {path}));
}

kx::ns::Object* iconForFileType(const QString& type)
{
    return AppKit::NSImageForFileType(type);
}

// The icon of the installed Xcode, or the missing-item picture.
kx::ns::Object* toolsPicture(const CheckScene&)
{
    const auto* workspace = AppKit::Workspace::sharedWorkspace();
    const kx::ns::Ref<kx::ns::Url> xcode =
        workspace ? workspace->URLForApplicationWithBundleIdentifier(QStringLiteral("com.apple.dt.Xcode")) : nullptr;
    // Without a workspace, or without an installed Xcode, the URL is null and the missing-item
    // picture takes its place.
    return xcode ? iconForFile(xcode->path()) : icons::missing();
}

// The condition of both destination rows. The folder row's title and picture dereference
// scene.destination on the strength of it.
bool hasDestination(const CheckScene& scene)
{
    return scene.hasDestination();
}

bool isBundle(const CheckScene& scene)
{
    return scene.bundle;
}

// The destination volume's row: the mounted volume's name, or the volume
// folder's when it is not among the mounted ones; a volume that cannot be
// reached gets a row that says why and is not checked.
QString destinationDiskTitle(const CheckScene& scene)
{
    // Tested first because a null volume has no path to look up. The row then carries a general
    // title, and the reason is left to whyDestinationDiskNotChecked.
    if (scene.volume.isNull())
        return QStringLiteral("Destination Volume");
    const auto mounted = kx::system::Volume::containing(scene.volume.nativePath());
    return mounted ? mounted->name() : scene.volume.name();
}

kx::ns::Object* destinationDiskPicture(const CheckScene& scene)
{
    // Uses the same null test as the row's title and its reason, so the stop picture, the general
    // title and the error text appear together.
    return scene.volume.isNull() ? icons::stop() : iconForFile(scene.volume.nativePath());
}

QString whyDestinationDiskNotChecked(const CheckScene& scene)
{
    // Empty text means that nothing stands in the way of the check. Otherwise the reason ends with
    // the volumeError that CheckScene::of collected.
    if (!scene.volume.isNull())
        return QString();
    return QStringLiteral("Error connecting to the destination volume: ") + scene.volumeError;
}

std::optional<CheckNotice> invalidDestinationNotice(const CheckScene& scene)
{
    // Set only when the document names a folder that could not be resolved. The notice then shows
    // the path as the document has it.
    if (!scene.invalidDestination)
        return std::nullopt;
    return CheckNotice{QStringLiteral("Destination path is invalid"), *scene.invalidDestination};
}

} // namespace

// Reads the document once, so that the rows' functions can answer from the scene. The steps build
// on each other: the destination has to be settled before its volume can be looked up.
CheckScene CheckScene::of(const kestrixDocument& document)
{
    CheckScene scene;
    // A plain pointer that owns nothing: the document has to outlive the scene, since the
    // entitlements row asks it again later.
    scene.document = &document;
    scene.bundle = document.sourceApp && document.sourceApp->isAppBundle();
    scene.channel = document.channel();

    const DocumentDestination destination = DocumentDestination::of(document);
    // Without a chosen folder the destination is the one holding the source, so "/Work/Demo.app"
    // gives "/Work". With no source, or a source without a file, the destination stays empty.
    if (!destination.toFolder()) {
        if (document.sourceApp && !document.sourceApp->file().isNull())
            scene.destination = document.sourceApp->file().parent();
    } else {
        scene.destination = destination.chosenFolder();
        // An empty destination alone would not tell a folder that failed to resolve from a missing
        // source, so the path is kept as the mark of the first case.
        if (!scene.destination)
            scene.invalidDestination = destination.path();
    }
    // The guard makes the dereference valid. When the volume comes back null, volumeError is what
    // the destination row shows as the reason.
    if (scene.hasDestination())
        scene.volume = Tarnkit::volume(*scene.destination, scene.volumeError);

    // The call needs somewhere to put its error text, but only the numeric answer goes into the
    // scene. Without profiles the answer keeps its initial value; 1 and 2 are the answers that
    // bring up the provision profile row.
    QString profileError;
    if (document.profiles)
        scene.profileAnswer =
            qint64(document.profiles->willInstallProfileForChannel(qint64(scene.channel), profileError));
    return scene;
}

std::span<const CheckArea> checkAreas()
{
    // Static because the returned span only refers to the array and does not own it. A row gives
    // either a fixed title or a titleFor that works it out from the scene, and a field left out
    // keeps its default. Designated initialisers have to follow the order in which CheckArea
    // declares its members, so a new field goes at its declared place in each row.
    static const CheckArea kAreas[] = {
        {.identifier = "Tools",
         .title = "Code signing and Packing tools",
         .picture = toolsPicture,
         .help = "troubleshooting/issuesTools.html",
         .check = &AreaChecks::checkTools},
        {.identifier = "destinationDisk",
         .titleFor = destinationDiskTitle,
         .picture = destinationDiskPicture,
         .help = "troubleshooting/issuesDisk.html",
         .shows = hasDestination,
         .whyNotChecked = whyDestinationDiskNotChecked,
         .standInNotice = invalidDestinationNotice,
         .check = &AreaChecks::checkDestDisk},
        {.identifier = "destinationFolder",
         .titleFor = [](const CheckScene& scene) {
             // Dereferences the destination without a test, so the row's shows condition has to be
             // asked before its title or picture.
             return QStringLiteral("Folder \"") + scene.destination->name() + QStringLiteral("\"");
         },
         .picture = [](const CheckScene& scene) {
             // A destination can be named and yet not exist on disk; the row still appears then,
             // with the missing-item picture.
             return scene.destination->exists() ? iconForFile(scene.destination->nativePath()) : icons::missing();
         },
         .help = "troubleshooting/issuesFolder.html",
         .shows = hasDestination,
         .check = &AreaChecks::checkDestFolder},
        {.identifier = "bundleStructure",
         .title = "Bundle Structure",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("app")); },
         .help = "troubleshooting/issuesBundleStructure.html",
         .shows = isBundle,
         .check = &AreaChecks::checkBundleStructure},
        {.identifier = "info.plist",
         .title = "Information Property List",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("plist")); },
         .help = "troubleshooting/issuesPlist.html",
         .check = &AreaChecks::checkInfoPlist},
        {.identifier = "codesigning",
         .title = "Code signing",
         .picture = [](const CheckScene&) { return icons::keychainCertificateStd(); },
         .help = "troubleshooting/issuesCertificates.html",
         .check = &AreaChecks::checkCodesigning},
        {.identifier = "provisionProfile",
         .title = "Provision Profile",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("provisionprofile")); },
         .help = "troubleshooting/issuesPlist.html",
         .shows = [](const CheckScene& scene) { return scene.profileAnswer == 1 || scene.profileAnswer == 2; },
         .check = &AreaChecks::checkProvisionProfile},
        {.identifier = "entitlements",
         .title = "Entitlements",
         .picture = [](const CheckScene&) { return AppKit::NSImage_withName(QStringLiteral("NSSecurity")); },
         .help = "troubleshooting/issuesEntitlements.html",
         .shows = [](const CheckScene& scene) { return scene.document->usesEntitlements(); },
         .check = &AreaChecks::checkEntitlements},
        {.identifier = "icnsfile",
         .title = "Application Icon",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("icns")); },
         .help = "troubleshooting/issuesIcons.html",
         .shows = isBundle,
         .check = &AreaChecks::checkIcon},
        {.identifier = "executables",
         .title = "Executable files",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("com.apple.mach-o-binary")); },
         .help = "troubleshooting/issuesExecutables.html",
         .check = &AreaChecks::checkExecutables},
        {.identifier = "symLinks",
         .title = "Symbolic Links",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("public.symlink")); },
         .help = "troubleshooting/issuesSymbolicLinks.html",
         .shows = isBundle,
         .check = &AreaChecks::checkSymlinks},
        {.identifier = "packin",
         .title = "Packing",
         .picture = [](const CheckScene&) { return iconForFileType(QStringLiteral("pkg")); },
         .help = "troubleshooting/issuesArchives.html",
         .check = &AreaChecks::checkPacking},
        // Internal documents go to no one, so there is nothing to submit.
        {.identifier = "submission",
         .titleFor = [](const CheckScene& scene) {
             // Qt reads a single ampersand in a label as a shortcut mark, and a doubled one is
             // drawn as one "&". Channel 1 gets the notarization title and every other channel the
             // App Store one; 8 is kept out by the shows condition below.
             return scene.channel == 1 ? QStringLiteral("Notarization && Apple's malware checking")
                                       : QStringLiteral("App Store Submission");
         },
         .picture = [](const CheckScene& scene) {
             // This tests for channel 2 while the title tests for 1. The two agree for both
             // numbers, but a further channel would need a look at each test.
             return scene.channel == 2 ? AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.apple.AppStore"))
                                       : AppKit::NSImage_withName(QStringLiteral("GateKeeper"));
         },
         .help = "troubleshooting/issuesAppleSubmission.html",
         .shows = [](const CheckScene& scene) { return scene.bundle && scene.channel != 8; },
         .check = &AreaChecks::checkSubmission},
    };
    return kAreas;
}

// Searches the table from the top and returns the first match, or null when no identifier fits.
// The pointer leads into the static table, so it stays valid and the caller must not delete it.
const CheckArea* checkAreaNamed(const QString& identifier)
{
    for (const CheckArea& area : checkAreas()) {
        // The identifiers are lookup keys and have to be given as the table spells them: the
        // packing row answers to "packin", not to its title.
        if (Tarnkit::sameText(identifier, area.identifierText()))
            return &area;
    }
    return nullptr;
}
