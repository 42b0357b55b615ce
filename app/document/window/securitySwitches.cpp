/*
 * Ties three check boxes to code-signing values of the document through one binding table. A
 * static row per box supplies its control number, handler name, stored value and kind of bit. The
 * constructor turns the rows into bindings, fill shows a document in them, and changed runs the
 * handler of one box.
 */
#include "app/document/window/securitySwitches.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"

#include <utility>

using pageBinding::Rule;
using pageBinding::Target;

namespace {

namespace keys = DocumentSettingsKeys;

struct SwitchRow {
    securitySwitches::Box box;
    int controlNumber;
    const char* handler;
    const DocumentSettingsKeys::StoredValue* value;
    // True: the channel's bit; false: the option bit, ticked clearing it.
    bool channelBit;
};

// Rows must stand in the order of the Box values, because switchRow uses the value as an index
// without a bounds check.
const SwitchRow kSwitchRows[] = {
    {securitySwitches::Box::appSandbox, 11, "securityAppSandbox_Action", &keys::Codesigning::kAppSandbox, true},
    {securitySwitches::Box::hardenRuntime, 14, "securityHardenRuntime_Action", &keys::Codesigning::kHardenRuntime,
     true},
    {securitySwitches::Box::usesEntitlements, 13, "securityHardenRuntimeUsesEntitlements_Action",
     &keys::Codesigning::kHardenRuntime, false},
};

const SwitchRow& switchRow(securitySwitches::Box box)
{
    return kSwitchRows[std::size_t(box)];
}

} // namespace

int securitySwitches::controlNumber(Box box)
{
    return switchRow(box).controlNumber;
}

securitySwitches::securitySwitches(controlTable::Host host, const std::array<kx::ui::CheckBox*, 3>& boxes,
                                   std::function<void()> refreshEntitlements)
    : m_table(std::move(host)), m_refreshEntitlements(std::move(refreshEntitlements))
{
    for (const SwitchRow& row : kSwitchRows) {
        controlTable::Face face = controlTable::checkBoxFace(boxes[std::size_t(row.box)]);
        // The window's control table attaches the boxes' handlers.
        face.onChange = nullptr;
        pageBinding::Binding binding{
            .target = Target::of(*row.value),
            .rule = row.channelBit ? Rule::channelBit()
                                   : Rule::bits(kxdCodeSigning::kHardenRuntimeWithoutEntitlements, true),
            .handler = QString::fromLatin1(row.handler),
        };
        // Only the two channel-bit rows refresh the entitlements after a write; the callback
        // captures this, so the object must stay at its address.
        if (row.channelBit)
            binding.afterWrite = [this] { m_refreshEntitlements(); };
        m_table.add(std::move(face), std::move(binding));
    }
}

void securitySwitches::fill(kestrixDocument& document)
{
    m_table.fill(document);
    // Showing a document refreshes the entitlements once, after the boxes are filled.
    m_refreshEntitlements();
}

void securitySwitches::changed(Box box)
{
    // The lookup name comes from the same row that named the binding, so the two cannot differ.
    m_table.handler(QString::fromLatin1(switchRow(box).handler))();
}
