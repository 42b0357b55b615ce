// A picture written as a file beneath a held folder: encoded in memory, then
// put at its name in one rename from a new file beside it (what stood there
// goes as itself, a link there never followed), so a folder swapped for a
// link after it was held is never written through.
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/HeldFolder.h"

#include <QImage>
#include <QString>

namespace kx::ui {

// `image` in `format` ("PNG", "TIFF") as the file `name` (one component)
// beneath `folder`; the reason otherwise, naming the file.
Expected<void> writeImageIn(const system::HeldFolder& folder, const QString& name, const QImage& image,
                            const char* format);

} // namespace kx::ui
