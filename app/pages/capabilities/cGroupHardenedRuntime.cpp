#include "app/pages/capabilities/cGroupHardenedRuntime.h"

#include "app/pages/base/pageRows.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/ui/controls/Label.h"

#include <iterator>

using pageBinding::Rule;
using pageBinding::Target;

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
    return Target::of(DocumentSettingsKeys::Codesigning::kHardenRuntime);
}

// The note beside get-task-allow that it applies to debug builds only, right
// aligned at the box's right edge.
constexpr int kHardenedDebugBuildsNote = 3;

} // namespace

cGroupHardenedRuntime::cGroupHardenedRuntime()
{
    layOut();
}

void cGroupHardenedRuntime::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Hardened Runtime"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameAdvanced")); },
                                 .identifier = QStringLiteral("hardenRuntimeOptions"), .width = 578, .height = 379});
    mgeneral = made.body();
    mgeneral->setName(QStringLiteral("general"));

    using P = cGroupHardenedRuntime;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box: boxes at 32, their lines under them
    // at 53, 485 wide. Each box is bound at its row: get-task-allow first,
    // then the five exceptions, then the option bit, the order the page
    // fills them in. The debug-builds note sits beside get-task-allow, before
    // the option box; each box has its line in the small font under it.
    pageRows::Rows<P> rows;
    for (const BitBox& row : kBoxes) {
        if (row.store == Store::OptionBit)
            rows.push_back(pageRows::control({.name = "optionInfo", .index = kHardenedDebugBuildsNote, .parent = "general",
                                              .left = 382, .top = 57, .width = 156, .height = 18, .lockLeft = false,
                                              .lockRight = true,
                                              .handlers = [](P&, Control& c) {
                                                  auto& line = as<kx::ui::Label>(c);
                                                  line.setFontName(QStringLiteral("SmallSystem"));
                                                  line.setTextAlign(kx::ui::TextAlign::Right);
                                              }},
                                             &P::moptionInfo, kHardenedDebugBuildsNote, "Only applied to debug builds"));
        const bool debugging = row.store == Store::DebuggingEntitlement;
        const QString key = row.key ? QString::fromLatin1(row.key) : QString();
        pageRows::Row<P> made =
            pageRows::control({.name = row.name, .parent = "general", .left = 32, .top = row.top,
                               .width = debugging ? 506 : 400, .height = 20, .lockRight = debugging,
                               .handlers = [key](P&, Control& c) {
                                   auto& box = as<TWCheckBox>(c);
                                   if (!key.isEmpty()) {
                                       // The key lives in the box's tag from its Open on; a page
                                       // filled outside a window has it already.
                                       box.tag = kx::Variant(key);
                                       box.Open.attach([key](TWCheckBox& opened) { opened.tag = kx::Variant(key); });
                                   }
                               }},
                              &P::m_boxes, std::size_t(row.box), row.caption)
                .bound({.target = targetOf(row, key),
                        .rule = row.store == Store::OptionBit ? Rule::bits(row.bit) : Rule::entitlement(),
                        .handler = QString::fromLatin1(row.name) + QStringLiteral("_Action")});
        // The entitlement boxes carry their key in a tag.
        if (!debugging)
            made.control.make = make<checkBoxWithTag>();
        rows.push_back(std::move(made));
        rows.push_back(pageRows::control({.name = "optionInfo", .index = row.info, .parent = "general", .left = 53,
                                          .top = row.top + 20, .width = 485, .height = 18, .lockRight = true,
                                          .handlers = [](P&, Control& c) {
                                              as<kx::ui::Label>(c).setFontName(QStringLiteral("SmallSystem"));
                                          }},
                                         &P::moptionInfo, std::size_t(row.info), row.infoText));
    }
    pageRows::build(*this, "cGroupHardenedRuntime", rows);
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
