/*
 * Turns an image into bytes first and touches the folder only once they are complete, reporting a
 * failure of either step with the file's path.
 */
#include "platform/ui/art/ImageFile.h"

#include "platform/core/BeneathRoot.h"

#include <QBuffer>
#include <QByteArray>

namespace kx::ui {

Expected<void> writeImageIn(const system::HeldFolder& folder, const QString& name, const QImage& image,
                            const char* format)
{
    // Used in the messages only; the write itself goes through the folder's descriptor and the
    // name.
    const QString path = folder.path() + u'/' + name;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return unexpected(QStringLiteral("cannot encode ") + path);
    if (auto written = BeneathRoot::replaceFileIn(folder.descriptor(), name, bytes, 0644, false); !written)
        return unexpected(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + written.error());
    return {};
}

} // namespace kx::ui
