#include "app/pages/capabilities/cGroupHardenedRuntime.h"

#include "app/pages/base/placedControl.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/ui/controls/Label.h"

#include <iterator>

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;
using pageLayout::placed;

namespace {

constexpr int kRight = 3;

// The six entitlement boxes: name, caption, key, whether the key lives in
// the debugging entitlements, the box's top and its explanatory line.
struct EntitlementBox {
    const char* name;
    const char* caption;
    const char* key;
    bool debugging;
    int top;
    int info;
    const char* infoText;
};

const EntitlementBox kBoxes[] = {
    {"getTaskAllow", "Get Task-allow", "com.apple.security.get-task-allow", true, 56, 0,
     "Disables some security checks to aid with debugging. Notarization will fail when enabled"},
    {"JIT", "Allow Execution of JIT-Compiled code", "com.apple.security.cs.allow-jit", false, 101, 1,
     "Allows the application to dynamically create and execute code, such as Rado Script."},
    {"unsignedMemory", "Allow Unsigned Executable Memory", "com.apple.security.cs.allow-unsigned-executable-memory",
     false, 146, 2, "Allows app to create writable and executable memory without restrictions"},
    {"DYLDVariables", "Allow DYLD Environment variables", "com.apple.security.cs.allow-dyld-environment-variables",
     false, 196, 4, "Allows app to be affected by dynamic linker environment variables."},
    {"disableLibraryValidation", "Disable Library validation", "com.apple.security.cs.disable-library-validation",
     false, 241, 5, "Allows the app to load arbitary plug-ins or frameworks without code signing."},
    {"disableMemoryProtection", "Disable Executable Memory Protection",
     "com.apple.security.cs.disable-executable-page-protection", false, 286, 6,
     "Disables all code signing protections while launching an app and during its execution."},
};

Foundation::NSMutableDictionary* codeSigningSection(kestrixDocument& document)
{
    return document.codesigning().get();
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
    auto infoLine = [&](int index, int top, const char* text) {
        kx::ui::Label* line = placed<kx::ui::Label>(box, "optionInfo", 53, top, 485, 18, index);
        line->setLocks(true, true, true, false);
        line->setFontName(QStringLiteral("SmallSystem"));
        line->setText(QString::fromUtf8(text));
        moptionInfo[std::size_t(index)] = line;
    };
    for (std::size_t index = 0; index < std::size(kBoxes); ++index) {
        const EntitlementBox& row = kBoxes[index];
        TWCheckBox* check = nullptr;
        if (row.debugging) {
            check = mgetTaskAllow = placed<TWCheckBox>(box, row.name, 32, row.top, 506, 20);
            check->setLocks(true, true, true, false);
        } else {
            checkBoxWithTag* tagged = placed<checkBoxWithTag>(box, row.name, 32, row.top, 400, 20);
            check = tagged;
            const QString name = QString::fromLatin1(row.name);
            if (name == "JIT")
                mJIT = tagged;
            else if (name == "unsignedMemory")
                munsignedMemory = tagged;
            else if (name == "DYLDVariables")
                mDYLDVariables = tagged;
            else if (name == "disableLibraryValidation")
                mdisableLibraryValidation = tagged;
            else
                mdisableMemoryProtection = tagged;
        }
        check->setCaption(QString::fromUtf8(row.caption));
        // The key lives in the box's tag from its Open on; a page filled
        // outside a window has it already.
        const QString key = QString::fromLatin1(row.key);
        check->tag = kx::Variant(key);
        check->Open.attach([key](TWCheckBox& opened) { opened.tag = kx::Variant(key); });
        infoLine(row.info, row.top + 20, row.infoText);
        m_entitlementBoxes[index] = check;
    }

    kx::ui::Label* debugOnly = placed<kx::ui::Label>(box, "optionInfo", 382, 57, 156, 18, 3);
    debugOnly->setLocks(false, true, true, false);
    debugOnly->setFontName(QStringLiteral("SmallSystem"));
    debugOnly->setTextAlign(kRight);
    debugOnly->setText(QStringLiteral("Only applied to debug builds"));
    moptionInfo[3] = debugOnly;

    mdisableHardenRuntimeDuringDebugging =
        placed<checkBoxWithTag>(box, "disableHardenRuntimeDuringDebugging", 32, 331, 400, 20);
    mdisableHardenRuntimeDuringDebugging->setCaption(QStringLiteral("\U0001F41E Disable Hardened Runtime when debugging"));
    infoLine(7, 351, "Please test and make sure app works with Hardened Runtime before enabling this option");
}

void cGroupHardenedRuntime::bindBoxes()
{
    // get-task-allow first, then the five exceptions, then the option bit:
    // the order the page fills them in.
    for (std::size_t index = 0; index < std::size(kBoxes); ++index) {
        const EntitlementBox& row = kBoxes[index];
        TWCheckBox* check = m_entitlementBoxes[index];
        const QString key = check->tag.toString();
        bind(check, {.target = row.debugging ? Target::entitlementsDebugging(key) : Target::entitlements(key),
                     .rule = Rule::entitlement(), .handler = QString::fromLatin1(row.name) + QStringLiteral("_Action")});
    }
    bind(mdisableHardenRuntimeDuringDebugging,
         {.target = Target::key(codeSigningSection, QStringLiteral("codesigning"), QStringLiteral("hardenRuntime"),
                                NumberStore::Unsigned32),
          .rule = Rule::bits(kDisableWhenDebugging),
          .handler = QStringLiteral("disableHardenRuntimeDuringDebugging_Action")});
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
