// The installer's test installation of a package into the emulated Mac: a
// component whose install location and payload come from the input, put
// into a flat package, installed into a volume that holds an Applications
// folder and a Library that is a link out of it. Besides the sanitizers:
// - nothing outside the volume may change, and nothing installed carries a
//   set-id bit;
// - a failed installation leaves the volume as it was;
// - every link the installation leaves in the volume stays inside it, and
//   the refusal rule lets no entry through whose path or link leads out.
// Input: the install location, a line end, then the payload (cpio).

#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/installer/PackageInstall.h"

#include "tests/fuzz/FuzzExtraction.h"

#include <QDirIterator>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a path that resolved() or leadsTo() gave leaves the top it started
// at: "/..0" is a name in it.
bool leaves(const QString& path)
{
    return path == QStringLiteral("/..") || path.startsWith(QStringLiteral("/../"));
}

// An absolute path with every "." and ".." resolved by its text alone, as
// the folders of a volume under construction have no links yet; "/.." when
// it climbs above "/".
QString resolved(const QString& path)
{
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (parts.isEmpty())
                return QStringLiteral("/..");
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// Where a link at `entry` (relative to the volume) leads; a target that
// leaves the volume gives "/.." or a path below it. The ".." of the entry's
// own folders count as those of the target do.
QString leadsTo(const QString& entry, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QStringLiteral("/../") + target;
    return resolved(QFileInfo(QStringLiteral("/") + entry).path() + QLatin1Char('/') + target);
}

void checkLinksInside(const QString& volume)
{
    QDirIterator it(volume, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(volume.size() + 1);
        // The volume's own links out (Library, victim) are the test's.
        if (relative == QStringLiteral("Library") || relative == QStringLiteral("victim") || !it.fileInfo().isSymLink())
            continue;
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
        if (length > 0 && leaves(leadsTo(relative, QString::fromLocal8Bit(target, length))))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\n');
    if (end < 0 || end > 256)
        return 0;
    const QString location = QString::fromUtf8(input.left(end));
    const QByteArray payload = input.mid(end + 1);

    // The refusal rule against the payload's own entries.
    if (const auto entries = kx::archive::listPayload(payload)) {
        QString clean;
        for (const auto& entry : *entries) {
            QString path = entry.path;
            while (path.startsWith(QStringLiteral("./")))
                path = path.mid(2);
            const bool link = S_ISLNK(entry.mode);
            if (!kx::tools::installer::refusalOf(location, path, link ? entry.linkTarget : QString()).isEmpty())
                continue;
            // An entry let through stays below its install location ("/" here).
            if (path.startsWith(QLatin1Char('/')) || leaves(resolved(QStringLiteral("/") + path)))
                std::abort();
            if (link && location.startsWith(QLatin1Char('/'))
                && leaves(leadsTo(location.mid(1) + QLatin1Char('/') + path, entry.linkTarget)))
                std::abort();
        }
    }

    const QDateTime made = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    const QByteArray info = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                              "<pkg-info format-version=\"2\" identifier=\"com.example.app.pkg\" "
                                              "version=\"1.0\" install-location=\"")
                            + location.toHtmlEscaped().toUtf8() + QByteArrayLiteral("\" auth=\"root\"/>\n");
    const auto package = kx::archive::writeXar({{QStringLiteral("Bom"), false, QByteArrayLiteral("BOMStore"), 0644, made},
                                                {QStringLiteral("PackageInfo"), false, info, 0644, made},
                                                {QStringLiteral("Payload"), false, payload, 0644, made}},
                                               std::nullopt, made);
    if (!package)
        std::abort();
    const QString path = kxfuzz::inputFile(QStringLiteral("App.pkg"), *package);

    const kxfuzz::ExtractionPlace place(input);
    const QString volume = place.destination;
    QDir().mkpath(volume + QStringLiteral("/Applications"));
    QFile::link(QStringLiteral("../victim"), volume + QStringLiteral("/Library"));
    const QStringList before = kxfuzz::treeListing(volume);
    const auto installed = kx::tools::installer::installPackage(path, volume);
    place.check();
    if (!installed && kxfuzz::treeListing(volume) != before)
        std::abort();
    checkLinksInside(volume);
    return 0;
}
