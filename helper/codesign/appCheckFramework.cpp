/*
 * Checks the folder layout of a framework and, in a fix pass, rebuilds it. The hook chooses the
 * versioned or the flat layout by whether a Versions entry exists, and on the way sets the
 * executable and Info.plist that the base class checks afterwards. The versioned path picks one
 * version and measures Current and the top-level entries against it. Deletions and links are
 * collected in two lists and carried out last, whereas renaming a real Current folder and making
 * Resources happen at once. In a check pass both lists stay empty and nothing is written.
 */
#include "helper/codesign/appCheckFramework.h"

#include "helper/run/BundleWrites.h"

#include "platform/core/CLocale.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kVersions = QStringLiteral("Versions");
const QString kCurrent = QStringLiteral("Current");
const QString kResources = QStringLiteral("Resources");
const QString kInfoPlist = QStringLiteral("Info.plist");
const QString kExpectedResourcesTarget = QStringLiteral("Versions/Current/Resources");

const QString kKeyCheck = QStringLiteral("checkFramework");
const QString kKeyCleaned = QStringLiteral("cleaned");
const QString kKeyLinked = QStringLiteral("Made Symlink");

QString quotedFrameworkName(const QString& text)
{
    return u'"' + text + u'"';
}

// The entries of a folder, links as themselves, in name order.
QList<kx::FileItem> entriesOf(const kx::FileItem& folder)
{
    QList<kx::FileItem> entries;
    // Hidden brings in dot files, and System is what makes QDir list links whose target does not
    // exist. Without them such entries would escape the checks.
    const QStringList names =
        QDir(folder.nativePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        entries.append(folder.child(name));
    return entries;
}

// The entry of that name, letter case aside; the exact name when none is there.
kx::FileItem entryNamed(const kx::FileItem& folder, const QString& name)
{
    // The exact name is tried first, so the folder is listed only when that fails. Callers may use
    // the result as the place to create the item, and must test exists() themselves.
    const kx::FileItem exact = folder.child(name);
    if (exact.exists())
        return exact;
    for (const kx::FileItem& entry : entriesOf(folder))
        if (Tarnkit::sameText(entry.name(), name))
            return entry;
    return exact;
}

bool isLink(const kx::FileItem& item)
{
    // Looks at the entry itself, so a link whose target is gone still counts as a link.
    return QFileInfo(item.nativePath()).isSymLink();
}

bool isRealFolder(const kx::FileItem& item)
{
    const QFileInfo info(item.nativePath());
    // isDir() follows links, so a link to a folder has to be ruled out separately.
    return info.isDir() && !info.isSymLink();
}

// The text a symbolic link holds, unresolved; empty for anything else.
QString storedTarget(const kx::FileItem& item)
{
    if (item.isNull() || !isLink(item))
        return {};
    const QByteArray path = QFile::encodeName(item.nativePath());
    QByteArray buffer(4096, '\0');
    const ssize_t size = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    if (size <= 0)
        return {};
    // readlink adds no terminating zero; the returned size alone marks the end of the text, so the
    // rest of the buffer is cut off.
    return QFile::decodeName(buffer.left(size));
}

QString typeDescription(const kx::FileItem& item)
{
    return Tarnkit::UTIDescription(item);
}

// A top-level link is acceptable when it stays below Versions/Current.
bool acceptableLinkTarget(const QString& target)
{
    if (!Tarnkit::startsWithText(target, appCheckFramework::kAcceptedLinkPrefix))
        return false;
    const QStringList fields = target.split(u'/');
    // Only a whole field ".." is refused, as it could climb out again: a target with "/../" in it
    // fails, while a file name such as "a..b" passes.
    return !fields.contains(QStringLiteral(".."));
}

// A folder in Versions that holds the framework's executable, together with that executable as it
// was found there.
struct Version {
    kx::FileItem folder;
    kx::FileItem executable;
};

// A link to be made: where it stands and the text stored in it. The text is relative to the folder
// of the link, so Versions/Current holds just "A", while a link at the top level holds
// "Versions/Current/Resources".
struct Link {
    kx::FileItem location;
    QString target;
};

} // namespace

// A failure is only logged. The pass goes on, and a later write into the folder reports its own
// error.
void appCheckFramework::makeFolder(const kx::FileItem& folder)
{
    auto held = writes();
    const kx::Expected<void> made = held ? (*held)->makeFolder(folder) : kx::Expected<void>(kx::unexpected(held.error()));
    if (!made)
        run.printMessage(kKeyCheck, made.error());
}

// For messages only. The slash after the component's path stays, so an item Versions/A gives
// "/Versions/A"; a path that does not start with the component's is returned whole.
QString appCheckFramework::relativePath(const kx::FileItem& item) const
{
    const QString path = item.nativePath();
    const QString root = component.nativePath();
    return path.startsWith(root) ? path.mid(root.size()) : path;
}

void appCheckFramework::processBundle(bool checkOnly)
{
    // The lookup ignores letter case, so a folder named "versions" still selects the versioned
    // layout.
    versionsFolder = entryNamed(component, kVersions);
    if (!versionsFolder.exists()) {
        run.printMessage(kKeyCheck, quotedFrameworkName(component.name())
                                                 + QStringLiteral(" appears to be an iOS Flat Framework and not a macOS Framework."));
        checkiOSFlatFramework(checkOnly);
    } else if (isRealFolder(versionsFolder)) {
        checkMacFramework(checkOnly);
    } else {
        addIssue(-2, quotedFrameworkName(kVersions) + QStringLiteral(" should be a folder and not ") + typeDescription(versionsFolder),
                 {}, {}, false);
    }
}

void appCheckFramework::checkMacFramework(bool checkOnly)
{
    // Taken from the bundle object, or from the folder's name when the key is missing. This name
    // decides below which folders are versions and which top-level entry is the executable.
    const QString executable = executableName();
    QList<Version> versions;
    QList<kx::FileItem> toDelete;
    QList<Link> links;

    // 1. Versions: each folder holding the executable is a valid version.
    for (const kx::FileItem& entry : entriesOf(versionsFolder)) {
        if (entry.isNull())
            continue;
        if (isRealFolder(entry)) {
            const kx::FileItem inner = entryNamed(entry, executable);
            if (inner.exists()) {
                versions.append({entry, inner});
                continue;
            }
        }
        // A Current that is no version, usually the link itself, is neither reported nor put up
        // for deletion here; steps 4 and 6 deal with it.
        if (Tarnkit::sameText(entry.name(), kCurrent))
            continue;
        if (checkOnly)
            addIssue(3, typeDescription(entry) + u' ' + quotedFrameworkName(entry.name()) + QStringLiteral(" shouldn't be in Versions folder"),
                     QStringLiteral("Delete it"), entry.nativePath(), true);
        else
            toDelete.append(entry);
    }
    if (versions.isEmpty()) {
        // Returning here leaves the folder as it was: the entries collected for deletion are
        // dropped with the list, because step 10 is never reached.
        addIssue(-2, QStringLiteral("Unable to find a valid version of ") + quotedFrameworkName(executable) + u'.', {}, {}, false);
        return;
    }

    // 3. By name; a real folder "Current" last, since "Current" is to become a
    //    link and choosing it would remove the version chosen.
    std::stable_sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
        // Real folders b, A and Current come out as A, b, Current, so Current is chosen only when
        // it is the sole version or the link names it.
        const bool aCurrent = Tarnkit::sameText(a.folder.name(), kCurrent);
        const bool bCurrent = Tarnkit::sameText(b.folder.name(), kCurrent);
        if (aCurrent != bCurrent)
            return bCurrent;
        const int folded = Tarnkit::compareText(a.folder.name(), b.folder.name());
        if (folded != 0)
            return folded < 0;
        // Reached only by names that differ in letter case alone; comparing them exactly keeps the
        // order definite.
        return a.folder.name() < b.folder.name();
    });
    // The default is the first name, not the newest version: of A and B it is A, unless a Current
    // link names B.
    Version chosen = versions.first();

    // 4. The Current link.
    const kx::FileItem current = entryNamed(versionsFolder, kCurrent);
    bool currentRight = false;
    if (current.exists()) {
        const QString target = storedTarget(current);
        for (const Version& version : versions) {
            // The stored text must be the bare folder name. With versions A and B, a link holding
            // "B" keeps B and is left alone; one holding "C" or "Versions/B" matches nothing, so A
            // stays chosen and the link is remade.
            if (!target.isEmpty() && Tarnkit::sameText(version.folder.name(), target)) {
                chosen = version;
                currentRight = true;
                break;
            }
        }
    }

    // The only valid version is a real folder "Current": it moves to a free
    // version name, so that the link can take its place.
    QString chosenName = chosen.folder.name();
    if (!currentRight && Tarnkit::sameText(chosenName, kCurrent)) {
        QString freeName;
        // Names are compared without letter case, and entries due for deletion still count as
        // taken because they go only in step 10. With a stray file "a" beside Current, the version
        // therefore becomes B.
        for (char letter = 'A'; letter <= 'Z' && freeName.isEmpty(); ++letter)
            if (!entryNamed(versionsFolder, QString(QChar(letter))).exists())
                freeName = QString(QChar(letter));
        if (freeName.isEmpty()) {
            addIssue(-2, QStringLiteral("Unable to find a free version name for ") + quotedFrameworkName(QStringLiteral("Versions/Current")) + u'.',
                     {}, chosen.folder.nativePath(), false);
            return;
        }
        chosenName = freeName;
        // A check pass moves nothing: chosen still names the folder Current, and only chosenName
        // holds the new letter for the message in step 6.
        if (!checkOnly) {
            const kx::FileItem renamed = versionsFolder.child(freeName);
            auto held = writes();
            const kx::Expected<void> moved = held ? (*held)->rename(chosen.folder, renamed)
                                                  : kx::Expected<void>(kx::unexpected(held.error()));
            if (!moved) {
                addIssue(-2,
                         QStringLiteral("Unable to rename ") + quotedFrameworkName(relativePath(chosen.folder)) + QStringLiteral(" to ")
                             + quotedFrameworkName(relativePath(renamed)) + QStringLiteral(": ") + moved.error(),
                         {}, chosen.folder.nativePath(), false);
                // Nothing has been deleted or linked yet, so giving up here leaves the framework
                // as it was found.
                return;
            }
            run.printMessage(kKeyCheck, QStringLiteral("Renamed ") + quotedFrameworkName(relativePath(chosen.folder))
                                                     + QStringLiteral(" to ") + quotedFrameworkName(relativePath(renamed)) + u'.');
            // The old items still point into Versions/Current, where the link is about to stand,
            // so both are built again from the new folder.
            chosen = {renamed, renamed.child(chosen.executable.name())};
        }
    }
    // Replaces what the base class took from the bundle object, so the property list is checked
    // against the executable of the chosen version.
    executableFile = chosen.executable;

    // 5. Resources of the chosen version.
    const QString versionPath = kVersions + u'/' + chosen.folder.name() + u'/';
    const kx::FileItem resources = entryNamed(chosen.folder, kResources);
    if (resources.exists()) {
        // The file need not exist. The base class reports it missing in a check pass and starts a
        // new one at this place in a fix pass.
        infoPlistFile = entryNamed(resources, kInfoPlist);
    } else if (checkOnly) {
        addIssue(-2, quotedFrameworkName(kResources) + QStringLiteral(" folder is missing"),
                 QStringLiteral("Add a ") + quotedFrameworkName(kResources) + QStringLiteral(" folder to ") + quotedFrameworkName(versionPath) + u'.',
                 resources.nativePath(), true);
        addIssue(-2, quotedFrameworkName(QStringLiteral("Resources/Info.plist")) + QStringLiteral(" is missing"),
                 QStringLiteral("Add a ") + quotedFrameworkName(kInfoPlist) + QStringLiteral(" file to ")
                     + quotedFrameworkName(versionPath + QStringLiteral("Resources/")) + u'.',
                 resources.nativePath(), true);
        // With no file set, the base class also treats the Info.plist as missing.
        infoPlistFile = kx::FileItem();
    } else {
        // Must happen now and not with the links at the end: infoPlistFile points into this
        // folder, and the base class saves there once the hook returns.
        makeFolder(resources);
        infoPlistFile = resources.child(kInfoPlist);
    }

    // 6. Current must name the chosen version.
    if (!currentRight) {
        // An existing entry keeps its own spelling and is removed in step 11 before the link is
        // made. This also applies to a real folder Current that stands beside the chosen version.
        const kx::FileItem location = current.exists() ? current : versionsFolder.child(kCurrent);
        if (checkOnly)
            addIssue(4,
                     quotedFrameworkName(QStringLiteral("Versions/Current")) + QStringLiteral(" should be a Symbolic link pointing to ")
                         + quotedFrameworkName(chosenName) + u'.',
                     QStringLiteral("Make a Symbloc link at the location pointing to ") + quotedFrameworkName(chosenName) + u'.',
                     location.nativePath(), true);
        else
            links.append({location, chosenName});
    }

    // 7. The top level.
    kx::FileItem topExecutable;
    kx::FileItem topResources;
    for (const kx::FileItem& entry : entriesOf(component)) {
        if (entry.isNull() || Tarnkit::sameText(entry.name(), kVersions))
            continue;
        // Set aside whatever it is, link or real file. It is never put up for deletion; step 8 has
        // it replaced if it is not the right link.
        if (Tarnkit::sameText(entry.name(), executable)) {
            topExecutable = entry;
            continue;
        }
        if (Tarnkit::sameText(entry.name(), kResources)) {
            topResources = entry;
            continue;
        }
        // An alias that is no symbolic link has no stored text, so its target comes out empty.
        if (isLink(entry) || entry.isAlias()) {
            const QString target = storedTarget(entry);
            if (acceptableLinkTarget(target))
                continue;
            if (checkOnly)
                addIssue(3,
                         typeDescription(entry) + u' ' + quotedFrameworkName(entry.name()) + QStringLiteral(" points to ") + quotedFrameworkName(target)
                             + QStringLiteral(" which should be within ") + quotedFrameworkName(kAcceptedLinkPrefix) + u'.',
                         QStringLiteral("Delete it"), entry.nativePath(), true);
            else
                toDelete.append(entry);
            continue;
        }
        if (checkOnly)
            addIssue(3, typeDescription(entry) + u' ' + quotedFrameworkName(entry.name()) + QStringLiteral(" shouldn't be in bundle root"),
                     QStringLiteral("Delete it"), entry.nativePath(), true);
        else
            toDelete.append(entry);
    }

    // 8. The executable link.
    const QString expectedExecutable = QStringLiteral("Versions/Current/") + executable;
    const kx::FileItem executableLocation = topExecutable.isNull() ? component.child(executable) : topExecutable;
    // A missing entry and a real file both give an empty target here, so each leads to a new link,
    // as does a link with another text.
    if (!Tarnkit::sameText(storedTarget(topExecutable), expectedExecutable)) {
        if (checkOnly)
            addIssue(4,
                     quotedFrameworkName(executable) + QStringLiteral(" should be a Symbolic Link pointing to ") + quotedFrameworkName(expectedExecutable) + u'.',
                     QStringLiteral("Remake it"), executableLocation.nativePath(), true);
        else
            links.append({executableLocation, expectedExecutable});
    }

    // 9. The Resources link.
    const kx::FileItem resourcesLocation = topResources.isNull() ? component.child(kResources) : topResources;
    // Same rule as for the executable: a real Resources folder at the top level is replaced by the
    // link, not merged into the version.
    if (!Tarnkit::sameText(storedTarget(topResources), kExpectedResourcesTarget)) {
        if (checkOnly)
            addIssue(4,
                     quotedFrameworkName(QStringLiteral("Resoruces")) + QStringLiteral(" should be a Symbolic Link pointing to ")
                         + quotedFrameworkName(kExpectedResourcesTarget) + u'.',
                     QStringLiteral("Remake it"), resourcesLocation.nativePath(), true);
        else
            links.append({resourcesLocation, kExpectedResourcesTarget});
    }

    // 10. Deletions (a failure leaves the item; nothing is reported).
    //     Every removal and link goes beneath the held folder, so a link on
    //     the way that leads out is refused, never followed.
    for (const kx::FileItem& item : toDelete) {
        // Logged before the attempt, so the line says what was due for removal, not that it is
        // gone.
        run.printMessage(kKeyCleaned, relativePath(item));
        if (auto held = writes())
            (void)(*held)->remove(item);
    }

    // 11. Links, relative, with the target text as given.
    for (const Link& link : links) {
        auto held = writes();
        kx::Expected<void> made = held ? kx::Expected<void>() : kx::Expected<void>(kx::unexpected(held.error()));
        // exists() follows links and is false for one whose target is gone; the second test
        // catches that, since the old link would stand in the way of the new one.
        if (made && (QFileInfo(link.location.nativePath()).exists() || QFileInfo(link.location.nativePath()).isSymLink()))
            made = (*held)->remove(link.location);
        // Each step runs only if the one before succeeded, so a failed removal is not followed by
        // an attempt to link, and the first error is the one printed. The remaining links are
        // still tried.
        if (made)
            made = (*held)->makeLink(link.location, link.target);
        if (made)
            run.printMessage(kKeyLinked, relativePath(link.location) + u'\t' + link.target);
        else
            run.printTagged(QStringLiteral("!MakingSymLink"), {made.error(), relativePath(link.location)});
    }
}

void appCheckFramework::checkiOSFlatFramework(bool checkOnly)
{
    // 1. Resources.
    kx::FileItem resources = entryNamed(component, kResources);
    // Without a Resources folder a check pass still goes on: infoPlistFile then names a path that
    // does not exist, which the base class counts as missing.
    if (!resources.exists()) {
        if (checkOnly) {
            addIssue(-2, quotedFrameworkName(kResources) + QStringLiteral(" folder is missing"),
                     QStringLiteral("Add a ") + quotedFrameworkName(kResources) + QStringLiteral(" folder to the bundle."),
                     component.nativePath(), true);
        } else {
            makeFolder(resources);
            run.printMessage(kKeyCheck, QStringLiteral("Created a ") + quotedFrameworkName(kResources) + QStringLiteral(" folder."));
        }
    }
    // 2.
    infoPlistFile = entryNamed(resources, kInfoPlist);

    // 3., 4. The executable's name, from the Info.plist when it has one.
    QString executable = Tarnkit::nameWithoutExtension(component);
    // The bundle object was made before this hook ran, so it does not show a Resources folder
    // created just above.
    const componentBundle* object = bundleObject();
    const kx::ns::Ref<kx::ns::Dictionary> info = object ? object->infoDictionary() : nullptr;
    // This issue and the next are recorded in a fix pass too; the base class then writes the
    // missing file or key itself. Until then the name comes from the folder, so Foo.framework
    // looks for Foo.
    if (!info) {
        addIssue(-2, quotedFrameworkName(kInfoPlist) + QStringLiteral(" is missing"),
                 QStringLiteral("Add a ") + quotedFrameworkName(kInfoPlist) + QStringLiteral(" file to the bundle."), component.nativePath(),
                 true);
    } else if (!object->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable"))) {
        addIssue(-2, quotedFrameworkName(kInfoPlist) + QStringLiteral(" is missing a key"),
                 QStringLiteral("Add CFBundleExecutable to the ") + quotedFrameworkName(kInfoPlist) + QStringLiteral(" file to the bundle."),
                 component.nativePath(), true);
    } else {
        executable = Tarnkit::RadoValue(object->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable"))).toString();
        // An empty path leaves executableFile alone; if nothing has set it, the entry of that name
        // directly in the framework folder is used.
        if (!object->executablePath().isEmpty())
            executableFile = kx::FileItem(object->executablePath());
    }
    // 5., 6.
    if (executableFile.isNull())
        executableFile = entryNamed(component, executable);
    // The item is kept even when it does not exist, so the base class still goes on to the
    // property list and compares CFBundleExecutable with this item's name.
    if (!executableFile.exists())
        addIssue(-2, QStringLiteral("Unable to find a valid version of ") + quotedFrameworkName(executable) + u'.', {}, {}, false);
}

