// A zip library source that reads a file with some of its bytes as zeros: the
// zip reader hands the library an archive whose extra fields end in a few
// bytes that make no field (which other readers pass over and the library
// refuses unless they are zero) with those bytes zeroed, nothing else changed.
// Sizes and offsets stay as the file has them.
#pragma once

#include "platform/tools/ditto/ZipLayout.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <zip.h>

namespace kx::tools {

// The file at `path` from `start` on, the bytes of `zeroed` (offsets in the
// file) read as zeros. Null, with `error` set, when the file cannot be opened.
zip_source_t* zeroedSource(const QString& path, std::uint64_t start, const QList<ZipSpan>& zeroed, zip_error_t* error);

} // namespace kx::tools
