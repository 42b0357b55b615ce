// Zip inspection, as for any archive dropped on the manual submission sheet:
// the archive opened, its tree walked, every entry read under a limit and the
// main application's Info.plist looked for (a plain file entry of the
// archive). Besides not crashing or hanging:
// no entry that could lead out of an unpacking folder is in the tree, names
// are single components found again by their parent, and nothing read is
// larger than its limit.

#include "app/progress/jobs/ZipArchive.h"

#include "tests/fuzz/FuzzHome.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool leadsOut(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("__MACOSX/")))
        return true;
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QStringLiteral(".."))
            return true;
    return false;
}

void walk(const ZipArchive& archive, const ZipArchive::Item& item, int& budget)
{
    for (const auto& child : item.children) {
        if (child->name.isEmpty() || child->name.contains(QLatin1Char('/')) || leadsOut(child->rawPath))
            std::abort();
        if (item.child(child->name) != child.get())
            std::abort();
        if (archive.contains(child->rawPath) && budget-- > 0) {
            for (const qint64 limit : {qint64(64), qint64(1) << 20}) {
                const auto bytes = archive.extract(child->rawPath, limit);
                if (bytes && bytes->size() > limit)
                    std::abort();
            }
        }
        walk(archive, *child, budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = kxfuzz::freshWorkFolder() + QStringLiteral("/Dropped.zip");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    const auto archive = ZipArchive::open(path);
    if (!archive)
        return 0;
    int budget = 64;
    walk(**archive, (*archive)->root(), budget);
    QString error;
    const QString plist = ZipArchive::mainBundleInfoPlistPath(**archive, error);
    if (plist.isEmpty() == error.isEmpty())
        std::abort();
    if (!plist.isEmpty()) {
        if (!(*archive)->contains(plist) || !(*archive)->isRegularFile(plist)
            || !plist.endsWith(QStringLiteral("Contents/Info.plist")))
            std::abort();
        (void)(*archive)->extract(plist, 1 << 20);
    }
    (void)(*archive)->extract(QStringLiteral("../x"), 10);
    return 0;
}
