#include "platform/tools/installer/PackageInstall.h"

#include "platform/core/BeneathRoot.h"
#include "platform/tools/archive/PackagePayload.h"
#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/Xar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <archive_entry.h>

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

QString distributionTitle(const archive::XarArchive& xar)
{
    const archive::XarEntry* entry = xar.find(QStringLiteral("Distribution"));
    if (!entry)
        return {};
    const auto text = xar.data(*entry);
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

struct Move {
    QString from;   // beneath the target volume
    QString to;
    QString aside;  // the replaced item, kept until the end
};

// The staging folder goes when the install ends, its links removed, never followed.
class Staging {
public:
    Staging(BeneathRoot& volume, const QString& name) : m_volume(volume), m_name(name) {}
    ~Staging() { m_volume.removeAll(m_name); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

private:
    BeneathRoot& m_volume;
    QString m_name;
};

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

Expected<Installed> installPackage(const QString& packagePath, const QString& targetFolder)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("The package %1 cannot be opened.").arg(packagePath));
    const QByteArray bytes = file.readAll();
    const auto xar = archive::XarArchive::read(QByteArrayView(bytes));
    if (!xar)
        return unexpected(QStringLiteral("The package is damaged: %1").arg(xar.error()));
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
    // Staged on the target volume, so that the final renames stay on it.
    QTemporaryDir made(QDir(targetFolder).filePath(QStringLiteral(".kx-installer-XXXXXX")));
    if (!made.isValid())
        return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
    made.setAutoRemove(false);
    const QString staging = QFileInfo(made.path()).fileName();
    const Staging removedAtTheEnd(*volume, staging);
    const auto shown = [&targetFolder](const QString& name) { return QDir::cleanPath(targetFolder + QLatin1Char('/') + name); };
    QList<Move> moves;
    int index = 0;
    for (const QString& component : *components) {
        const auto info = archive::componentFile(*xar, component, QStringLiteral("PackageInfo"));
        if (!info)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(info.error()));
        const auto facts = archive::readPackageInfo(*info);
        if (!facts)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(facts.error()));
        QString location;
        if (!facts->installLocation.startsWith(u'/') || !cleanBelowRoot(facts->installLocation, location))
            return unexpected(QStringLiteral("The install location %1 leaves the target volume.").arg(facts->installLocation));
        const auto payload = archive::componentFile(*xar, component, QStringLiteral("Payload"));
        if (!payload)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(payload.error()));
        const QString stage = staging + QStringLiteral("/c") + QString::number(index++);
        if (!volume->makeFolder(stage, 0700))
            return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
        auto stageFolder = volume->openFolder(stage);
        if (!stageFolder)
            return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
        archive::PayloadRules rules;
        rules.refusal = [&location](const archive::PayloadEntry& entry) { return installerRefusal(location, entry); };
        const auto top = archive::unpackPayload(*payload, *stageFolder, rules);
        if (!top)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(top.error().reason));
        const QString destination = location.mid(1);
        for (const QString& name : *top)
            moves.append({stage + QLatin1Char('/') + name, destination.isEmpty() ? name : destination + QLatin1Char('/') + name, {}});
    }
    for (const Move& move : moves) {
        if (const QString link = linkOnTheWay(*volume, move.to); !link.isEmpty())
            return unexpected(QStringLiteral("%1 cannot be written: the link %2 lies on its way").arg(shown(move.to), shown(link)));
    }

    // Every payload is in place on the volume: now the renames.
    int done = 0;
    const auto rollBack = [&] {
        for (int i = done - 1; i >= 0; --i) {
            volume->move(moves[i].to, moves[i].from);
            if (!moves[i].aside.isEmpty())
                volume->move(moves[i].aside, moves[i].to);
        }
    };
    for (Move& move : moves) {
        if (volume->kindOf(move.to) != BeneathRoot::Kind::None) {
            move.aside = staging + QStringLiteral("/replaced-") + QString::number(done);
            if (const auto aside = volume->move(move.to, move.aside); !aside) {
                move.aside.clear();
                rollBack();
                return unexpected(QStringLiteral("%1 cannot be replaced: %2").arg(shown(move.to), aside.error()));
            }
        }
        if (const auto moved = volume->move(move.from, move.to); !moved) {
            if (!move.aside.isEmpty())
                volume->move(move.aside, move.to);
            rollBack();
            return unexpected(QStringLiteral("%1 cannot be written: %2").arg(shown(move.to), moved.error()));
        }
        ++done;
    }
    Installed installed;
    installed.title = distributionTitle(*xar);
    if (installed.title.isEmpty())
        installed.title = QFileInfo(packagePath).completeBaseName();
    installed.components = int(components->size());
    return installed;
}

} // namespace kx::tools::installer
