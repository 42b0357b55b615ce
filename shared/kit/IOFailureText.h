// The text shown for a file that cannot be opened or written.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

#include <QString>

namespace Tarnkit {

// FIXME: stand-in until the kit's Tarnkit::IOExceptionMessageMake exists; swap
// this one call for it. Gives the failure's own message, else the system's text
// for its error number, followed by " errorCode: " and the number.
QString ioExceptionMessageStandIn(const kx::IOException& failure, const kx::FileItem& file);

} // namespace Tarnkit
