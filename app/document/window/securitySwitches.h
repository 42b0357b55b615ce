// The sidebar's three security check boxes as one table: which code-signing
// mask each writes and by which bit rule. App Sandbox and Hardened write the
// document channel's bit of their mask; Entitlements writes the option bit
// kxdCodeSigning::kHardenRuntimeWithoutEntitlements of the hardened-runtime
// mask, ticked clearing it. The handlers, the
// binding of a document and the channel change all walk this table.
#pragma once

#include <QtGlobal>

#include <array>

class kxdCodeSigning;

namespace securitySwitches {

enum class mask { appSandbox, hardenRuntime };

struct entry {
    int controlNumber;           // the row of the window's control table
    const char* box;             // the control's name
    mask writes;
    bool channelBit;             // true: the channel's bit; false: the option bit 16
    bool refreshesEntitlements;  // the handler refreshes the Entitlements box after
};

const std::array<entry, 3>& table();

// The mask after the box was set to `ticked` for `channel`.
quint64 applied(const entry& e, quint64 value, quint64 channel, bool ticked);
// Whether the box shows ticked for the channel (the two channel boxes).
bool ticked(const entry& e, const kxdCodeSigning& codesigning, quint64 channel);
quint64 read(const entry& e, const kxdCodeSigning& codesigning);
void write(const entry& e, kxdCodeSigning& codesigning, quint64 value);

} // namespace securitySwitches
