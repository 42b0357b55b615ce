#include "app/tools/icons/IcnsImageReader.h"

#include "app/tools/icons/icnsObject.h"

#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <deque>

namespace IcnsImageReader {

namespace {

// A window and its pages ask for the same icon files again and again (the
// application's icon, the system's stock icons), and a large element can be
// a JPEG 2000 codestream of tens of millions of instructions to decode. The
// pictures of the last few files are kept with the bytes they were read
// from: the same bytes make the same picture, whatever the file's path or
// times say. (Their bitmaps are shared, not copied.) The lines a reading
// logged (masks, a length that does not match) are logged again at each
// reading of the same bytes, as they were when every reading parsed them.
constexpr size_t kKeptFiles = 16;

struct Kept {
    QByteArray bytes;
    kx::ui::IconFilePicture picture;
    QStringList logged;
};

QMutex& keptLock()
{
    static QMutex lock;
    return lock;
}

std::deque<Kept>& kept()
{
    static std::deque<Kept> files;
    return files;
}

kx::ui::IconFilePicture pictureOf(const std::shared_ptr<icnsObject>& icon)
{
    if (!icon)
        return {};
    kx::ui::IconFilePicture picture;
    double largest = 0;
    for (const std::shared_ptr<icnsElement>& element : icon->elements) {
        const double points = element->pointSize().width;
        if (points <= 0)
            continue; // a table of contents, a mask or a name: no picture
        try {
            if (!element->image)
                icon->decodeImage(*element);
        } catch (const kx::RuntimeException&) {
            continue; // a damaged element is left out; the others still show
        }
        QImage image = element->qimage();
        if (image.isNull())
            continue;
        image.setDevicePixelRatio(image.width() / points);
        picture.representations.append(image);
        largest = std::max(largest, points);
    }
    if (picture.representations.isEmpty())
        return {};
    picture.size = QSizeF(largest, largest);
    return picture;
}

} // namespace

kx::ui::IconFilePicture read(const QString& path)
{
    QString error;
    const kx::FileItem file(path);
    QFile in(path);
    if (!file.isReadable() || !in.open(QIODevice::ReadOnly))
        return pictureOf(icnsObject::openICNSFile(file, error));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError || bytes.isEmpty())
        return pictureOf(icnsObject::openICNSFile(file, error));
    {
        QMutexLocker locker(&keptLock());
        for (const Kept& known : kept()) {
            if (known.bytes == bytes) {
                const Kept found = known;
                locker.unlock();
                for (const QString& line : found.logged)
                    Tarnkit::log(line);
                return found.picture;
            }
        }
    }
    QStringList logged;
    kx::ui::IconFilePicture picture = pictureOf(icnsObject::openICNSBytes(bytes, error, &logged));
    const QMutexLocker locker(&keptLock());
    std::deque<Kept>& files = kept();
    std::erase_if(files, [&bytes](const Kept& known) { return known.bytes == bytes; });
    files.push_front({bytes, picture, logged});
    if (files.size() > kKeptFiles)
        files.pop_back();
    return picture;
}

void registerReader()
{
    kx::ui::registerIcnsReader(&read);
}

} // namespace IcnsImageReader
