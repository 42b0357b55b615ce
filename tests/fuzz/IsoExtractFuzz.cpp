// ISO 9660 images as hdiutil attach unpacks them (and the notary's disk
// images), and installer payloads as they are listed: the image unpacked
// into a folder, every listed file read back, the same bytes listed as a
// cpio payload. Besides the sanitizers: nothing outside the folder may
// change, nothing unpacked carries a set-id bit, a refused image leaves the
// folder as it was, and a file read is no larger than the listing says.

#include "platform/tools/archive/IsoImage.h"

#include "tests/fuzz/FuzzExtraction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::archive;
    const QByteArrayView image(reinterpret_cast<const char*>(data), qsizetype(size));
    const kxfuzz::ExtractionPlace place(image.toByteArray());
    const auto extracted =
        extractIsoImage(image, place.destination, size % 2 ? VolumeModes::AsStored : VolumeModes::ReadOnly);
    place.check();
    if (!extracted)
        place.unchanged();

    if (const auto entries = listIsoImage(image)) {
        int budget = 32;
        for (const IsoEntry& entry : *entries) {
            if (!S_ISREG(entry.mode) || budget-- <= 0)
                continue;
            const auto bytes = readIsoFile(image, entry.path);
            if (bytes && quint64(bytes->size()) > entry.size)
                std::abort();
        }
    }
    (void)listPayload(image);
    return 0;
}
