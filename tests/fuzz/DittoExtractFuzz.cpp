// ditto -x -k: a zip archive from anywhere unpacked into a folder, as the
// notary service and the stand-in tool unpack them. Besides the sanitizers:
// nothing outside the destination may change (no "..", absolute name or
// link leads out, whatever the entries before made, nor the link to a
// victim folder the destination holds), nothing unpacked carries a set-id
// bit, and a refused archive leaves the destination as it was.

#include "platform/tools/ditto/ZipArchive.h"

#include "tests/fuzz/FuzzExtraction.h"

#include <cstddef>
#include <cstdint>

namespace kx::tools {

// The stand-in tool writes these to standard error; a fuzz run keeps quiet.
void reportDittoFailure(const QString&, const QString&) {}
void writeDittoMessage(const QString&) {}

} // namespace kx::tools

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString archive = kxfuzz::inputFile(QStringLiteral("Archive.zip"), bytes);
    const kxfuzz::ExtractionPlace place(bytes);
    kx::tools::DittoOptions options;
    options.keepParent = size % 2;
    const bool extracted = kx::tools::extractZip(archive, place.destination, options);
    place.check();
    if (!extracted)
        place.unchanged();
    return 0;
}
