#include "app/document/window/securitySwitches.h"

#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"

namespace securitySwitches {

const std::array<entry, 3>& table()
{
    static const std::array<entry, 3> entries = {{
        {11, "securityAppSandbox", mask::appSandbox, true, true},
        {14, "securityHardenRuntime", mask::hardenRuntime, true, true},
        {13, "securityHardenRuntimeUsesEntitlements", mask::hardenRuntime, false, false},
    }};
    return entries;
}

quint64 applied(const entry& e, quint64 value, quint64 channel, bool ticked)
{
    if (e.channelBit)
        return Tarnkit::setBit(value, channel, ticked);
    return Tarnkit::setBit(value, kxdCodeSigning::kHardenRuntimeWithoutEntitlements, !ticked);
}

quint64 read(const entry& e, const kxdCodeSigning& codesigning)
{
    return e.writes == mask::appSandbox ? codesigning.appSandbox() : codesigning.hardenRuntime();
}

void write(const entry& e, kxdCodeSigning& codesigning, quint64 value)
{
    if (e.writes == mask::appSandbox)
        codesigning.setAppSandbox(value);
    else
        codesigning.setHardenRuntime(value);
}

bool ticked(const entry& e, const kxdCodeSigning& codesigning, quint64 channel)
{
    return Tarnkit::hasBitSet(read(e, codesigning), channel);
}

} // namespace securitySwitches
