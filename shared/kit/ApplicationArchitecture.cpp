#include "shared/kit/ApplicationInfo.h"

#include "shared/kit/ProcessorArchitecture.h"

namespace Tarnkit {

QString infoArchitecture(bool displayName, const ApplicationObject&)
{
    // The type this program was built for: x86-64 with the 64-bit ABI flag.
    constexpr std::uint32_t builtFor = 0x01000007;
    QString name = displayName ? macOSSystem::architectureDisplayName(builtFor) : macOSSystem::architectureShortName(builtFor);
    if (macOSSystem::processIsTranslated() == 1)
        name += QStringLiteral("*t");
    return name;
}

} // namespace Tarnkit
