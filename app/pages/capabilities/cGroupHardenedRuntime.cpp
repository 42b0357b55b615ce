#include "app/pages/capabilities/cGroupHardenedRuntime.h"

#include "app/pages/base/placedControl.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/ui/controls/Label.h"

#include <iterator>

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;
using pageLayout::placed;

namespace {

// Where a box's state is stored.
enum class Store {
    Entitlement,          // YES or no key in the document's entitlements
    DebuggingEntitlement, // the same in the debugging entitlements only
    OptionBit,            // the code-signing section's hardenRuntime bit
};

// The page's seven boxes in fill order: name, caption, where and under which
// key or bit the box stores, its top, and its explanatory line.
struct BitBox {
    cGroupHardenedRuntime::Box box;
    const char* name;
    const char* caption;
    Store store;
    const char* key;
    quint64 bit;
    int top;
    int info;
    const char* infoText;
};

using Box = cGroupHardenedRuntime::Box;

const BitBox kBoxes[] = {
    {Box::getTaskAllow, "getTaskAllow", "Get Task-allow", Store::DebuggingEntitlement,
     "com.apple.security.get-task-allow", 0, 56, 0,
     "Disables some security checks to aid with debugging. Notarization will fail when enabled"},
    {Box::JIT, "JIT", "Allow Execution of JIT-Compiled code", Store::Entitlement, "com.apple.security.cs.allow-jit", 0,
     101, 1, "Allows the application to dynamically create and execute code, such as Rado Script."},
    {Box::unsignedMemory, "unsignedMemory", "Allow Unsigned Executable Memory", Store::Entitlement,
     "com.apple.security.cs.allow-unsigned-executable-memory", 0, 146, 2,
     "Allows app to create writable and executable memory without restrictions"},
    {Box::DYLDVariables, "DYLDVariables", "Allow DYLD Environment variables", Store::Entitlement,
     "com.apple.security.cs.allow-dyld-environment-variables", 0, 196, 4,
     "Allows app to be affected by dynamic linker environment variables."},
    {Box::disableLibraryValidation, "disableLibraryValidation", "Disable Library validation", Store::Entitlement,
     "com.apple.security.cs.disable-library-validation", 0, 241, 5,
     "Allows the app to load arbitary plug-ins or frameworks without code signing."},
    {Box::disableMemoryProtection, "disableMemoryProtection", "Disable Executable Memory Protection",
     Store::Entitlement, "com.apple.security.cs.disable-executable-page-protection", 0, 286, 6,
     "Disables all code signing protections while launching an app and during its execution."},
    {Box::disableHardenRuntimeDuringDebugging, "disableHardenRuntimeDuringDebugging",
     "\U0001F41E Disable Hardened Runtime when debugging", Store::OptionBit, nullptr,
     kxdCodeSigning::kHardenRuntimeOffWhenDebugging, 331, 7,
     "Please test and make sure app works with Hardened Runtime before enabling this option"},
};

pageBinding::Target targetOf(const BitBox& row, const QString& key)
{
    switch (row.store) {
    case Store::Entitlement:
        return Target::entitlements(key);
    case Store::DebuggingEntitlement:
        return Target::entitlementsDebugging(key);
    case Store::OptionBit:
        break;
    }
    return Target::section(DocumentSettingsKeys::kCodesigning, QStringLiteral("hardenRuntime"), NumberStore::Unsigned32);
}

} // namespace

cGroupHardenedRuntime::cGroupHardenedRuntime()
{
    layOut();
    bindBoxes();
}

void cGroupHardenedRuntime::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Hardened Runtime"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameAdvanced")); },
                                 .identifier = QStringLiteral("hardenRuntimeOptions"), .width = 578, .height = 379});
    mgeneral = made.body();
    mgeneral->setName(QStringLiteral("general"));
    kx::ui::Control& box = *mgeneral;

    // Page coordinates, inside the box: boxes at 32, their lines under them
    // at 53, 485 wide.
    auto placeBox = [&](const BitBox& row) {
        TWCheckBox* check = nullptr;
        if (row.store == Store::DebuggingEntitlement) {
            check = placed<TWCheckBox>(box, row.name, 32, row.top, 506, 20);
            check->setLocks(true, true, true, false);
        } else {
            check = placed<checkBoxWithTag>(box, row.name, 32, row.top, 400, 20);
        }
        check->setCaption(QString::fromUtf8(row.caption));
        if (row.key) {
            // The key lives in the box's tag from its Open on; a page filled
            // outside a window has it already.
            const QString key = QString::fromLatin1(row.key);
            check->tag = kx::Variant(key);
            check->Open.attach([key](TWCheckBox& opened) { opened.tag = kx::Variant(key); });
        }
        kx::ui::Label* line = placed<kx::ui::Label>(box, "optionInfo", 53, row.top + 20, 485, 18, row.info);
        line->setLocks(true, true, true, false);
        line->setFontName(QStringLiteral("SmallSystem"));
        line->setText(QString::fromUtf8(row.infoText));
        moptionInfo[std::size_t(row.info)] = line;
        m_boxes[std::size_t(row.box)] = check;
    };
    // The entitlement boxes, the debug-builds note beside get-task-allow,
    // then the option box.
    for (const BitBox& row : kBoxes) {
        if (row.store == Store::OptionBit) {
            kx::ui::Label* debugOnly = placed<kx::ui::Label>(box, "optionInfo", 382, 57, 156, 18, 3);
            debugOnly->setLocks(false, true, true, false);
            debugOnly->setFontName(QStringLiteral("SmallSystem"));
            debugOnly->setTextAlign(kx::ui::TextAlign::Right);
            debugOnly->setText(QStringLiteral("Only applied to debug builds"));
            moptionInfo[3] = debugOnly;
        }
        placeBox(row);
    }
}

void cGroupHardenedRuntime::bindBoxes()
{
    // get-task-allow first, then the five exceptions, then the option bit:
    // the order the page fills them in.
    for (const BitBox& row : kBoxes) {
        TWCheckBox* check = m_boxes[std::size_t(row.box)];
        const pageBinding::Rule rule = row.store == Store::OptionBit ? Rule::bits(row.bit) : Rule::entitlement();
        bind(check, {.target = targetOf(row, check->tag.toString()), .rule = rule,
                     .handler = QString::fromLatin1(row.name) + QStringLiteral("_Action")});
    }
}

checkBoxWithTag* cGroupHardenedRuntime::tagged(Box which) const
{
    return static_cast<checkBoxWithTag*>(m_boxes[std::size_t(which)]);
}

kx::ui::Label* cGroupHardenedRuntime::optionInfo(int index) const
{
    return index >= 0 && index < int(moptionInfo.size()) ? moptionInfo[std::size_t(index)] : nullptr;
}

void cGroupHardenedRuntime::Event_pageOpen()
{
    identifier = QStringLiteral("hardenRuntimeOptions");
}

void cGroupHardenedRuntime::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mgeneral->visible(true);
}
