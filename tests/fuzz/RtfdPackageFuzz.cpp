// RTFD packages (notes, credits, help texts) as the text layer reads and
// saves them: the package's TXT.rtf comes from the input, its attachments
// are looked up by the names the text gives. Besides not crashing:
// - only plain files directly inside the package are attachments: a picture
//   beside the package, or reached by a link from inside it, never shows up
//   in the text read;
// - saving what was read as a new package writes nothing outside it.

#include "platform/ui/text/RichTextFile.h"

#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kxfuzz::listing;
using kxfuzz::write;

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether a picture of this size is anywhere in the text.
bool holdsPicture(const QTextDocument& document, QSize size)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            QImage image = resource.value<QImage>();
            if (image.isNull())
                image.loadFromData(resource.toByteArray());
            if (image.size() == size)
                return true;
        }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QByteArray inside = png(1, 1);
    static const QByteArray outside = png(2, 3);
    const QString work = kxfuzz::freshWorkFolder();
    const QString package = work + QStringLiteral("/Notes.rtfd");
    QDir().mkpath(package);
    write(work + QStringLiteral("/secret.png"), outside);
    write(package + QStringLiteral("/inside.png"), inside);
    QFile::link(QStringLiteral("../secret.png"), package + QStringLiteral("/link.png"));
    write(package + QStringLiteral("/TXT.rtf"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    QTextDocument text;
    QTextCursor cursor(&text);
    if (!kx::ui::text::RichTextFile::read(package, cursor))
        return 0;
    if (holdsPicture(text, QSize(2, 3)))
        std::abort();

    const QString saved = work + QStringLiteral("/Saved.rtfd");
    const QStringList before = listing(work, saved);
    (void)kx::ui::text::RichTextFile::writeRTFD(saved, text);
    if (listing(work, saved) != before)
        std::abort();
    QTextDocument again;
    QTextCursor againCursor(&again);
    (void)kx::ui::text::RichTextFile::read(saved, againCursor);
    return 0;
}
