/*
 * Supplies the static rows from which the type registry answers its lookups by identifier and by
 * extension. Each row names its direct parents alone; the registry climbs from parent to parent,
 * so a row need not repeat its grandparents. Row order matters for extensions, because the
 * registry keeps the first row that claims one, while parents may stand before or after their
 * children, as they are looked up only when a question is asked. The kind decides whether a name
 * found on disk may take the row's type. The texts are read as Latin-1 and the lists are split at
 * blanks, so entries must stay within those limits.
 */
#include "platform/system/UniformTypeTable.h"

namespace kx::system::uti {

namespace {

// Rows of this kind have no extensions, so no file name leads to them through the extension
// lookup. Their identifiers are still real answers: typeOfFile() returns public.folder,
// public.symlink or public.unix-executable as literals, and the description and the parents of
// such an answer come from the row here. Removing a row therefore cuts the climb at that
// identifier.
constexpr TypeKind A = TypeKind::Abstract;
// typeOfFile() accepts such a row for regular files alone. A folder called "notes.txt" finds the
// public.plain-text row by its extension, fails the kind test and is reported as a plain folder or
// a volume.
constexpr TypeKind F = TypeKind::File;
// The counterpart for directories: a folder "x.app" is com.apple.application-bundle, but a regular
// file of that name does not take the type. The kind plays no part in identifierForExtension(),
// which has only the extension to go by and answers com.apple.application-bundle for "app" in
// either case.
constexpr TypeKind D = TypeKind::Folder;

// Abstract types first, then bundles and packages, then files. Where two
// declarations claim one extension, the first one is preferred.
constexpr TypeDeclaration kDeclarations[] = {
    // The base of the tree.
    {"public.item", "item", "", "", A},
    {"public.content", "content", "", "", A},
    {"public.composite-content", "content", "public.content", "", A},
    {"public.data", "data", "public.item", "", A},
    {"public.directory", "directory", "public.item", "", A},
    {"public.folder", "Folder", "public.directory", "", A},
    {"public.volume", "Volume", "public.folder", "", A},
    {"public.symlink", "Symbolic Link", "public.item", "", A},
    {"com.apple.alias-file", "Alias", "public.data", "", A},
    {"public.executable", "executable", "public.item", "", A},
    {"public.archive", "archive", "public.data", "", A},
    {"public.text", "text", "public.data public.content", "", A},
    {"public.source-code", "source code", "public.plain-text", "", A},
    {"public.script", "script", "public.source-code", "", A},
    {"public.image", "image", "public.data public.content", "", A},
    {"com.apple.application", "application", "public.executable", "", A},
    {"com.apple.package", "Package", "public.directory", "", A},
    {"com.apple.bundle", "Bundle", "public.directory", "bundle", D},

    // Bundles and packages.
    {"com.apple.application-bundle", "Application", "com.apple.application com.apple.bundle com.apple.package",
     "app", D},
    {"com.apple.framework", "Framework", "com.apple.bundle", "framework", D},
    {"com.apple.plugin", "Plug-in", "com.apple.bundle com.apple.package", "plugin", D},
    {"com.apple.application-and-system-extension", "App Extension", "com.apple.bundle com.apple.package", "appex",
     D},
    {"com.apple.xpc-service", "XPC Service", "com.apple.bundle com.apple.package", "xpc", D},
    {"com.apple.kernel-extension", "Kernel Extension", "com.apple.bundle com.apple.package", "kext", D},
    {"com.apple.system-extension", "System Extension", "com.apple.bundle com.apple.package", "systemextension", D},
    {"com.apple.quicklook-generator", "Quick Look Generator", "com.apple.bundle com.apple.package", "qlgenerator",
     D},
    {"com.apple.metadata-importer", "Spotlight Importer", "com.apple.bundle com.apple.package", "mdimporter", D},
    {"com.apple.systempreference.prefpane", "Preference Pane", "com.apple.bundle com.apple.package", "prefPane", D},
    {"com.apple.help-book", "Help Book", "com.apple.bundle com.apple.package", "help", D},
    {"com.apple.xcode.dsym", "Debug Symbols", "com.apple.package", "dSYM", D},
    {"com.apple.rtfd", "Rich Text Document with Attachments", "com.apple.package public.composite-content",
     "rtfd", D},
    {"com.apple.iconset", "Icon Set", "public.directory", "iconset", D},
    {"com.tarnwell.kestrix4.document", "Kestrix Document", "com.apple.package", "kx4", D},
    // Declared by the GUI's Info.plist as an imported type, as the disk-image builder's own.
    {"com.araelium.dmgcanvas.diskimagetemplate", "DMG Canvas Template", "public.data com.apple.package",
     "dmgcanvas", D},

    // Executables and libraries.
    {"public.unix-executable", "Unix Executable File", "public.data public.executable", "", A},
    {"com.apple.mach-o-binary", "Mach-O Binary", "public.data public.executable", "", A},
    {"com.apple.mach-o-dylib", "Dynamic Library", "com.apple.mach-o-binary", "dylib", F},
    {"public.shell-script", "Shell Script", "public.script", "sh bash zsh csh ksh", F},
    {"com.apple.terminal.shell-script", "Terminal Shell Script", "public.shell-script", "command", F},
    {"public.python-script", "Python Script", "public.script", "py", F},
    {"public.perl-script", "Perl Script", "public.script", "pl pm", F},

    // Archives and disk images.
    {"com.pkware.zip-archive", "ZIP Archive", "public.data public.archive", "", A},
    {"public.zip-archive", "ZIP Archive", "com.pkware.zip-archive", "zip", F},
    {"public.tar-archive", "Tar Archive", "public.data public.archive", "tar", F},
    {"org.gnu.gnu-zip-archive", "GZip Archive", "public.data public.archive", "gz gzip", F},
    {"com.apple.installer-package-archive", "Installer package", "public.data public.archive", "pkg", F},
    {"com.apple.disk-image", "Disk Image", "public.data public.archive", "", A},
    {"com.apple.disk-image-udif", "Disk Image", "com.apple.disk-image", "dmg", F},

    // Documents and text.
    {"public.plain-text", "Plain Text Document", "public.text", "txt text", F},
    {"public.utf8-plain-text", "Unicode (UTF-8) Text", "public.plain-text", "", A},
    {"public.utf16-external-plain-text", "Unicode (UTF-16) Text", "public.plain-text", "", A},
    {"com.apple.log", "Log File", "public.plain-text", "log", F},
    {"public.xml", "XML Document", "public.text", "xml", F},
    {"public.json", "JSON Document", "public.text", "json", F},
    {"public.html", "HTML Document", "public.text", "html htm", F},
    {"public.rtf", "Rich Text Document", "public.text", "rtf", F},
    {"com.adobe.pdf", "PDF Document", "public.data public.composite-content", "pdf", F},
    {"com.apple.property-list", "Property List", "public.data", "plist", F},
    {"com.apple.xcode.entitlements-property-list", "Entitlements File", "com.apple.property-list", "entitlements",
     F},
    {"com.apple.xcode.strings-text", "Strings File", "public.text", "strings", F},
    {"com.apple.provisionprofile", "Provisioning Profile", "public.data", "provisionprofile", F},
    {"com.apple.mobileprovision", "Mobile Provisioning Profile", "public.data", "mobileprovision", F},
    {"com.tarnwell.pictoforge-Lumivar-Mini-Icon-Manifest", "Lumivar Mini Icon Manifest", "public.data",
     "lumiMini", F},
    // The inventory dump's file, which the save panel of a document window filters by.
    {"com.rado.database.sqlite", "SQLite Database", "public.data", "sqlite", F},
    // The IDE's project file, which the Scripting page's project chooser admits.
    {"com.rado.project", "Rado Project", "public.data", "rado_project", F},

    // Images.
    {"public.png", "PNG Image", "public.image", "png", F},
    {"public.jpeg", "JPEG Image", "public.image", "jpeg jpg jpe", F},
    {"public.tiff", "TIFF Image", "public.image", "tiff tif", F},
    {"public.jpeg-2000", "JPEG 2000 Image", "public.image", "jp2", F},
    {"public.heic", "HEIC Image", "public.image", "heic", F},
    {"com.compuserve.gif", "GIF Image", "public.image", "gif", F},
    {"com.microsoft.bmp", "Windows BMP Image", "public.image", "bmp", F},
    {"org.webmproject.webp", "WebP image", "public.image", "webp", F},
    {"com.microsoft.ico", "Windows Icon Image", "public.image", "ico", F},
    {"com.apple.icns", "Apple Icon Image", "public.image", "icns", F},

    {nullptr, nullptr, nullptr, nullptr, A},
};

} // namespace

// Callers may keep pointers to single rows, since the array is constant and lives as long as the
// program; the registry's hashes do so. As an example of how the rows link up,
// com.apple.application-bundle names three parents, and climbing them depth first gives
// com.apple.application, public.executable, public.item, com.apple.bundle, public.directory and
// com.apple.package, with public.item and public.directory met again but listed once. The spelling
// of an extension such as "dSYM" or "prefPane" is kept for preferredExtension(), although lookups
// ignore case.
const TypeDeclaration* typeDeclarations()
{
    // The array decays to a pointer here and its length is lost, so the closing row with the null
    // identifier is the only thing that stops a walk. New rows have to go above it.
    return kDeclarations;
}

} // namespace kx::system::uti
