#include "shared/kit/FileFacts.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/Log.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Error.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace Tarnkit {

namespace {

// A size resource value of the item's URL: nothing for a folder (the key does
// not apply), a refusal for an item that cannot be examined.
std::optional<quint64> sizeValue(const kx::FileItem& item, bool& refused, QString& reason)
{
    refused = false;
    const QFileInfo info(item.nativePath());
    if (!info.exists() && !info.isSymLink()) {
        refused = true;
        reason = kx::ns::Error::noSuchFileDescription(item.name());
        return std::nullopt;
    }
    if (info.isDir())
        return std::nullopt;
    return static_cast<quint64>(info.size());
}

quint64 readSizeValue(const kx::FileItem& item)
{
    bool refused = false;
    QString reason;
    const auto size = sizeValue(item, refused, reason);
    if (refused)
        log(QStringLiteral("Tarnkit.totalFileSize error getting file size \"%1\" error: \"%2")
                .arg(item.displayName(), reason));
    return size.value_or(0);
}

// An entry's own data length; a link is measured as itself.
quint64 ownLength(const QFileInfo& info)
{
    if (info.isSymLink())
        return static_cast<quint64>(info.symLinkTarget().toUtf8().size());
    return info.isFile() ? static_cast<quint64>(info.size()) : 0;
}

quint64 walkedSize(const kx::FileItem& item)
{
    const QFileInfo root(item.nativePath());
    quint64 size = ownLength(root);
    if (!root.isDir() || root.isSymLink())
        return size;
    QStringList pending = {item.nativePath()};
    for (qsizetype next = 0; next < pending.size(); ++next) {
        const QFileInfo entry(pending.at(next));
        if (next > 0)
            size += ownLength(entry);
        if (entry.isDir() && !entry.isSymLink()) {
            const QStringList names = QDir(entry.filePath()).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& name : names)
                pending.append(entry.filePath() + QLatin1Char('/') + name);
        }
    }
    return size;
}

} // namespace

bool isExecutable(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.isExecutable");
    return QFileInfo(item.nativePath()).isExecutable();
}

quint64 totalFileSize(const kx::FileItem& item, bool walk)
{
    requireItem(item, "Tarnkit.totalFileSize");
    // The total and the plain size value agree here (no resource forks); both
    // are asked, as each may refuse on its own.
    quint64 size = readSizeValue(item);
    if (size == 0)
        size = readSizeValue(item);
    // No metadata index answers on this system, so a folder's size is walked.
    if (size == 0 && walk)
        size = walkedSize(item);
    return size;
}

QString statusMessage(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.statusMessage");
    QString letters;
    if (item.isFolder())
        letters += QLatin1Char('F');
    if (item.isAlias())
        letters += QLatin1Char('L');
    if (item.exists())
        letters += QLatin1Char('E');
    if (item.isReadable())
        letters += QLatin1Char('R');
    if (item.isWriteable())
        letters += QLatin1Char('W');
    if (isExecutable(item))
        letters += QLatin1Char('X');
    return letters + QLatin1Char(' ') + UTI(item);
}

} // namespace Tarnkit
