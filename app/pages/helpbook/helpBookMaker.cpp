/*
 * Checks a help book manifest and builds the book it describes as a bundle on disk. The validate
 * method is a separate pass that make does not call, so a caller runs it first. The make method
 * creates a hidden staging folder beside the destination, has build fill it, swaps it in by
 * renames and only then changes the manifest. Folders are created and renamed through held parent
 * folders instead of by path alone. The methods report through the shared errorMessage, and the
 * static naming functions keep the paths written to disk and those in Info.plist in agreement.
 */
#include "app/pages/helpbook/helpBookMaker.h"

#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "platform/core/CLocale.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ImageConversion.h"
#include "app/tools/help/HTMLIndexer.h"

#include "shared/kit/FileOperations.h"
#include "shared/kit/Log.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/Shell.h"
#include "platform/foundation/String.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// A full path, so the search path of the environment plays no part in which program runs.
const QString kHiutil = QStringLiteral("/usr/bin/hiutil");
// Used both to create the folder under Resources and to form HPDBookIconPath, so the two cannot
// drift apart.
const QString kIconFolder = QStringLiteral("twhbm");

QString failedToOpenImage(const QString& path)
{
    return QStringLiteral("Failed to open the image file at \"") + path + QStringLiteral("\".");
}

QString systemError(int number)
{
    return kx::systemErrorText(number);
}

// A sibling of `item` that does not exist yet, hidden by its leading dot.
kx::FileItem freshSibling(const kx::FileItem& item, const QString& purpose)
{
    // For "Foo.help" and the purpose "building" this gives a name such as
    // ".Foo.help.building-1k9x". Staying in the same parent is what lets make swap by plain
    // renames within one held folder.
    const kx::FileItem folder = item.parent();
    for (;;) {
        const QString name = QLatin1Char('.') + item.name() + QLatin1Char('.') + purpose + QLatin1Char('-') +
                             QString::number(QRandomGenerator::global()->generate(), 36);
        const kx::FileItem candidate = folder.child(name);
        // The link test is needed as well because exists() follows links and reports false for one
        // whose target is gone, though the name is taken.
        if (!QFileInfo(candidate.nativePath()).exists() && !QFileInfo(candidate.nativePath()).isSymLink())
            return candidate;
    }
}

// `from` renamed to `to`, both in the held folder of the book: never over
// an item that stands at `to`, and never through a link put at the folder's
// name since it was held.
bool renameItem(const kx::system::HeldFolder& folder, const kx::FileItem& from, const kx::FileItem& to, QString& error)
{
    // Only the last names are used, resolved against the held descriptor, so both items must be
    // direct children of that folder. On success `error` is left untouched.
    const int failed = kx::system::renameOwnName(folder.descriptor(), from.name(), to.name(), false);
    if (failed == 0)
        return true;
    error = systemError(failed);
    return false;
}

// The new folder `folder` made beneath the held `above` and held in turn (a
// link put at its name meanwhile is refused); none with `error` set.
std::optional<kx::system::HeldFolder> madeFolderIn(const kx::system::HeldFolder& above, const kx::FileItem& folder,
                                                   QString& error)
{
    kx::FileItem made = folder;
    // Created relative to the descriptor of `above`, so `folder` has to be a direct child of it;
    // its full path is not what decides where it lands.
    if (!made.createFolderIn(above.descriptor())) {
        error = systemError(made.lastErrno());
        return std::nullopt;
    }
    auto held = kx::system::HeldFolder::openSubFolder(above, folder.name());
    if (!held) {
        error = held.error();
        return std::nullopt;
    }
    return std::move(*held);
}

// Clean-up for paths that have already failed: the reason for a failed removal is dropped, so the
// errorMessage set by the caller survives. A null or absent item is accepted, and a dangling link
// still counts as present.
void removeQuietly(const kx::FileItem& item)
{
    if (item.isNull() || (!QFileInfo(item.nativePath()).exists() && !QFileInfo(item.nativePath()).isSymLink()))
        return;
    QString ignored;
    Tarnkit::deleteViaNSWorkspace(item, ignored);
}

// The build number as a number: its leading digits, 0 when there are none.
qint64 leadingNumber(const QString& text)
{
    // "12b3" gives 12 and "1.4" gives 1. Digits too long for 64 bits also give 0, since toLongLong
    // returns 0 when it overflows.
    static const QRegularExpression digits(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch found = digits.match(text);
    return found.hasMatch() ? found.captured(1).toLongLong() : 0;
}

} // namespace

// "My App Help" becomes "MyAppHelp.helpindex". Only the plain space character is removed here. The
// same name serves every language folder, which is why Info.plist can hold a single index path.
QString helpBookMaker::indexName(const QString& title)
{
    QString name = title;
    name.remove(QLatin1Char(' '));
    return kx::safePathComponent(name + QStringLiteral(".helpindex"), QStringLiteral("_"));
}

// The code "en" gives "en.lproj" whatever the source folder is called. Without a code,
// "/docs/shared/" gives "shared", because cleanPath drops the trailing slash that would otherwise
// leave fileName empty; the root folder still has no name and becomes "_".
QString helpBookMaker::targetName(const QString& languageCode, const QString& sourcePath)
{
    if (!languageCode.isEmpty())
        return kx::safePathComponent(languageCode + QStringLiteral(".lproj"), QStringLiteral("_"));
    // The folder's own name; a path that ends in ".." or "/" names its real folder.
    const QString name = QFileInfo(QDir::cleanPath(QFileInfo(sourcePath).absoluteFilePath())).fileName();
    return kx::safePathComponent(name.isEmpty() ? QStringLiteral("_") : name, QStringLiteral("_"));
}

// The steps depend on their order: spaces mark where words start, so they are removed only after
// the capitals are set. "Über uns" becomes "über Uns", then loses its accent and its space to give
// "uberUns". Text with nothing usable in it gives an empty string.
QString helpBookMaker::makeSafeName(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Title case: every word capitalised, its other letters in lower case.
    QString titled = text.toLower();
    bool wordStart = true;
    for (QChar& c : titled) {
        // Only white space starts a new word, so "foo-bar baz" ends up as "foobarBaz".
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    const QString cased = text.left(1).toLower() + titled.mid(1);
    // To ASCII: accents come apart and everything outside ASCII is dropped.
    const QString decomposed = cased.normalized(QString::NormalizationForm_KD);
    QString ascii;
    for (const QChar c : decomposed)
        if (c.unicode() < 0x80)
            ascii += c;
    // Case-insensitive, so the capitals set above are kept.
    static const QRegularExpression unsafe(QStringLiteral("[^a-z0-9]"), QRegularExpression::CaseInsensitiveOption);
    ascii.remove(unsafe);
    return ascii;
}

// Stops at the first problem and leaves its text in errorMessage, which is cleared at the start.
// It reads the disk but builds nothing.
bool helpBookMaker::validate()
{
    errorMessage.clear();
    if (!manifest) {
        errorMessage = QStringLiteral("No Help Book Manifest specified");
        return false;
    }
    if (manifest->identifier().trimmed().isEmpty()) {
        errorMessage = QStringLiteral("No identifier set");
        return false;
    }
    if (manifest->Title().trimmed().isEmpty()) {
        errorMessage = QStringLiteral("No Title set");
        return false;
    }
    if (manifest->titlePagePath().trimmed().isEmpty()) {
        errorMessage = QStringLiteral("No title page set");
        return false;
    }
    if (manifest->foldercount() == 0) {
        errorMessage = QStringLiteral("Please add some folders containing HTML to this help book.");
        return false;
    }
    QString titlePage = manifest->titlePagePath();
    if (titlePage.contains(QLatin1Char('/')))
        titlePage = titlePage.section(QLatin1Char('/'), -1);
    if (titlePage.contains(QLatin1Char('\\')))
        titlePage.remove(QLatin1Char('\\'));
    manifest->setTitlePagePath(titlePage);

    bool anyLanguage = false;
    for (std::int64_t i = 0; i < manifest->foldercount(); ++i) {
        const std::shared_ptr<kxdAppleHelpManifestFolder> entry = manifest->folder(std::uint64_t(i));
        const QString path = entry->path();
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            errorMessage = QStringLiteral("Folder is invalid: ") + path;
            return false;
        }
        // A folder without a language code must exist but needs no title page; build copies it
        // without indexing it. At least one folder must have a code.
        if (entry->languageCode().isEmpty())
            continue;
        anyLanguage = true;
        if (!QFileInfo::exists(QDir(path).filePath(titlePage))) {
            errorMessage = QStringLiteral("Title page \"") + titlePage + QStringLiteral("\" does not exist in \"") +
                           kx::FileItem(path).name() + QStringLiteral("\".");
            return false;
        }
    }
    if (!anyLanguage) {
        errorMessage = QStringLiteral("Please specify the languages for the HTML folders.");
        return false;
    }
    const QString icon = manifest->iconPath();
    if (icon.trimmed().isEmpty()) {
        errorMessage = QStringLiteral("No image file specified to use as the Help Book Icon.");
        return false;
    }
    // Loading the image now catches an unreadable icon before any folder is copied or indexed.
    if (!AppKit::NSImage_withFolderItem(kx::FileItem(icon))) {
        errorMessage = failedToOpenImage(icon);
        return false;
    }
    return true;
}

// A missing manifest or destination throws; the failures handled below return false. errorMessage
// is not cleared on entry, so the return value, not an empty message, tells whether the build
// succeeded.
bool helpBookMaker::make()
{
    if (!manifest)
        throw kx::NilObjectException(QStringLiteral("helpBookMaker.make has no manifest"));
    if (destination.isNull())
        throw kx::NilObjectException(QStringLiteral("helpBookMaker.make has no destination"));

    // The old book stays in place until the new one is complete.
    const bool extensionHidden = destination.exists() && destination.extensionHidden();
    // The staging folder is made, flagged and held beneath the book's folder,
    // held, and the swap below renames beneath it too.
    const auto parent = kx::system::HeldFolder::open(destination.parent().nativePath());
    if (!parent) {
        errorMessage = parent.error();
        return false;
    }
    const kx::FileItem staging = freshSibling(destination, QStringLiteral("building"));
    kx::FileItem book = staging;
    if (!book.createFolderIn(parent->descriptor())) {
        errorMessage = systemError(book.lastErrno());
        return false;
    }
    // Carries the old book's hidden-extension setting over to its replacement; a first build gets
    // false.
    book.setExtensionHiddenIn(parent->descriptor(), extensionHidden);
    const auto held = kx::system::HeldFolder::openSubFolder(*parent, staging.name());
    if (!held) {
        errorMessage = held.error();
        removeQuietly(staging);
        return false;
    }
    if (!build(staging, *held)) {
        removeQuietly(staging);
        return false;
    }

    // The swap: the old book aside, the new one in, the old one gone.
    kx::FileItem aside;
    // Tested again after the build, which can take long enough for the destination to change. When
    // nothing stands there, `aside` stays null and the later steps skip the old book.
    if (QFileInfo(destination.nativePath()).exists() || QFileInfo(destination.nativePath()).isSymLink()) {
        // A locked book refuses to be replaced, as the Finder's lock does.
        if (destination.locked()) {
            errorMessage = systemError(EPERM);
            removeQuietly(staging);
            return false;
        }
        aside = freshSibling(destination, QStringLiteral("replaced"));
        if (!renameItem(*parent, destination, aside, errorMessage)) {
            removeQuietly(staging);
            return false;
        }
    }
    // If the new book cannot take the name, the old one is renamed back. That second rename
    // reports into `ignored`, so errorMessage keeps the first cause.
    if (!renameItem(*parent, staging, destination, errorMessage)) {
        QString ignored;
        if (!aside.isNull())
            renameItem(*parent, aside, destination, ignored);
        removeQuietly(staging);
        return false;
    }
    // The new book is already in place, so a leftover old copy is only logged and does not fail
    // the build.
    if (!aside.isNull()) {
        QString reason;
        if (!Tarnkit::deleteViaNSWorkspace(aside, reason))
            Tarnkit::log(QStringLiteral("helpBookMaker.make could not remove the replaced book: ") + reason);
    }

    // Reached only after the swap, so a failed build does not use up a number. Version "7" becomes
    // "8", and "1.4" becomes "2" because only the leading digits count. Info.plist is already
    // written by now, so the raised number is not in this book.
    manifest->setBookFileName(destination.name());
    manifest->setLastBuildDate(std::make_shared<kx::DateTime>(kx::DateTime::now()));
    manifest->setVersion(QString::number(leadingNumber(manifest->version()) + 1));
    manifest->save(errorMessage);
    return true;
}

// Steps 3 to 9 of a build, into `book` (a new empty folder).
bool helpBookMaker::build(const kx::FileItem& book, const kx::system::HeldFolder& held)
{
    const kx::FileItem contents = book.child(QStringLiteral("Contents"));
    const kx::FileItem resources = contents.child(QStringLiteral("Resources"));
    // Each level is opened from the held level above it, so Contents must succeed before Resources
    // is tried; a failure of either leaves its reason in errorMessage.
    const auto heldContents = madeFolderIn(held, contents, errorMessage);
    const auto heldResources = heldContents ? madeFolderIn(*heldContents, resources, errorMessage) : std::nullopt;
    if (!heldResources)
        return false;

    const QString index = indexName(manifest->Title());
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    for (std::int64_t i = 0; i < manifest->foldercount(); ++i) {
        const std::shared_ptr<kxdAppleHelpManifestFolder> entry = manifest->folder(std::uint64_t(i));
        const kx::FileItem source(entry->path());
        const QString code = entry->languageCode();
        const kx::FileItem target = resources.child(targetName(code, entry->path()));
        QString copyError;
        if (source.isNull() || !Tarnkit::copyFolderitemTo(source, target, QString(), copyError)) {
            errorMessage = copyError.trimmed().isEmpty()
                               ? QStringLiteral("Unable to copy the folder \"") + entry->path() + QStringLiteral("\".")
                               : copyError.trimmed();
            return false;
        }
        if (code.isEmpty())
            continue;
        const kx::FileItem indexFile = target.child(index);

        // This text, with paths in shell form, is what the log shows. The run below receives the
        // program and its arguments as a separate list, with native paths.
        shell.setCommandText(kHiutil + QStringLiteral(" -I corespotlight -Cavf ") + indexFile.shellPath() +
                             QLatin1Char(' ') + target.shellPath());
        Tarnkit::log(QStringLiteral("helpBookMaker.make ") + shell.commandText());
        const kx::ShellResult made = shell.run(kHiutil, {QStringLiteral("-I"), QStringLiteral("corespotlight"),
                                                         QStringLiteral("-Cavf"), indexFile.nativePath(), target.nativePath()});
        if (made.exitCode != 0) {
            errorMessage = made.output;
            return false;
        }

        shell.setCommandText(kHiutil + QStringLiteral(" -I corespotlight -Af ") + indexFile.shellPath());
        Tarnkit::log(QStringLiteral("helpBookMaker.make ") + shell.commandText());
        const kx::ShellResult listed =
            shell.run(kHiutil, {QStringLiteral("-I"), QStringLiteral("corespotlight"), QStringLiteral("-Af"), indexFile.nativePath()});
        // Overwritten for each language folder, so the last one's listing remains. It is stored
        // before the exit code is checked, so a failed listing leaves its output here too.
        anchors = listed.output;
        if (listed.exitCode != 0) {
            errorMessage = QStringLiteral("There's a problem with the help index file");
            return false;
        }

        if (manifest->indexMakeTWHelpViewer()) {
            HTMLIndexer indexer;
            indexer.siteLocalFolder = target;
            indexer.processSite();
            if (!indexer.writeIndexAsTWLexicon(target.child(QStringLiteral("TWHelpViewer.tlex")), errorMessage))
                return false;
        }
    }

    auto info = Foundation::NSMutableDictionary::createWithCapacity(20);
    // The manifest's entries are the base of Info.plist. The keys that serve only the maker are
    // then taken out, and the values set afterwards replace any merged ones of the same name.
    info->mergeIn(manifest.get());
    for (const char* key : {"languageFolders", "iconSize", "lastBuildDate", "bookFileName", "CFBundleDevelopmentRegion"})
        info->remove(QString::fromLatin1(key));
    info->value(QStringLiteral("CFBundleName"), kx::ns::String::make(manifest->Title()).get());
    info->value(QStringLiteral("HPDBookIndexPath"), kx::ns::String::make(index).get());

    const kx::FileItem iconFolder = resources.child(kIconFolder);
    if (!madeFolderIn(*heldResources, iconFolder, errorMessage))
        return false;

    const QString iconPath = manifest->iconPath();
    // validate refuses a blank icon path, so this is skipped only when make runs without it; the
    // book then gets an empty icon folder and no HPDBookIconPath from here.
    if (!iconPath.trimmed().isEmpty()) {
        kx::ns::Object* image = AppKit::NSImage_withFolderItem(kx::FileItem(iconPath));
        const auto* native = dynamic_cast<const kx::ui::appkit::NSImage*>(image);
        if (!native || native->size().width() <= 0 || native->size().height() <= 0) {
            errorMessage = failedToOpenImage(iconPath);
            return false;
        }
        // An unset size means 128. The cap is applied in 64 bits before the cast, so a huge value
        // cannot overflow the int.
        const int size = manifest->iconsize() == 0 ? 128 : int(std::min<std::uint64_t>(manifest->iconsize(), 16384));
        kx::ui::Picture picture(size, size);
        const double imageWidth = native->size().width();
        const double imageHeight = native->size().height();
        // The smaller ratio fits the whole image into the square, centred and undistorted. For 200
        // by 100 at size 128 the ratios are 0.64 and 1.28, so it is drawn 128 by 64 with 32 above
        // and below. Smaller images are enlarged.
        const double scale = std::min(size / imageWidth, size / imageHeight);
        const double drawnWidth = imageWidth * scale;
        const double drawnHeight = imageHeight * scale;
        Tarnkit::drawNSImage(picture.Graphics(), image, (size - drawnWidth) / 2, (size - drawnHeight) / 2, drawnWidth,
                             drawnHeight, 1.0, 2);
        const QString iconName = QStringLiteral("icon-") + QString::number(size) + QStringLiteral(".png");
        // Save reports failure by throwing; turning that into a false return lets make remove the
        // staging folder.
        try {
            picture.Save(iconFolder.child(iconName).nativePath(), kx::ui::Picture::Format::PNG);
        } catch (const kx::RuntimeException& failure) {
            errorMessage = failure.message();
            return false;
        }
        info->value(QStringLiteral("HPDBookIconPath"), kx::ns::String::make(kIconFolder + QLatin1Char('/') + iconName).get());
    }

    // Written last, once the index and icon paths it names are settled; its result is the result
    // of the whole build.
    return info->writeToFile(contents.child(QStringLiteral("Info.plist")), 100, errorMessage);
}
