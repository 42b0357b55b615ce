/*
 * Keeps one replaceable reader function and calls it only for files whose first four bytes are
 * icns.
 */
#include "platform/ui/art/IcnsReader.h"

#include "platform/core/RegularFileOpen.h"

#include <QFile>

namespace kx::ui {

namespace {

IcnsReader& registered()
{
    // Built empty on first use, so registration works even while other static objects are still
    // being set up.
    static IcnsReader reader;
    return reader;
}

} // namespace

void registerIcnsReader(IcnsReader reader)
{
    registered() = std::move(reader);
}

bool hasIcnsReader()
{
    return bool(registered());
}

bool isIcnsFile(const QString& path)
{
    QFile file;
    QString reason;
    if (!openRegularFile(path, file, reason))
        return false;
    return file.read(4) == "icns";
}

IconFilePicture readIcnsFile(const QString& path)
{
    if (!registered() || !isIcnsFile(path))
        return {};
    IconFilePicture picture = registered()(path);
    // A picture without a size cannot be drawn.
    if (picture.size.isEmpty())
        return {};
    return picture;
}

} // namespace kx::ui
