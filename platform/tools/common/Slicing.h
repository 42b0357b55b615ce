// Keeps some architectures of a universal file, through llvm-lipo-14. One kept
// architecture gives a thin file (what thinning produces); several give a
// universal file of those slices, built from one thinned file per slice,
// because llvm-lipo-14 refuses more than one -extract.
#pragma once

#include "platform/core/Expected.h"

#include <QString>
#include <QStringList>

namespace kx::tools {

enum class SliceForm { ThinWhenOne, AlwaysUniversal };

// `output` may equal `input`. The error is llvm-lipo-14's own message.
Expected<bool> keepSlices(const QString& input, const QStringList& architectures, const QString& output,
                          SliceForm form);

} // namespace kx::tools
