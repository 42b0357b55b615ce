#include "helper/run/BundleWrites.h"

#include "platform/core/AtOnce.h"
#include "platform/core/CLocale.h"
#include "platform/system/HeldFolder.h"
#include "shared/kit/FileLinks.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace kxhelper {

kx::Expected<std::shared_ptr<BundleWrites>> BundleWrites::hold(const QString& root)
{
    auto held = kx::BeneathRoot::open(QDir::cleanPath(root));
    if (!held)
        return kx::unexpected(held.error());
    const QString canonical = QFileInfo(held->heldPath()).symLinkTarget();
    return std::shared_ptr<BundleWrites>(new BundleWrites(std::move(*held), QDir::cleanPath(canonical)));
}

BundleWrites::LinkOut BundleWrites::mainPlaceLeadingOut(const QString& executable) const
{
    QStringList names{QStringLiteral("Contents"), QStringLiteral("Contents/MacOS")};
    // A name with a "/" or "..", which no bundle's executable has, is looked
    // at as it would be walked: each link on its way counts.
    if (!executable.isEmpty())
        names << QStringLiteral("Contents/MacOS/") + executable;
    for (const QString& name : names) {
        const auto within = m_root.nameWithin(name, true);
        if (within)
            continue;
        // Which link it was: the refusal names it, but the caller wants the
        // place the user knows, which is the first one of the three.
        QString target;
        const QString full = m_root.path() + QLatin1Char('/') + name;
        if (QFileInfo(full).isSymLink())
            target = QFileInfo(full).symLinkTarget();
        return {name, target.isEmpty() ? within.error() : target};
    }
    return {};
}

kx::Expected<QString> BundleWrites::nameOf(const kx::FileItem& file) const
{
    const QString path = QDir::cleanPath(file.nativePath());
    for (const QString& root : {m_cleanRoot, m_canonical}) {
        if (root.isEmpty())
            continue;
        // The held folder itself (its own mode reset, its top made): ".".
        if (path == root)
            return QStringLiteral(".");
        if (path.startsWith(root + QLatin1Char('/')))
            return path.mid(root.size() + 1);
    }
    return kx::unexpected(QStringLiteral("\"%1\" lies outside \"%2\"").arg(file.nativePath(), m_root.path()));
}

kx::Expected<void> BundleWrites::replaceFile(const kx::FileItem& file, const QByteArray& bytes)
{
    auto name = within(file, false);
    if (!name)
        return kx::unexpected(name.error());
    auto written = m_root.replaceFile(*name, bytes, 0644, m_syncEachWrite);
    if (!written)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + written.error());
    return {};
}

kx::Expected<kx::BinaryStream> BundleWrites::openToEdit(const kx::FileItem& file)
{
    auto name = nameOf(file);
    if (!name)
        return kx::unexpected(name.error());
    auto within = m_root.nameWithin(*name, true);
    if (!within)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + within.error());
    auto opened = m_root.openFileToEdit(*within);
    if (!opened)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + opened.error());
    return kx::BinaryStream::over(std::move(*opened));
}

kx::Expected<QString> BundleWrites::within(const kx::FileItem& file, bool followLast) const
{
    auto name = nameOf(file);
    if (!name)
        return kx::unexpected(name.error());
    auto within = m_root.nameWithin(*name, followLast);
    if (!within)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + within.error());
    return *within;
}

kx::Expected<void> BundleWrites::remove(const kx::FileItem& item)
{
    auto name = within(item, false);
    if (!name)
        return kx::unexpected(name.error());
    if (*name == QLatin1String("."))
        return kx::unexpected(QStringLiteral("\"%1\" is the application itself").arg(item.nativePath()));
    // The same seam as every other removal of the program's, for the
    // refusals root would otherwise never meet.
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("remove"), item.nativePath()))
        return kx::unexpected(QStringLiteral("\"%1\": %2").arg(item.nativePath(), kx::systemErrorText(fault)));
    auto removed = m_root.removeAll(*name);
    if (!removed)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + removed.error());
    return {};
}

kx::Expected<void> BundleWrites::rename(const kx::FileItem& from, const kx::FileItem& to)
{
    auto source = within(from, false);
    if (!source)
        return kx::unexpected(source.error());
    auto target = within(to, false);
    if (!target)
        return kx::unexpected(target.error());
    auto moved = m_root.move(*source, *target);
    if (!moved)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + moved.error());
    return {};
}

kx::Expected<void> BundleWrites::makeFolder(const kx::FileItem& folder)
{
    auto name = within(folder, true);
    if (!name)
        return kx::unexpected(name.error());
    if (m_root.kindOf(*name) == kx::BeneathRoot::Kind::Folder)
        return {};
    auto made = m_root.makeFolder(*name);
    if (!made)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + made.error());
    return {};
}

kx::Expected<void> BundleWrites::makeLink(const kx::FileItem& link, const QString& target)
{
    auto name = within(link, false);
    if (!name)
        return kx::unexpected(name.error());
    auto made = m_root.makeLink(*name, target);
    if (!made)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + made.error());
    return {};
}

kx::Expected<void> BundleWrites::makeHardLinkCopy(const kx::FileItem& copy, const kx::FileItem& existing)
{
    auto name = within(copy.parent(), true);
    if (!name)
        return kx::unexpected(name.error());
    auto folder = m_root.openFolder(*name);
    if (!folder)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + folder.error());
    auto held = kx::system::HeldFolder::open(folder->heldPath());
    if (!held)
        return kx::unexpected(held.error());
    QString error;
    if (!Tarnkit::createHardLinkIn(*held, copy.name(), existing, error))
        return kx::unexpected(error);
    return {};
}

kx::Expected<QString> BundleWrites::pathWithin(const kx::FileItem& item, bool followLast) const
{
    auto name = within(item, followLast);
    if (!name)
        return kx::unexpected(name.error());
    if (*name == QLatin1String("."))
        return m_root.path();
    return m_root.path() + QLatin1Char('/') + *name;
}

QList<kx::Expected<QString>> BundleWrites::pathsWithin(const QStringList& paths) const
{
    // Runs of neighbouring items, a few at once: the items of a call sit
    // mostly in a few folders, and each folder's answer is kept for the whole
    // call, so a folder is walked once (again only by runs that meet it at the
    // same time); every answer keeps its item's place.
    constexpr qsizetype kRun = 64;
    QList<kx::Expected<QString>> answers(paths.size(), QString());
    QMutex lock;
    QHash<QString, kx::Expected<QString>> folders;
    kx::forEachAtOnce((paths.size() + kRun - 1) / kRun, [&](qsizetype run) {
        const qsizetype end = std::min(paths.size(), (run + 1) * kRun);
        QString lastPath;
        kx::Expected<QString> lastFolder = QString();
        for (qsizetype i = run * kRun; i < end; ++i) {
            const kx::FileItem item(paths[i]);
            const QString cleaned = item.nativePath();
            const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
            const QString leaf = slash < 0 ? QString() : cleaned.mid(slash + 1);
            // A name of its own only when the last part is one: "/" and the
            // like, and anything outside, go the whole way.
            if (slash <= 0 || leaf.isEmpty() || leaf == QLatin1String("..") || !nameOf(item)) {
                answers[i] = pathWithin(item, false);
                continue;
            }
            const QString folderPath = cleaned.left(slash);
            if (lastPath.isNull() || folderPath != lastPath) {
                std::optional<kx::Expected<QString>> known;
                {
                    const QMutexLocker locked(&lock);
                    if (const auto found = folders.constFind(folderPath); found != folders.cend())
                        known = *found;
                }
                if (!known) {
                    known = pathWithin(kx::FileItem(folderPath), true);
                    const QMutexLocker locked(&lock);
                    folders.insert(folderPath, *known);
                }
                lastPath = folderPath;
                lastFolder = std::move(*known);
            }
            answers[i] = lastFolder ? kx::Expected<QString>(*lastFolder + QLatin1Char('/') + leaf) : pathWithin(item, false);
        }
    });
    return answers;
}

} // namespace kxhelper
