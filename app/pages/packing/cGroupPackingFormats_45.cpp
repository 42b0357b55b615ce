#include "app/pages/packing/cGroupPackingFormats_45.h"

#include "app/pages/base/placedControl.h"
#include "app/pages/base/dynamicTextTooltip.h"

#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

using pageLayout::placed;

namespace {

constexpr int kRightAligned = 3;
constexpr int kCentred = 2;

// The name-cleaning mask's bits.
constexpr quint64 kWebsafe = 1;
constexpr quint64 kNonAscii = 2;

kx::ui::Label* label(kx::ui::Control& parent, int index, const QString& text, int left, int top)
{
    auto* made = placed<kx::ui::Label>(parent, "tLabel", left, top, 88, 20, index);
    made->setTextAlign(kRightAligned);
    made->setText(text);
    return made;
}

kx::ui::CheckBox* checkBox(kx::ui::Control& parent, const char* name, const QString& caption, int left, int top, int width,
                           int index = -1)
{
    auto* made = placed<kx::ui::CheckBox>(parent, name, left, top, width, 20, index);
    made->setCaption(caption);
    return made;
}

} // namespace

cGroupPackingFormats_45::cGroupPackingFormats_45()
{
    layOut();
    bindNaming();
}

void cGroupPackingFormats_45::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Packing"), .icon = {},
                                 .identifier = QStringLiteral("cGroupPackingFormats"), .width = 578, .height = 380,
                                 .startCollapsed = false});
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    msectionIcon->Open.attach([this](iconWell&) { sectionIcon_Open(); });
    mnaming = made.body();
    mnaming->setName(QStringLiteral("naming"));
    kx::ui::Control& box = *mnaming;

    // Controls lie in the page's coordinates, inside the box.
    mtLabel[2] = label(box, 2, QStringLiteral("Name"), 30, 62);
    mpackageName = placed<kx::ui::TextField>(box, "packageName", 126, 60, 412, 22);
    mpackageName->setLocks(true, true, true, false);
    mpackageName->setHint(QStringLiteral("Leave blank to just use Bundle Name"));
    mnamingMakeWebsafe = checkBox(box, "namingMakeWebsafe", QStringLiteral("Make websafe"), 126, 89, 112);
    mnamingSafeChar = placed<kx::ui::TextField>(box, "namingSafeChar", 240, 88, 30, 22);
    mnamingSafeChar->setTextAlign(kCentred);
    mnamingSafeChar->setText(QStringLiteral("_"));
    mnamingAllowNonAscii = checkBox(box, "namingAllowNonAscii", QStringLiteral("Inc. Non-ASCII"), 280, 89, 118);
    mnamingCase = placed<kx::ui::PopupMenu>(box, "namingCase", 404, 87, 134, 24);
    for (const char* row : {"Same case", "-", "UPPERCASE", "lowercase", "Titlecase", "camelCase"})
        mnamingCase->AddRow(QString::fromLatin1(row));
    mnamingCase->setSelectedRowIndex(0);

    mformatDMG = checkBox(box, "formatDMG", QStringLiteral("      DMG File"), 126, 286, 110);
    mformatPKG = checkBox(box, "formatPKG", QStringLiteral("      Installer"), 126, 236, 110);
    mtlabelIcon[1] = placed<iconWell>(box, "tlabelIcon", 145, 236, 16, 20, 1);
    mformatZip = checkBox(box, "formatZip", QStringLiteral("      Zip File"), 126, 186, 110);
    mtlabelIcon[0] = placed<iconWell>(box, "tlabelIcon", 145, 186, 16, 20, 0);
    mtlabelIcon[2] = placed<iconWell>(box, "tlabelIcon", 145, 286, 16, 20, 2);
    mDMGGenerator[0] = placed<kx::ui::RadioButton>(box, "DMGGenerator", 240, 286, 130, 20, 0);
    mDMGGenerator[0]->setCaption(QStringLiteral("      DMG Canvas"));
    mDMGGenerator[0]->setValue(true);
    mDMGGenerator[0]->setEnabled(false);
    mDMGGenerator[1] = placed<kx::ui::RadioButton>(box, "DMGGenerator", 380, 286, 130, 20, 1);
    mDMGGenerator[1]->setCaption(QStringLiteral("      DropDMG"));
    mDMGGenerator[1]->setEnabled(false);
    mtlabelIcon[3] = placed<iconWell>(box, "tlabelIcon", 259, 286, 16, 20, 3);
    mtlabelIcon[4] = placed<iconWell>(box, "tlabelIcon", 399, 286, 16, 20, 4);

    mDMGOptions = placed<kx::ui::PagePanel>(box, "DMGOptions", 126, 310, 412, 64);
    mDMGOptions->setLocks(true, true, true, false);
    for (int page = 0; page < 3; ++page)
        mDMGOptions->Append();
    mDMGOptions->setValue(0);
    kx::ui::PagePanel& options = *mDMGOptions;
    mDMGTemplate = options.addControlToPage(std::make_unique<pathField>(), 1);
    mDMGTemplate->setName(QStringLiteral("DMGTemplate"));
    mDMGTemplate->setFrame(220, 312, 290, 24);
    mDMGTemplate->hint(QStringLiteral("Path to DMG Canvas template. Do not leave blank."));
    mtLabel[7] = options.addControlToPage(std::make_unique<kx::ui::Label>(), 1);
    mtLabel[7]->setName(QStringLiteral("tLabel"));
    mtLabel[7]->setIndex(7);
    mtLabel[7]->setFrame(126, 314, 88, 20);
    mtLabel[7]->setTextAlign(kRightAligned);
    mtLabel[7]->setText(QStringLiteral("Template file"));
    mDropDMGConfigurationsUpdateList = options.addControlToPage(std::make_unique<kx::ui::PushButton>(), 2);
    mDropDMGConfigurationsUpdateList->setName(QStringLiteral("DropDMGConfigurationsUpdateList"));
    mDropDMGConfigurationsUpdateList->setFrame(446, 315, 60, 18);
    mDropDMGConfigurationsUpdateList->setCaption(QStringLiteral("Update"));
    mtLabel[8] = options.addControlToPage(std::make_unique<kx::ui::Label>(), 2);
    mtLabel[8]->setName(QStringLiteral("tLabel"));
    mtLabel[8]->setIndex(8);
    mtLabel[8]->setFrame(126, 314, 88, 20);
    mtLabel[8]->setTextAlign(kRightAligned);
    mtLabel[8]->setText(QStringLiteral("Configuration"));
    mreqIcon[0] = options.addControlToPage(std::make_unique<requiredIcon>(), 1);
    mreqIcon[0]->setName(QStringLiteral("reqIcon"));
    mreqIcon[0]->setIndex(0);
    mreqIcon[0]->setFrame(516, 316, 16, 16);
    mreqIcon[0]->setHelpTag(QStringLiteral("Must be a valid path, use the \"Choose\" button to select a path."));
    mDropDMGConfiguration = options.addControlToPage(std::make_unique<kx::ui::ComboBox>(), 2);
    mDropDMGConfiguration->setName(QStringLiteral("DropDMGConfiguration"));
    mDropDMGConfiguration->setFrame(220, 312, 220, 24);
    mreqIcon[1] = options.addControlToPage(std::make_unique<requiredIcon>(), 2);
    mreqIcon[1]->setName(QStringLiteral("reqIcon"));
    mreqIcon[1]->setIndex(1);
    mreqIcon[1]->setFrame(516, 316, 16, 16);
    mreqIcon[1]->setHelpTag(QStringLiteral("Must be a valid configuration, please click on \"Update\" to refresh the list."));
    mDMGCanvasForceApplication = options.addControlToPage(std::make_unique<kx::ui::CheckBox>(), 1);
    mDMGCanvasForceApplication->setName(QStringLiteral("DMGCanvasForceApplication"));
    mDMGCanvasForceApplication->setFrame(220, 342, 300, 20);
    mDMGCanvasForceApplication->setCaption(QStringLiteral("Force DMG Canvas to use wrapped app"));

    mubsplitting[0] = checkBox(box, "ubsplitting", QStringLiteral("Create separate Zip files for each architecture"), 145,
                               208, 380, 0);
    mubsplitting[0]->setEnabled(false);
    mubsplitting[1] = checkBox(box, "ubsplitting", QStringLiteral("Create separate PKG files for each architecture"), 145,
                               258, 380, 1);
    mubsplitting[1]->setEnabled(false);
    mtLabel[9] = label(box, 9, QStringLiteral("Destination"), 30, 124);
    mdestinationPath = placed<pathField>(box, "destinationPath", 126, 150, 412, 24);
    mdestinationPath->setLocks(true, true, true, false);
    mdestinationPath->hint(QStringLiteral("Destination path, do not leave blank if \"To Folder\" is selected."));
    mdestinationPath->setEnabled(false);
    mtLabel[10] = label(box, 10, QStringLiteral("Formats"), 30, 186);
    // FIXME: the installer signing identity row ("installerCert") goes
    // beside "Installer" once the identity row can be reached from pages.
    mexampleName = placed<kx::ui::Label>(box, "exampleName", 240, 187, 298, 20);
    mexampleName->setLocks(true, true, true, false);
    mexampleName->setText(QStringLiteral("Untitled"));
    mdestintionPickerGroup = placed<kx::ui::Canvas>(box, "destintionPickerGroup", 126, 120, 412, 26);
    mdestinationSelector[1] = placed<kx::ui::RadioButton>(*mdestintionPickerGroup, "destinationSelector", 300, 123, 170, 20, 1);
    mdestinationSelector[1]->setCaption(QStringLiteral("Specific Location"));
    mdestinationSelector[0] = placed<kx::ui::RadioButton>(*mdestintionPickerGroup, "destinationSelector", 130, 123, 170, 20, 0);
    mdestinationSelector[0]->setCaption(QStringLiteral("Same as application"));
    mdestinationSelector[0]->setValue(true);

    mautoPack = checkBox(*this, "autoPack", QStringLiteral("Auto-Pack"), 468, 22, 90);
    mautoPack->setLocks(false, true, true, false);
    mautoPack->setHelpTag(QStringLiteral("When selected, packing automatically occurs after wrapping."));
    made.addHeaderControl(mautoPack, pageFrame::HeaderLook::Hidden);

    mpackageName->MouseEnter.attach([this](kx::ui::Control&) { packageName_MouseEnter(); });
}

void cGroupPackingFormats_45::bindNaming()
{
    const auto example = [this] { updateExample(); };
    const Target mask = Target::packing(QStringLiteral("nameCleaning"), NumberStore::Unsigned32);
    // In the order the page is filled.
    bind(mpackageName, {.target = Target::packing(QStringLiteral("packageName")), .rule = Rule::text(),
                        .handler = QStringLiteral("packageName_TextChange"), .afterWrite = example});
    bind(mnamingSafeChar, {.target = Target::packing(QStringLiteral("nameCleaningReplacementChar")), .rule = Rule::text(),
                           .handler = QStringLiteral("namingSafeChar_TextChange"), .afterWrite = example});
    bind(mnamingAllowNonAscii, {.target = mask, .rule = Rule::bits(kNonAscii),
                                .handler = QStringLiteral("namingAllowNonAscii_Action"), .afterWrite = example});
    // Cleaning off: its options cannot be changed, and their bits stay.
    bind(mnamingMakeWebsafe, {.target = mask, .rule = Rule::bits(kWebsafe), .handler = QStringLiteral("namingMakeWebsafe_Action"),
                              .shown =
                                  [this] {
                                      const bool on = mnamingMakeWebsafe->value();
                                      mnamingSafeChar->setEnabled(on);
                                      mnamingAllowNonAscii->setEnabled(on);
                                      mnamingCase->setEnabled(on);
                                  },
                              .afterWrite = example});
    // Row 1 is the separator; "Same case" clears all four case bits.
    bind(mnamingCase, {.target = mask, .rule = Rule::exclusiveBits({0, 0, 4, 8, 16, 32}),
                       .handler = QStringLiteral("namingCase_Change"), .afterWrite = example});
    fillStep([this](kestrixDocument&) { updateExample(); });
}

kx::ui::Label* cGroupPackingFormats_45::tLabel(int index) const
{
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

iconWell* cGroupPackingFormats_45::tlabelIcon(int index) const
{
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

kx::ui::RadioButton* cGroupPackingFormats_45::DMGGenerator(int index) const
{
    return index >= 0 && index < int(mDMGGenerator.size()) ? mDMGGenerator[std::size_t(index)] : nullptr;
}

requiredIcon* cGroupPackingFormats_45::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

kx::ui::CheckBox* cGroupPackingFormats_45::ubsplitting(int index) const
{
    return index >= 0 && index < int(mubsplitting.size()) ? mubsplitting[std::size_t(index)] : nullptr;
}

kx::ui::RadioButton* cGroupPackingFormats_45::destinationSelector(int index) const
{
    return index >= 0 && index < int(mdestinationSelector.size()) ? mdestinationSelector[std::size_t(index)] : nullptr;
}

void cGroupPackingFormats_45::Event_pageOpen()
{
    identifier = QStringLiteral("cGroupPackingFormats");
}

void cGroupPackingFormats_45::sectionIcon_Open()
{
    msectionIcon->setNSImage(AppKit::NSImageForFileType(QStringLiteral("pkg")));
}

void cGroupPackingFormats_45::packageName_MouseEnter()
{
    // Also while the page is being filled: it only changes the field.
    if (!scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (owner)
        mpackageName->setHelpTag(dynamicTextTooltip::forText(mpackageName->text(), *owner));
}

void cGroupPackingFormats_45::updateExample()
{
    // Outside a document window (a page built on its own) nothing is named.
    if (!scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || !owner->packing())
        return;
    mexampleName->setText(owner->packing()->processedPackageName(QStringLiteral("zip"), owner->textReplacer.get(), QString()));
}
