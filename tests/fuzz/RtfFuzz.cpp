// Feeds arbitrary bytes to the RTF reader, as a flat file and as a package's
// text whose every attachment is a small picture, then writes what it read
// back out both ways: neither side may crash, hang or leak. No application
// object is made: reading and writing lay nothing out.

#include "platform/ui/text/RtfReader.h"
#include "platform/ui/text/RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::ui::text;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A 1×1 PNG.
    static const QByteArray picture = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc000"
        "0003010100c9fe92ef0000000049454e44ae426082");
    RtfReadOptions options;
    if (size % 2)
        options.attachment = [](const QString&) { return picture; };
    QTextDocument document;
    QTextCursor cursor(&document);
    if (RtfReader::read(bytes, cursor, options)) {
        (void)RtfWriter::write(document, RtfPictures::Embedded);
        (void)RtfWriter::write(document, RtfPictures::Attachments);
    }
    return 0;
}
