/*
 * Turns a constant table of file kinds into shared records and answers questions about them by
 * index, by display name or by filter text. start() copies the table into the records, marks them
 * built and hands resolveTypeNames to the framework, so it has to run before the lookups can find
 * anything. The enum ties the getters to table rows by position, while the filter text ties names
 * to records by exact spelling. Pointers handed out point into one static array and are not the
 * caller's to delete.
 */
#include "app/core/services/FileTypes1.h"

#include <array>

namespace FileTypes1 {

namespace {

// The values are positions in kRows and gRecords, so a new kind goes at the same place in both the
// enum and the table. Swapping two rows alone would still compile, and two getters would return
// each other's record.
enum Index {
    kKestrixDocument,
    kAppBundles,
    kPropertyList,
    kIcns,
    kZip,
    kPKG,
    kIconManifest,
    kShellScript,
    kLogFile,
    kDMGCanvasTemplate,
    kDMG,
    kHelpBook,
    kMachOExecutable,
    kIconset,
    kAppIconSet,
    kAssetsFile,
    kProvisionProfile,
    kMobileProvision,
    kCount
};

// Plain character pointers let the table be a compile-time constant. Several extensions are
// separated by ";", whereas the conformsTo identifiers are separated by commas.
struct Row {
    const char* name;
    const char* extensions;
    const char* uti;
    const char* conformsTo;
    const char* mimeType;
    bool imported;
};

// The table as the program has always had it: the dotted ".help" and
// ".iconset", the doubled "dmgcanvas;dmgCanvas", no extension for Mach-O and
// the mobile-provision type's "Untitled" are kept as they are.
constexpr std::array<Row, kCount> kRows = {{
    {"Kestrix Document", "kx4", "com.tarnwell.kestrix4.document", "public.directory, public.item", "", false},
    {"macOS Application", "app", "com.apple.application-bundle", "", "", true},
    {"Property List", "plist", "com.apple.property-list", "public.item", "", true},
    {"Apple ICNS Image", "icns", "com.apple.icns", "public.image, public.data, public.item", "", true},
    {"ZIP Archive", "zip", "public.zip-archive", "com.pkware.zip-archive, public.item, public.archive", "", true},
    {"Installer package", "pkg", "com.apple.installer-package-archive",
     "com.apple.installer-package-archive, public.item, public.archive", "", true},
    {"Lumivar Mini Icon Manifest", "lumiMini", "com.tarnwell.pictoforge-Lumivar-Mini-Icon-Manifest", "public.item", "",
     true},
    {"Shell Script", "sh", "public.shell-script", "public.shell-script", "", true},
    {"Log File", "log", "com.apple.log", "public.plain-text", "", true},
    {"DMG Canvas Template", "dmgcanvas;dmgCanvas", "com.araelium.dmgcanvas.diskimagetemplate",
     "public.data, com.apple.package", "", true},
    {"Disk Image File", "dmg", "com.apple.disk-image-udif", "com.apple.disk-image, public.archive, public.item", "",
     true},
    {"Apple Help Book", ".help", "", "", "", true},
    {"Mach-O Executable", "", "public.unix-executable", "public.unix-executable", "", true},
    {"Xcode Assets Iconset", ".iconset", "", "", "", true},
    {"Xcode Assets Application Icon", "appiconset", "", "", "", true},
    {"Xcode Assets.car and partial plist", "generatedAssetsCar", "", "", "", true},
    {"Provisioning Profile", "provisionprofile", "com.apple.provisionprofile", "public.xml", "", true},
    {"Untitled", "mobileprovision", "com.apple.mobileprovision", "public.data",
     "application/x-apple-aspen-mobileprovision", true},
}};

// Built on the main thread before any other thread exists; read-only after.
std::array<FileType, kCount> gRecords;
// The records exist, empty, from program start. This flag is what makes the lookups answer none
// instead of handing out an empty record.
bool gBuilt = false;

const FileType* record(Index index)
{
    return gBuilt ? &gRecords[index] : nullptr;
}

// The comparison ignores case, so "dmgcanvas;dmgCanvas" yields the one extension dmgcanvas, in the
// spelling met first. Empty texts are dropped, which lets kinds without an identifier pass through
// here.
void appendOnce(QStringList& list, const QString& text)
{
    if (!text.isEmpty() && !list.contains(text, Qt::CaseInsensitive))
        list.append(text);
}

} // namespace

void start()
{
    if (!gBuilt) {
        for (int i = 0; i < kCount; ++i) {
            const Row& row = kRows[size_t(i)];
            FileType& type = gRecords[size_t(i)];
            type.Name = QString::fromUtf8(row.name);
            type.Extensions = QString::fromUtf8(row.extensions);
            type.MacType.clear();
            type.MacCreator.clear();
            type.MimeType = QString::fromUtf8(row.mimeType);
            type.Imported = row.imported;
            type.ConformsTo = QString::fromUtf8(row.conformsTo);
            type.UTI = QString::fromUtf8(row.uti);
        }
        // Set only after the loop, so no lookup can return a record that is still being filled.
        gBuilt = true;
    }
    // Outside the test, so a repeated call registers the resolver again while leaving the records
    // alone.
    kx::ui::TypeNames::setResolver(&resolveTypeNames);
}

const FileType* kestrixDocument() { return record(kKestrixDocument); }
const FileType* appBundles() { return record(kAppBundles); }
const FileType* PropertyList() { return record(kPropertyList); }
const FileType* icns() { return record(kIcns); }
const FileType* Zip() { return record(kZip); }
const FileType* PKG() { return record(kPKG); }
const FileType* iconManifest() { return record(kIconManifest); }
const FileType* shellScript() { return record(kShellScript); }
const FileType* logFile() { return record(kLogFile); }
const FileType* DMGCanvasTemplate() { return record(kDMGCanvasTemplate); }
const FileType* DMG() { return record(kDMG); }
const FileType* helpBook() { return record(kHelpBook); }
const FileType* MachOExecutable() { return record(kMachOExecutable); }
const FileType* iconset() { return record(kIconset); }
const FileType* appIconSet() { return record(kAppIconSet); }
const FileType* assetsFile() { return record(kAssetsFile); }
const FileType* provisionProfile() { return record(kProvisionProfile); }
const FileType* mobileProvision() { return record(kMobileProvision); }

// Written out instead of joined from the records, so it works before start() too. A name changed
// in kRows has to be changed here as well, or resolveTypeNames would no longer find it and would
// pass the old name on as an identifier.
QString All()
{
    return QStringLiteral(
        "Kestrix Document;macOS Application;Property List;Apple ICNS Image;ZIP Archive;Installer package;"
        "Lumivar Mini Icon Manifest;Shell Script;Log File;DMG Canvas Template;Disk Image File;Apple Help Book;"
        "Mach-O Executable;Xcode Assets Iconset;Xcode Assets Application Icon;Xcode Assets.car and partial plist;"
        "Provisioning Profile;Untitled");
}

QList<const FileType*> allTypes()
{
    QList<const FileType*> types;
    if (gBuilt) {
        for (const FileType& type : gRecords)
            types.append(&type);
    }
    return types;
}

const FileType* named(const QString& name)
{
    if (!gBuilt)
        return nullptr;
    for (const FileType& type : gRecords) {
        if (type.Name == name)
            return &type;
    }
    return nullptr;
}

kx::ui::ResolvedType resolveTypeNames(const QString& filter)
{
    kx::ui::ResolvedType resolved;
    // Empty parts are skipped but names are not trimmed: " Log File" with a leading blank matches
    // no record and would be taken as an identifier.
    for (const QString& name : filter.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("????")) {
            resolved.any = true;
            continue;
        }
        const FileType* type = named(name);
        if (!type) {
            appendOnce(resolved.identifiers, name);
            continue;
        }
        // A kind may contribute only one side: "Apple Help Book" has no identifier and is known by
        // its extension help, while "Mach-O Executable" has an identifier and no extension.
        appendOnce(resolved.identifiers, type->UTI);
        // Extensions match by name, folders too ("Manual.help"); a stored
        // leading dot is not part of the name's extension.
        for (QString extension : type->Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Trimmed before the dot is looked for, since a blank in front would hide it from
            // startsWith.
            extension = extension.trimmed();
            if (extension.startsWith(QLatin1Char('.')))
                extension.remove(0, 1);
            appendOnce(resolved.extensions, extension);
        }
    }
    return resolved;
}

} // namespace FileTypes1
