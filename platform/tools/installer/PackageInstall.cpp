#include "platform/tools/installer/PackageInstall.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/system/UniformTypes.h"
#include "platform/tools/archive/FolderWhereabouts.h"
#include "platform/tools/archive/InterruptionsHeld.h"
#include "platform/tools/archive/PackagePayload.h"
#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/RunRecord.h"
#include "platform/tools/archive/StateFolderGuard.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/installer/VolumeChanges.h"
#include "platform/tools/pkgutil/PackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QXmlStreamReader>

#include <archive_entry.h>

#include <stdio.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace kx::tools::installer {

namespace {

// Cleans a path in macOS terms; false when it climbs above "/".
bool cleanBelowRoot(const QString& path, QString& cleaned)
{
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    cleaned = QLatin1Char('/') + parts.join(u'/');
    return true;
}

constexpr std::uint64_t kMostKilobytes = std::numeric_limits<std::uint64_t>::max() / 1024;

// The bytes an ordinary user may still write on the volume of `folder`;
// nothing when the system cannot tell.
std::optional<std::uint64_t> freeBytes(const QString& folder)
{
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        return std::nullopt;
    const std::uint64_t blocks = volume.f_bavail;
    const std::uint64_t size = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    if (size == 0)
        return std::nullopt;
    return blocks > std::numeric_limits<std::uint64_t>::max() / size ? std::numeric_limits<std::uint64_t>::max() : blocks * size;
}

QString distributionTitle(const archive::XarArchive& xar)
{
    const archive::XarEntry* entry = xar.find(QStringLiteral("Distribution"));
    if (!entry)
        return {};
    const auto text = xar.data(*entry, archive::kMostPackageXmlBytes);
    if (!text)
        return {};
    QXmlStreamReader xml(*text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("title"))
            return xml.readElementText().trimmed();
    }
    return {};
}

// Why the installer refuses an entry of a component installed at `installLocation`.
QString installerRefusal(const QString& installLocation, const archive::PayloadEntry& entry)
{
    if (!entry.hardLinkTarget.isEmpty())
        return QStringLiteral("%1: hard links are not installed").arg(entry.path);
    if (entry.type != AE_IFREG && entry.type != AE_IFDIR && entry.type != AE_IFLNK)
        return QStringLiteral("%1: only files, folders and symbolic links are installed").arg(entry.path);
    return refusalOf(installLocation, entry.path, entry.type == AE_IFLNK ? entry.linkTarget : QString());
}

const QString kRecordKind = QStringLiteral("installs");

// The staging folder goes when the install ends, emptied through its own
// descriptor (its links removed, never followed) and its name removed only
// while it leads to that folder; unless it is kept because it holds what
// could not be put back.
class Staging {
public:
    Staging(BeneathRoot& volume, BeneathRoot& folder, const QString& name)
        : m_volume(volume), m_folder(folder), m_name(name), m_identity(folder.identity())
    {
        // Without a private place for the record (no home of the user's
        // own), a run killed outright leaves its folder for the user.
        if (auto record = archive::RunRecord::begin(kRecordKind, volume, folder, name))
            m_record = std::move(*record);
    }
    ~Staging()
    {
        // Once the folder is gone, or kept and said so: no later run looks
        // at it again.
        const auto ended = qScopeGuard([this] {
            if (m_record)
                m_record->end();
        });
        if (m_kept || !m_folder.removeContents())
            return;
        // Moved away within the volume by someone else: removed where it went.
        const QString name = archive::whereaboutsOf(m_volume, m_folder, m_name).name;
        if (!name.isEmpty())
            m_volume.removeFolderIfItIs(name, m_identity);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    void keep() { m_kept = true; }

    // Written before the merge begins: from then on the folder may hold what
    // the merge replaced.
    void merging()
    {
        if (m_record)
            m_record->write("merging");
    }

    // Whether the staging folder's name still leads to the folder held:
    // anyone else who may write the volume's top could have put another there.
    bool inPlace() const
    {
        const auto named = m_volume.identityOf(m_name);
        return named && *named == m_identity;
    }

private:
    BeneathRoot& m_volume;
    BeneathRoot& m_folder;
    QString m_name;
    BeneathRoot::Identity m_identity;
    bool m_kept = false;
    std::optional<archive::RunRecord> m_record;
};

const QString kStagingPrefix = QStringLiteral(".kx-installer-");

bool isComponentFolderName(const QString& name)
{
    return name.size() > 1 && name.startsWith(u'c') && std::all_of(name.begin() + 1, name.end(), [](QChar c) { return c.isDigit(); });
}

// What a killed installation left on the volume, dealt with by the rule of
// RunRecord.h: only a record that holds its seal and names a staging folder
// at the volume's top is acted on, and only while that is the very folder
// the run made, holding its token and nothing but the component folders it
// makes, all empty: those and the folder go, said in one line. One whose
// component folders hold anything (what the payload unpacked, or whatever
// was put there since) stays and is named at each installation until it is
// gone, as does one whose run had begun to merge. Each line on standard
// error.
void removeWhatKilledInstallsLeft(BeneathRoot& volume, const QString& shown)
{
    const auto say = [](const QString& text) {
        const QByteArray line = (QStringLiteral("installer: ") + text + QLatin1Char('\n')).toUtf8();
        ::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    };
    QStringList refused;
    std::vector<archive::RunRecord::Dead> dead = archive::RunRecord::deadRunsInto(kRecordKind, volume, kStagingPrefix, refused);
    for (const QString& text : std::as_const(refused))
        say(text);
    if (dead.empty())
        return;
    if (archive::RunRecord::othersMayWrite(volume)) {
        say(shown + QStringLiteral(": what an interrupted installation left on this volume is passed over: others may "
                                   "write in it"));
        return;
    }
    for (archive::RunRecord::Dead& run : dead) {
        const QString folder = QDir::cleanPath(shown + QLatin1Char('/') + run.folderName());
        if (run.lines().contains("merging")) {
            if (volume.kindOf(run.folderName()) != BeneathRoot::Kind::None)
                say(folder + QStringLiteral(": an interrupted installation may keep what it replaced here; left as it is"));
            run.forget();
            continue;
        }
        QStringList components;
        if (const auto there = volume.openFolder(run.folderName())) {
            for (const QString& name : there->entryNames().value_or(QStringList()))
                if (isComponentFolderName(name))
                    components << name;
        }
        auto held = run.openFolder(volume, components);
        if (!held) {
            if (!held.error().endsWith(QStringLiteral(": it is gone")))
                say(QDir::cleanPath(shown + QLatin1Char('/') + held.error()) + QStringLiteral("; left as it is"));
            run.forget();
            continue;
        }
        // Each component folder goes only while it is an empty folder: a
        // removal that meets anything in it fails and leaves it.
        QString holding;
        for (const QString& name : std::as_const(components)) {
            const auto inner = held->openFolder(name);
            const auto inside = inner ? inner->entryNames() : Expected<QStringList>(unexpected(inner.error()));
            if (!inside || !inside->isEmpty()) {
                holding = name;
                break;
            }
        }
        if (holding.isEmpty()) {
            for (const QString& name : std::as_const(components)) {
                const auto identity = held->identityOf(name);
                if (!identity || !held->removeFolderIfItIs(name, *identity)) {
                    holding = name;
                    break;
                }
            }
        }
        if (!holding.isEmpty()) {
            // Kept, with its record: named again until the user removes it.
            say(folder + QStringLiteral(": an interrupted installation left what it unpacked here (in %1); left as it is")
                             .arg(holding));
            continue;
        }
        held->removeAll(archive::RunRecord::tokenFileName());
        if (volume.removeFolderIfItIs(run.folderName(), held->identity()))
            say(folder + QStringLiteral(": removed; an interrupted installation made it, and it held nothing"));
        else
            say(folder + QStringLiteral(": an interrupted installation made it, and it cannot be removed; left as it is"));
        run.forget();
    }
}

// The link standing in the volume on the way to `to`, or empty. The moves
// refuse such a link themselves; asking first leaves the volume untouched.
QString linkOnTheWay(const BeneathRoot& volume, const QString& to)
{
    const QStringList parts = to.split(u'/', Qt::SkipEmptyParts);
    QString way;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        way += (way.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
        const BeneathRoot::Kind kind = volume.kindOf(way);
        if (kind == BeneathRoot::Kind::Link)
            return way;
        if (kind != BeneathRoot::Kind::Folder)
            break;
    }
    return {};
}

// A folder the platform treats as one item: an application, a framework, a
// plug-in, any bundle or package by its extension. A payload's bundle
// replaces the one installed whole, so nothing of an older version stays in it.
bool isBundle(const QString& name)
{
    const QString extension = QFileInfo(name).suffix();
    if (extension.isEmpty())
        return false;
    const QString type = system::uti::identifierForExtension(extension);
    return system::uti::conformsTo(type, QStringLiteral("com.apple.bundle"))
        || system::uti::conformsTo(type, QStringLiteral("com.apple.package"));
}

// Installs what a payload staged as the volume's items, as the platform's
// installer does: a folder that is not a bundle merges into the folder
// standing there, item by item; anything else (a file, a link, a bundle)
// replaces only the item of its own name, which is set aside; what the
// payload does not name stays. Every change is recorded, to be undone when a
// later step fails.
class Merge {
public:
    Merge(BeneathRoot& volume, const BeneathRoot& staging, VolumeChanges& changes, const QString& targetFolder,
          const archive::StateFolderGuard& stateFolders)
        : m_volume(volume), m_staging(staging), m_changes(changes), m_targetFolder(targetFolder), m_stateFolders(stateFolders)
    {
    }

    Expected<void> install(const QString& from, const QString& to)
    {
        // The folders on the way, known by identity: no item lands in the
        // program's own state folders, nor replaces one.
        const QString state = m_stateFolders.onTheWay(m_volume, to.contains(u'/') ? to.section(u'/', 0, -2) : QString());
        if (!state.isEmpty())
            return unexpected(QStringLiteral("%1: %2").arg(shown(to), archive::StateFolderGuard::refusal(state)));
        if (const QString link = linkOnTheWay(m_volume, to); !link.isEmpty())
            return unexpected(QStringLiteral("%1 cannot be written: the link %2 lies on its way").arg(shown(to), shown(link)));
        if (const QString kept = keptByName(to); !kept.isEmpty())
            return unexpected(QStringLiteral("%1: %2").arg(shown(to), archive::StateFolderGuard::refusal(kept)));
        const BeneathRoot::Kind standing = m_volume.kindOf(to);
        const bool folder = m_staging.kindOf(from) == BeneathRoot::Kind::Folder;
        const bool merged = folder && !isBundle(to) && (standing == BeneathRoot::Kind::Folder || standing == BeneathRoot::Kind::Link);
        if (standing == BeneathRoot::Kind::Folder && !merged) {
            const auto identity = m_volume.identityOf(to);
            if (const QString replaced = identity ? m_stateFolders.which(*identity) : QString(); !replaced.isEmpty())
                return unexpected(QStringLiteral("%1: %2").arg(shown(to), archive::StateFolderGuard::refusal(replaced)));
        }
        if (merged) {
            // Nothing is merged through a link: its items find it on their way.
            for (const QString& name : itemsOf(from)) {
                if (auto merged = install(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name); !merged)
                    return merged;
            }
            return {};
        }
        // A file or link never takes the place of a folder that is not one
        // item: everything in it would go.
        if (!folder && standing == BeneathRoot::Kind::Folder && !isBundle(to))
            return unexpected(QStringLiteral("%1 cannot be replaced: it is a folder, and only a folder merges into it").arg(shown(to)));
        if (auto made = m_changes.makeFoldersOnTheWay(to); !made)
            return unexpected(QStringLiteral("%1 cannot be written: %2").arg(shown(to), made.error()));
        if (standing != BeneathRoot::Kind::None) {
            if (auto aside = m_changes.setAside(to); !aside)
                return unexpected(QStringLiteral("%1 cannot be replaced: %2").arg(shown(to), aside.error()));
        }
        if (auto moved = m_changes.moveIn(from, to); !moved)
            return unexpected(QStringLiteral("%1 cannot be written: %2").arg(shown(to), moved.error()));
        return {};
    }

private:
    QString shown(const QString& name) const { return QDir::cleanPath(m_targetFolder + QLatin1Char('/') + name); }

    // The names in a staged folder, in name order so that every run installs
    // in the same order; `from` was found to be a folder, not a link, and is
    // listed through the staging folder's descriptor.
    QStringList itemsOf(const QString& from) const
    {
        auto folder = m_staging.openFolder(from);
        auto names = folder ? folder->entryNames() : Expected<QStringList>(unexpected(folder.error()));
        if (!names)
            return {};
        std::sort(names->begin(), names->end());
        return *names;
    }

    BeneathRoot& m_volume;
    const BeneathRoot& m_staging;
    VolumeChanges& m_changes;
    QString m_targetFolder;
    const archive::StateFolderGuard& m_stateFolders;

    // The place kept by its name that `to` would be, or empty.
    QString keptByName(const QString& to) const
    {
        const QString folder = to.contains(u'/') ? to.section(u'/', 0, -2) : QStringLiteral(".");
        auto held = m_volume.openFolder(folder);
        return held ? m_stateFolders.whichEntry(held->identity(), to.section(u'/', -1)) : QString();
    }
};

struct Staged {
    QString from;   // beneath the staging folder
    QString to;
};

} // namespace

QString refusalOf(const QString& installLocation, const QString& entryPath, const QString& linkTarget)
{
    if (entryPath.startsWith(u'/'))
        return QStringLiteral("%1: an absolute path in the payload").arg(entryPath);
    if (entryPath.split(u'/').contains(QStringLiteral("..")))
        return QStringLiteral("%1: a path that climbs out of the install location").arg(entryPath);
    if (linkTarget.isEmpty())
        return {};
    if (linkTarget.startsWith(u'/'))
        return QStringLiteral("%1: a link to the absolute path %2").arg(entryPath, linkTarget);
    QString cleaned;
    const QString folder = QFileInfo(installLocation + QLatin1Char('/') + entryPath).path();
    if (!cleanBelowRoot(folder + QLatin1Char('/') + linkTarget, cleaned))
        return QStringLiteral("%1: a link that leaves the volume (%2)").arg(entryPath, linkTarget);
    return {};
}

namespace {

// A signed package is installed only when its signature verifies and its
// chain is trusted, as pkgutil judges it; an unsigned one is installed as it
// is. Empty when the package may be installed; otherwise the reason.
QString signatureRefusal(const QString& name, const archive::XarArchive& xar)
{
    // The words the platform's installer gives an untrusted package, then why.
    const QString untrusted = QStringLiteral("The package \u201C%1\u201D is untrusted: ").arg(name);
    const pkg::PackageSignature signature = pkg::judgeSignature(xar);
    switch (signature.verdict) {
    case pkg::SignatureVerdict::Unsigned:
    case pkg::SignatureVerdict::DeveloperId:
    case pkg::SignatureVerdict::Trusted:
        return {};
    case pkg::SignatureVerdict::BadSignature:
        return untrusted + QStringLiteral("its signature does not match its table of contents, so what it holds may "
                                          "have been changed since it was signed. Nothing was installed.");
    case pkg::SignatureVerdict::Expired:
        return untrusted + QStringLiteral("it was signed with a certificate that has expired (%1). Nothing was installed.")
                               .arg(signature.problem);
    case pkg::SignatureVerdict::Untrusted:
        return untrusted + QStringLiteral("its certificate chain leads to no root this Mac trusts (%1). Nothing was "
                                          "installed.").arg(signature.problem);
    }
    return {};
}

Expected<Installed> installOrThrow(const QString& packagePath, const QString& targetFolder,
                                   const volatile std::sig_atomic_t* interrupted)
{
    const auto stopped = [interrupted] { return interrupted && *interrupted != 0; };
    const QString kInterrupted = QStringLiteral("The installation was interrupted.");
    // A named pipe or a device is refused at once, never waited on.
    QFile file;
    QString reason;
    if (!kx::openRegularFile(packagePath, file, reason))
        return unexpected(QStringLiteral("The package %1 cannot be opened: %2.").arg(packagePath, reason));
    const QByteArray bytes = file.readAll();
    const auto xar = archive::XarArchive::read(QByteArrayView(bytes));
    if (!xar)
        return unexpected(QStringLiteral("The package is damaged: %1").arg(xar.error()));
    if (const QString refusal = signatureRefusal(QFileInfo(packagePath).fileName(), *xar); !refusal.isEmpty())
        return unexpected(refusal);
    const auto components = archive::componentPackages(*xar);
    if (!components)
        return unexpected(QStringLiteral("The package is damaged: %1").arg(components.error()));
    const QFileInfo target(targetFolder);
    if (!target.isDir())
        return unexpected(QStringLiteral("The target volume %1 does not exist.").arg(targetFolder));

    // Everything below is written beneath the target volume, never through a
    // link, neither one of the payload's nor one standing in the volume.
    auto volume = BeneathRoot::open(targetFolder);
    if (!volume)
        return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
    removeWhatKilledInstallsLeft(*volume, targetFolder);
    // Staged on the target volume, so that the final renames stay on it, in
    // a folder held by its descriptor from its making: every write into it
    // and every move out of it goes through that descriptor, never its name.
    auto stagingFolder = volume->makeUniqueFolder(kStagingPrefix);
    if (!stagingFolder)
        return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
    const QString staging = stagingFolder->path().section(u'/', -1);
    Staging removedAtTheEnd(*volume, *stagingFolder, staging);
    // What every component states it installs is known, and checked against
    // the volume's free space, before anything is written.
    struct Component {
        QString location;
        const archive::XarEntry* payload;
        archive::PayloadLimit limit;
    };
    QList<Component> planned;
    std::uint64_t statedBytes = 0;
    for (const QString& component : *components) {
        const auto info = archive::componentFile(*xar, component, QStringLiteral("PackageInfo"), archive::kMostPackageXmlBytes);
        if (!info)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(info.error()));
        const auto facts = archive::readPackageInfo(*info);
        if (!facts)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(facts.error()));
        QString location;
        if (!facts->installLocation.startsWith(u'/') || !cleanBelowRoot(facts->installLocation, location))
            return unexpected(QStringLiteral("The install location %1 leaves the target volume.").arg(facts->installLocation));
        // Each payload is read as it is unpacked, one component at a time.
        const auto payload = archive::componentEntry(*xar, component, QStringLiteral("Payload"));
        if (!payload)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(payload.error()));
        archive::PayloadLimit limit;
        limit.entries = facts->numberOfFiles;
        if (facts->installKBytes) {
            limit.bytes = *facts->installKBytes > kMostKilobytes ? std::numeric_limits<std::uint64_t>::max()
                                                                 : *facts->installKBytes * 1024;
            limit.stated = true;
            statedBytes = limit.bytes > std::numeric_limits<std::uint64_t>::max() - statedBytes
                ? std::numeric_limits<std::uint64_t>::max()
                : statedBytes + limit.bytes;
        }
        planned.append({location, *payload, limit});
    }
    if (const auto free = freeBytes(targetFolder); free && statedBytes > *free)
        return unexpected(QStringLiteral("There is not enough space on the target volume %1: the package needs %2 KB, "
                                         "and %3 KB are free.")
                              .arg(targetFolder)
                              .arg(statedBytes / 1024 + (statedBytes % 1024 != 0))
                              .arg(*free / 1024));

    QList<Staged> staged;
    int index = 0;
    // Components that state nothing share one cap.
    std::uint64_t unstatedWritten = 0;
    for (const Component& component : std::as_const(planned)) {
        const QString& location = component.location;
        const QString stage = QStringLiteral("c") + QString::number(index++);
        if (!stagingFolder->makeFolder(stage, 0700))
            return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
        auto stageFolder = stagingFolder->openFolder(stage);
        if (!stageFolder)
            return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
        archive::PayloadRules rules;
        rules.refusal = [&location, &stopped, &kInterrupted](const archive::PayloadEntry& entry) {
            return stopped() ? kInterrupted : installerRefusal(location, entry);
        };
        rules.limit = component.limit;
        if (!rules.limit.stated)
            rules.limit.bytes -= std::min(unstatedWritten, rules.limit.bytes);
        auto payload = xar->open(*component.payload);
        if (!payload)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(payload.error()));
        const auto unpacked = archive::unpackPayload([&payload] { return payload->next(); }, *stageFolder, rules);
        if (stopped())
            return unexpected(kInterrupted);
        if (!unpacked && unpacked.error().writeFailed)
            return unexpected(QStringLiteral("The installer cannot write to %1: %2").arg(targetFolder, unpacked.error().reason));
        if (!unpacked)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(unpacked.error().reason));
        // What the unpacking left unread is checked too: the payload's size
        // and checksum hold for all of it, and nothing staged is merged before.
        if (const auto finished = payload->finish(); !finished)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(finished.error()));
        if (!rules.limit.stated)
            unstatedWritten += unpacked->bytes;
        const QString destination = location.mid(1);
        for (const QString& name : unpacked->top)
            staged.append({stage + QLatin1Char('/') + name, destination.isEmpty() ? name : destination + QLatin1Char('/') + name});
    }

    // Every payload is staged on the volume: now it is merged in, all or
    // nothing. What is replaced stays in the staging folder until every step
    // has succeeded; a step that fails puts back what the earlier ones changed.
    if (!removedAtTheEnd.inPlace())
        return unexpected(QStringLiteral("The installer's folder %1 was moved or replaced while the packages were unpacked.")
                              .arg(QDir::cleanPath(targetFolder + QLatin1Char('/') + staging)));
    // A merge, once begun, ends (in place or put back) before an interruption
    // is acted on.
    const kx::archive::InterruptionsHeld held;
    if (stopped())
        return unexpected(kInterrupted);
    removedAtTheEnd.merging();
    VolumeChanges changes(*volume, *stagingFolder);
    const archive::StateFolderGuard stateFolders = archive::StateFolderGuard::find();
    if (const QString state = stateFolders.around(*volume); !state.isEmpty())
        return unexpected(QStringLiteral("The installer cannot write to %1: %2.")
                              .arg(targetFolder, archive::StateFolderGuard::refusal(state)));
    Merge merge(*volume, *stagingFolder, changes, targetFolder, stateFolders);
    for (const Staged& item : staged) {
        if (auto installed = merge.install(item.from, item.to); !installed) {
            const QStringList stuck = changes.undo();
            if (stuck.isEmpty())
                return unexpected(installed.error());
            removedAtTheEnd.keep();
            return unexpected(QStringLiteral("%1; not everything could be put back (%2), what was replaced is kept in %3")
                                  .arg(installed.error(), stuck.join(QStringLiteral("; ")),
                                       QDir::cleanPath(targetFolder + QLatin1Char('/') + staging)));
        }
    }
    Installed installed;
    installed.title = distributionTitle(*xar);
    if (installed.title.isEmpty())
        installed.title = QFileInfo(packagePath).completeBaseName();
    installed.components = int(components->size());
    return installed;
}

} // namespace

Expected<Installed> installPackage(const QString& packagePath, const QString& targetFolder,
                                   const volatile std::sig_atomic_t* interrupted)
{
    // Memory that runs out is the package's refusal, not the installer's end;
    // what was staged goes as the stack unwinds.
    try {
        return installOrThrow(packagePath, targetFolder, interrupted);
    } catch (const std::bad_alloc&) {
        return unexpected(QStringLiteral("The package %1 cannot be installed: there is not enough memory to read it.").arg(packagePath));
    }
}

} // namespace kx::tools::installer
