// Lines from the helper's output, as the GUI parses them into error records,
// and stored bookmark data from old settings: neither may crash, and a record
// that parses must print back to a line that parses to the same record.

#include "shared/document/BookmarkData.h"
#include "shared/document/kxErrorObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)BookmarkData::path(bytes);

    QString error;
    const auto record = kxErrorObject::fromString(QString::fromUtf8(bytes), error);
    if (!record)
        return 0;
    const auto again = kxErrorObject::fromString(record->lineValue(), error);
    if (!again || again->code != record->code || again->message != record->message || again->type != record->type)
        std::abort();
    return 0;
}
