// Help index files come with help books from outside: whatever the bytes,
// opening and lookups must stay inside the data. Looks up a few fixed words
// and every key the bytes themselves seem to hold.

#include "app/tools/help/TWLexiconReader.h"

#include "platform/core/RuntimeException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    std::unique_ptr<TWLexiconReader> reader =
        TWLexiconReader::createReaderWithMemoryBlock(kx::MemoryBlock::fromBytes(bytes), error);
    if (!reader)
        return 0;
    for (const char* word : {"abc", "help", "Signing", "x"})
        (void)reader->value(QString::fromUtf8(word));
    // Bytes after a length byte, taken as a key, reach buckets the fixed words miss.
    for (qsizetype at = 0; at + 1 < bytes.size() && at < 64; ++at) {
        const int length = quint8(bytes.at(at));
        if (length > 0 && at + 1 + length <= bytes.size())
            (void)reader->value(QString::fromUtf8(bytes.mid(at + 1, length)));
    }
    try {
        (void)reader->metaValue();
    } catch (const kx::JSONException&) {
    }
    return 0;
}
