/*
 * Confines writes to the application's folder: hold opens that folder, nameOf turns a path into a
 * name relative to it, and the write methods resolve that name beneath the held folder before they
 * touch a file. A step that fails returns its reason and the later ones do not run.
 */
#include "helper/edits/BundleWrites.h"

#include <QDir>
#include <QFileInfo>

namespace kxhelper::edits {

kx::Expected<std::shared_ptr<BundleWrites>> BundleWrites::hold(const QString& root)
{
    auto held = kx::BeneathRoot::open(QDir::cleanPath(root));
    if (!held)
        return kx::unexpected(held.error());
    // The folder may be reached through a link, so its resolved path is kept as a second spelling:
    // on macOS a root given as /tmp/My.app also stands at /private/tmp/My.app, and nameOf accepts
    // files named either way.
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
    // Outer places come first, so a link at Contents is reported as Contents and not as the
    // executable below it.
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
    for (const QString& root : {QDir::cleanPath(m_root.path()), m_canonical}) {
        // An empty root would make the prefix below "/", which fits every absolute path.
        if (root.isEmpty())
            continue;
        // The added slash keeps out neighbours: with root /tmp/My.app,
        // /tmp/My.app/Contents/Info.plist yields Contents/Info.plist, while /tmp/My.app2/x and the
        // root itself are refused.
        if (path.startsWith(root + QLatin1Char('/')))
            return path.mid(root.size() + 1);
    }
    return kx::unexpected(QStringLiteral("\"%1\" lies outside \"%2\"").arg(file.nativePath(), m_root.path()));
}

kx::Expected<void> BundleWrites::replaceFile(const kx::FileItem& file, const QByteArray& bytes)
{
    auto name = nameOf(file);
    if (!name)
        return kx::unexpected(name.error());
    // A link in the last place is not followed, since the link itself gets replaced; openToEdit
    // passes true because it changes the bytes of the file behind it.
    auto within = m_root.nameWithin(*name, false);
    if (!within)
        return kx::unexpected(m_root.path() + QLatin1Char('/') + within.error());
    auto written = m_root.replaceFile(*within, bytes);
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

} // namespace kxhelper::edits
