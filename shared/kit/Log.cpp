#include "shared/kit/Log.h"

#include "platform/core/SystemLog.h"

namespace Tarnkit {

void log(const QString& text)
{
    kx::SystemLog::write(text);
}

} // namespace Tarnkit
