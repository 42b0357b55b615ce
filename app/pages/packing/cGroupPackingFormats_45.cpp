#include "app/pages/packing/cGroupPackingFormats_45.h"

#include "app/pages/base/destinationChooser.h"
#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/identityRowSlot.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/FileTypes1.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/NSAppleScript.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdPacking.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/signing/DocumentSigningAdapter.h"

#include "platform/core/FileItem.h"
#include "platform/core/MessageDialog.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/DropDMGScripting.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Workspace.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"

#include <QDir>

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

namespace {


// The name-cleaning mask's bits.
constexpr quint64 kWebsafe = 1;
constexpr quint64 kNonAscii = 2;

// The format bits of a channel's set.
constexpr quint64 kFormatZip = 1;
constexpr quint64 kInstaller = 2;
constexpr quint64 kDiskImage = 4;

// The App Store channel's bit: its installer identity is the store's.
constexpr quint64 kAppStoreChannel = 2;

const QString kTemplateType = QStringLiteral("com.araelium.dmgcanvas.diskimagetemplate");
const QString kUpdateLocation = QStringLiteral("cGroupPackingFormats_45.DropDMGConfigurationsUpdateList.Action");
const QString kUpdateError = QStringLiteral("There was an error tryign to communicate with DropDMG");
const QString kPrivacyAutomation = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");

// The identifier of DMG Canvas templates, from the file types when they are
// registered.
QString templateIdentifier()
{
    const FileTypes1::FileType* type = FileTypes1::DMGCanvasTemplate();
    return type ? type->UTI : kTemplateType;
}

bool isTemplate(const kx::FileItem& item)
{
    return !item.isNull() && item.exists() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {templateIdentifier()});
}

// The page's handlers of a path field.
struct FormatsPathHandlers {
    void (cGroupPackingFormats_45::*choose)();
    bool (cGroupPackingFormats_45::*dragEnter)(kx::ui::DragItem& item, int action);
    void (cGroupPackingFormats_45::*drop)(kx::ui::DragItem& item, int action);
    void (cGroupPackingFormats_45::*open)();
};

} // namespace

cGroupPackingFormats_45::cGroupPackingFormats_45()
{
    layOut();
    bindRows();
    requireMarks();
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

    using P = cGroupPackingFormats_45;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // A caption of the set, right aligned left of its controls.
    const auto caption = [](int index, int left, int top, const char* text, int page = -1) {
        return pageRows::caption<P>({.name = "tLabel", .index = index, .parent = page < 0 ? "naming" : "DMGOptions",
                                     .page = page, .left = left, .top = top, .width = 88, .height = 20},
                                    text, &P::mtLabel, std::size_t(index));
    };
    // A box of the naming and format rows (bound or handled below).
    const auto box = [](const char* name, int index, int left, int top, int width, const char* text, bool enabled,
                        kx::ui::table::Row<P>::Handlers handlers) {
        return pageRows::Row<P>{.control = {.name = name, .index = index, .parent = "naming", .left = left, .top = top,
                                            .width = width, .height = 20, .enabled = enabled,
                                            .make = make<kx::ui::CheckBox>(), .handlers = std::move(handlers)},
                                .label = text};
    };
    // A format box, handled by hand (see the header).
    const auto format = [box](const char* name, int top, const char* text, kx::ui::CheckBox* P::*member,
                              void (P::*action)()) {
        return box(name, -1, 126, top, 110, text, true, [member, action](P& p, Control& c) {
            p.*member = &as<kx::ui::CheckBox>(c);
            (p.*member)->Action.attach([&p, action](Control&) { (p.*action)(); });
        });
    };
    // A format's icon, in the blank start of its box's caption.
    const auto icon = [](int index, int left, int top) {
        return pageRows::Row<P>{.control = {.name = "tlabelIcon", .index = index, .parent = "naming", .left = left,
                                            .top = top, .width = 16, .height = 20,
                                            .make = make<iconWell>(),
                                            .handlers = [index](P& p, Control& c) {
                                                p.mtlabelIcon[std::size_t(index)] = &as<iconWell>(c);
                                                p.mtlabelIcon[std::size_t(index)]->Open.attach(
                                                    [&p](iconWell& opened) { p.tlabelIcon_Open(opened); });
                                            }}};
    };
    // A member of a pair of radio buttons; the first starts chosen.
    const auto radio = [](const char* name, const char* parent, int index, int left, int top, int width, bool enabled,
                          std::array<kx::ui::RadioButton*, 2> P::*members, const char* text) {
        return pageRows::Row<P>{.control = {.name = name, .index = index, .parent = parent, .left = left, .top = top,
                                            .width = width, .height = 20, .enabled = enabled,
                                            .make = make<kx::ui::RadioButton>(),
                                            .handlers = [index, members](P& p, Control& c) {
                                                auto& member = as<kx::ui::RadioButton>(c);
                                                (p.*members)[std::size_t(index)] = &member;
                                                if (index == 0)
                                                    member.setValue(true);
                                            }},
                                .label = text};
    };
    const auto generator = [radio](int index, int left, const char* text) {
        return radio("DMGGenerator", "naming", index, left, 286, 130, false, &P::mDMGGenerator, text);
    };
    // A split-per-architecture box; its state comes with the channel's options.
    const auto splitting = [box](int index, int top, const char* text) {
        return box("ubsplitting", index, 145, top, 380, text, false, [index](P& p, Control& c) {
            p.mubsplitting[std::size_t(index)] = &as<kx::ui::CheckBox>(c);
        });
    };
    // A control on a page of the builders' options: DMG Canvas's template
    // (1) and DropDMG's configuration (2).
    const auto onPage = [](const char* name, int index, int page, int left, int top, int width, int height,
                           std::function<std::unique_ptr<Control>()> maker, kx::ui::table::Row<P>::Handlers handlers) {
        return kx::ui::table::Row<P>{.name = name, .index = index, .parent = "DMGOptions", .page = page,
                                     .left = left, .top = top, .width = width, .height = height,
                                     .make = std::move(maker), .handlers = std::move(handlers)};
    };
    // A path field's hint and what its chooser, drags, drops and opening call.
    const auto path = [](P& p, Control& c, pathField* P::*member, const char* hint, const FormatsPathHandlers& calls) {
        pathField& field = as<pathField>(c);
        p.*member = &field;
        field.hint(QString::fromUtf8(hint));
        field.selectPath.attach([&p, calls](pathField&) { (p.*calls.choose)(); });
        field.dragEnter.attach(
            [&p, calls](pathField&, kx::ui::DragItem& item, int action) { return (p.*calls.dragEnter)(item, action); });
        field.dropObject.attach(
            [&p, calls](pathField&, kx::ui::DragItem& item, int action) { (p.*calls.drop)(item, action); });
        field.Open.attach([&p, calls](Control&) { (p.*calls.open)(); });
    };
    const auto mark = [](std::size_t index) {
        return [index](P& p, Control& c) { p.mreqIcon[index] = &as<requiredIcon>(c); };
    };
    const auto destinationOption = [radio](int index, int left, const char* text) {
        return radio("destinationSelector", "destintionPickerGroup", index, left, 123, 170, true,
                     &P::mdestinationSelector, text);
    };

    // Controls lie in the page's coordinates, inside the box; the controls
    // are bound below, in the order the page is filled.
    pageRows::Rows<P> rows = {
        caption(2, 30, 62, "Name"),
        {.control = {.name = "packageName", .parent = "naming", .left = 126, .top = 60, .width = 412, .height = 22,
                     .lockRight = true,
                     .make = make<kx::ui::TextField>(),
                     .handlers = [](P& p, Control& c) {
                         p.mpackageName = &as<kx::ui::TextField>(c);
                         p.mpackageName->setHint(QStringLiteral("Leave blank to just use Bundle Name"));
                         p.mpackageName->MouseEnter.attach([&p](Control&) { p.packageName_MouseEnter(); });
                     }}},
        box("namingMakeWebsafe", -1, 126, 89, 112, "Make websafe", true,
            [](P& p, Control& c) { p.mnamingMakeWebsafe = &as<kx::ui::CheckBox>(c); }),
        {.control = {.name = "namingSafeChar", .parent = "naming", .left = 240, .top = 88, .width = 30, .height = 22,
                     .make = make<kx::ui::TextField>(),
                     .handlers = [](P& p, Control& c) {
                         p.mnamingSafeChar = &as<kx::ui::TextField>(c);
                         p.mnamingSafeChar->setTextAlign(kx::ui::TextAlign::Center);
                         p.mnamingSafeChar->setText(QStringLiteral("_"));
                     }}},
        box("namingAllowNonAscii", -1, 280, 89, 118, "Inc. Non-ASCII", true,
            [](P& p, Control& c) { p.mnamingAllowNonAscii = &as<kx::ui::CheckBox>(c); }),
        {.control = {.name = "namingCase", .parent = "naming", .left = 404, .top = 87, .width = 134, .height = 24,
                     .make = make<kx::ui::PopupMenu>(),
                     .handlers = [](P& p, Control& c) {
                         p.mnamingCase = &as<kx::ui::PopupMenu>(c);
                         for (const char* row : {"Same case", "-", "UPPERCASE", "lowercase", "Titlecase", "camelCase"})
                             p.mnamingCase->AddRow(QString::fromLatin1(row));
                         p.mnamingCase->setSelectedRowIndex(0);
                     }}},
        format("formatDMG", 286, "      DMG File", &P::mformatDMG, &P::formatDMG_Action),
        format("formatPKG", 236, "      Installer", &P::mformatPKG, &P::formatPKG_Action),
        icon(1, 145, 236),
        format("formatZip", 186, "      Zip File", &P::mformatZip, &P::formatZip_Action),
        icon(0, 145, 186),
        icon(2, 145, 286),
        generator(0, 240, "      DMG Canvas"),
        generator(1, 380, "      DropDMG"),
        icon(3, 259, 286),
        icon(4, 399, 286),
        {.control = {.name = "DMGOptions", .parent = "naming", .left = 126, .top = 310, .width = 412, .height = 64,
                     .lockRight = true,
                     .make = make<kx::ui::PagePanel>(),
                     .handlers = [](P& p, Control& c) {
                         p.mDMGOptions = &as<kx::ui::PagePanel>(c);
                         for (int page = 0; page < 3; ++page)
                             p.mDMGOptions->Append();
                         p.mDMGOptions->setValue(0);
                     }}},
        {.control = onPage("DMGTemplate", -1, 1, 220, 312, 290, 24, make<pathField>(),
                           [path](P& p, Control& c) {
                               path(p, c, &P::mDMGTemplate, "Path to DMG Canvas template. Do not leave blank.",
                                    {&P::DMGTemplate_selectPath, &P::DMGTemplate_dragEnter, &P::DMGTemplate_dropObject,
                                     &P::DMGTemplate_Open});
                               p.mDMGTemplate->pathChanged.attach([&p](pathField&) { p.DMGTemplate_pathChanged(); });
                           })},
        caption(7, 126, 314, "Template file", 1),
        {.control = onPage("DropDMGConfigurationsUpdateList", -1, 2, 446, 315, 60, 18, make<kx::ui::PushButton>(),
                           [](P& p, Control& c) {
                               p.mDropDMGConfigurationsUpdateList = &as<kx::ui::PushButton>(c);
                               p.mDropDMGConfigurationsUpdateList->Action.attach(
                                   [&p](Control&) { p.DropDMGConfigurationsUpdateList_Action(); });
                           }),
         .label = "Update"},
        caption(8, 126, 314, "Configuration", 2),
        {.control = onPage("reqIcon", 0, 1, 516, 316, 16, 16, make<requiredIcon>(), mark(0)),
         .help = "Must be a valid path, use the \"Choose\" button to select a path."},
        {.control = onPage("DropDMGConfiguration", -1, 2, 220, 312, 220, 24, make<kx::ui::ComboBox>(),
                           [](P& p, Control& c) {
                               p.mDropDMGConfiguration = &as<kx::ui::ComboBox>(c);
                               p.mDropDMGConfiguration->Open.attach([&p](Control&) { p.DropDMGConfiguration_Open(); });
                           })},
        {.control = onPage("reqIcon", 1, 2, 516, 316, 16, 16, make<requiredIcon>(), mark(1)),
         .help = "Must be a valid configuration, please click on \"Update\" to refresh the list."},
        {.control = onPage("DMGCanvasForceApplication", -1, 1, 220, 342, 300, 20, make<kx::ui::CheckBox>(),
                           [](P& p, Control& c) { p.mDMGCanvasForceApplication = &as<kx::ui::CheckBox>(c); }),
         .label = "Force DMG Canvas to use wrapped app"},
        splitting(0, 208, "Create separate Zip files for each architecture"),
        splitting(1, 258, "Create separate PKG files for each architecture"),
        caption(9, 30, 124, "Destination"),
        {.control = {.name = "destinationPath", .parent = "naming", .left = 126, .top = 150, .width = 412, .height = 24,
                     .lockRight = true, .enabled = false,
                     .make = make<pathField>(),
                     .handlers = [path](P& p, Control& c) {
                         path(p, c, &P::mdestinationPath,
                              "Destination path, do not leave blank if \"To Folder\" is selected.",
                              {&P::destinationPath_selectPath, &P::destinationPath_dragEnter,
                               &P::destinationPath_dropObject, &P::destinationPath_Open});
                     }}},
        caption(10, 30, 186, "Formats"),
    };
    // The header's certificate row, when the program has filled its slot.
    if (identityRowSlot::installed())
        rows.push_back({.control = {.name = "installerCert", .parent = "naming", .left = 240, .top = 234, .width = 298,
                                    .height = 24, .lockRight = true,
                                    .make =
                                        [] {
                                            return identityRowSlot::make({.defaultLabel = QStringLiteral(
                                                                              "Installer signing identity"),
                                                                          .showFullnames = true, .shrinkStatus = false,
                                                                          .selected = false});
                                        },
                                    .handlers = [](P& p, Control& c) { p.minstallerCert = &c; }}});
    rows.insert(
        rows.end(),
        {{.control = {.name = "exampleName", .parent = "naming", .left = 240, .top = 187, .width = 298, .height = 20,
                      .lockRight = true,
                      .make = make<kx::ui::Label>(),
                      .handlers = [](P& p, Control& c) { p.mexampleName = &as<kx::ui::Label>(c); }},
          .label = "Untitled"},
         {.control = {.name = "destintionPickerGroup", .parent = "naming", .left = 126, .top = 120, .width = 412,
                      .height = 26,
                      .make = make<kx::ui::Canvas>(),
                      .handlers = [](P& p, Control& c) { p.mdestintionPickerGroup = &as<kx::ui::Canvas>(c); }}},
         destinationOption(1, 300, "Specific Location"),
         destinationOption(0, 130, "Same as application"),
         {.control = {.name = "autoPack", .left = 468, .top = 22, .width = 90, .height = 20, .lockLeft = false,
                      .lockRight = true,
                      .make = make<kx::ui::CheckBox>(),
                      .handlers = [](P& p, Control& c) {
                          p.mautoPack = &as<kx::ui::CheckBox>(c);
                          p.madeFrame()->addHeaderControl(p.mautoPack, pageFrame::HeaderLook::Hidden);
                      }},
          .label = "Auto-Pack",
          .help = "When selected, packing automatically occurs after wrapping."}});
    pageRows::build(*this, "cGroupPackingFormats_45", rows);
}

void cGroupPackingFormats_45::bindRows()
{
    const auto example = [this] { updateExample(); };
    const auto recheck = [this] { updateRequiredFields(true); };
    const Target mask = Target::packing(QStringLiteral("nameCleaning"), NumberStore::Unsigned32);
    // In the order the page is filled, which is not the rows' order (the
    // destination comes first, the builders' options after the channel's
    // availability), so the bindings are a list of their own.

    // The destination: bit 1 of the options chooses the folder; the other
    // bits are carried over.
    const Target destination = Target::accessor(
        QStringLiteral("destinationOptions bit 1"),
        [](kestrixDocument& document) {
            return kx::Variant(Tarnkit::hasBitSet(quint64(document.packing()->destinationOptions()), 1) ? 1 : 0);
        },
        [](kestrixDocument& document, const kx::Variant& value) {
            const auto packing = document.packing();
            packing->setDestinationOptions(qint64(Tarnkit::setBit(quint64(packing->destinationOptions()), 1, !value.isNil())));
        });
    bind(std::vector<kx::ui::RadioButton*>{mdestinationSelector[0], mdestinationSelector[1]},
         {.target = destination, .rule = Rule::rowValues({0, 1}), .handler = QStringLiteral("destinationSelector_Action"),
          .shown = [this] { mdestinationPath->setEnabled(mdestinationSelector[1]->value()); }});
    bind(mdestinationPath, {.target = Target::packing(QStringLiteral("destinationPath")), .rule = Rule::text(),
                            .handler = QStringLiteral("destinationPath_pathChanged")});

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
    // Stored inverted: a document without the key packs automatically.
    bind(mautoPack, {.target = Target::packing(QStringLiteral("autoPackDisabled"), NumberStore::Boolean),
                     .rule = Rule::bits(1, true), .handler = QStringLiteral("autoPack_Action")});
    // Row 1 is the separator; "Same case" clears all four case bits.
    bind(mnamingCase, {.target = mask, .rule = Rule::exclusiveBits({0, 0, 4, 8, 16, 32}),
                       .handler = QStringLiteral("namingCase_Change"), .afterWrite = example});

    // Their values and enabled states come with the channel's options below.
    const Target splitting = Target::packing(QStringLiteral("universalBinarySplittingFormats"));
    bind(mubsplitting[0], {.target = splitting, .rule = Rule::bits(kFormatZip), .handler = QStringLiteral("ubsplitting_Action(0)")});
    bind(mubsplitting[1], {.target = splitting, .rule = Rule::bits(kInstaller), .handler = QStringLiteral("ubsplitting_Action(1)")});
    fillStep([this](kestrixDocument&) { updateOptionAvailability(); });

    bind(std::vector<kx::ui::RadioButton*>{mDMGGenerator[0], mDMGGenerator[1]},
         {.target = Target::packing(QStringLiteral("DMGGenerator")), .rule = Rule::rowValues({0, 1}),
          .handler = QStringLiteral("DMGGenerator_Action"), .shown = [this] {
              // A stored builder the page does not know selects no button
              // and leaves the options where they are.
              if (updating && scriptEditor()) {
                  const auto owner = document();
                  const qint64 stored = owner && owner->packing() ? owner->packing()->DMGGenerator() : 0;
                  if (stored != kxdPacking::DMGCanvas && stored != kxdPacking::DropDMG)
                      return;
              }
              if (mDMGGenerator[0]->value())
                  mDMGOptions->setValue(1);
              else if (mDMGGenerator[1]->value())
                  mDMGOptions->setValue(2);
              updateRequiredFields(true);
          }});
    fillStep([this](kestrixDocument& document) { mDMGTemplate->nativePath(document.packing()->DMGCanvasTemplate()); });
    bind(mDropDMGConfiguration, {.target = Target::packing(QStringLiteral("DROPDMGConfiguration")), .rule = Rule::text(),
                                 .handler = QStringLiteral("DropDMGConfiguration_TextChanged"), .shown = recheck});
    // Ticked while bit 1 is clear: by default DMG Canvas gets the wrapped app.
    bind(mDMGCanvasForceApplication, {.target = Target::packing(QStringLiteral("DMGCanvasOptions")), .rule = Rule::bits(1, true),
                                      .handler = QStringLiteral("DMGCanvasForceApplication_Action")});
    fillStep([this](kestrixDocument&) { updateExample(); });
}

void cGroupPackingFormats_45::requireMarks()
{
    requireMark({.mark = mreqIcon[0], .field = mDMGTemplate,
                 .missing = [this] { return !templateProblem().isEmpty(); },
                 .tooltip = [this] { return templateProblem(); }, .fit = Fit::Right});
    // Its tooltip stays the layout's.
    requireMark({.mark = mreqIcon[1], .field = nullptr, .missing = [this] { return configurationMissing(); }});
}

QString cGroupPackingFormats_45::templateProblem() const
{
    if (!mformatDMG->value() || !mDMGGenerator[0]->value())
        return {};
    const QString text = mDMGTemplate->nativePath();
    if (text.trimmed().isEmpty())
        return QStringLiteral("No template specified");
    // Only a whole native path names an item; a relative one would depend
    // on the program's working folder.
    const kx::FileItem item = QDir::isAbsolutePath(text) && !text.contains(QChar(u'\0')) ? kx::FileItem(text) : kx::FileItem();
    if (item.isNull())
        return QStringLiteral("Invalid path");
    if (!item.exists())
        return QStringLiteral("File doesn't exist");
    if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {templateIdentifier()}))
        return {};
    return QStringLiteral("Template appears to be the wrong format \"%1\".").arg(Tarnkit::UTIDescription(item));
}

bool cGroupPackingFormats_45::configurationMissing() const
{
    return mformatDMG->value() && !mDMGGenerator[0]->value() && mDMGGenerator[1]->value()
        && mDropDMGConfiguration->text().trimmed().isEmpty();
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
    twNotificationCenter::listen(this, {kChannelChanged, kSourceFileSet, kArchitectureChanged, kListUpdated});
}

void cGroupPackingFormats_45::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name == kChannelChanged || name == kSourceFileSet || name == kArchitectureChanged) {
        // Only this page's own document, compared by identity.
        if (!scriptEditor())
            return;
        const std::shared_ptr<kestrixDocument> owner = document();
        if (!owner || value.toObject<kestrixDocument>() != owner)
            return;
        updateExample();
        updateOptionAvailability();
        return;
    }
    if (name == kListUpdated) {
        // This page's own button has filled its list already.
        if (sender == kx::Variant::fromGuardedObject(mDropDMGConfigurationsUpdateList->guard()))
            return;
        mDropDMGConfiguration->DeleteAllRows();
        for (const kx::Variant& item : value.toArray())
            mDropDMGConfiguration->AddRow(item.toString());
    }
}

quint64 cGroupPackingFormats_45::channel() const
{
    if (!scriptEditor())
        return 0;
    const std::shared_ptr<kestrixDocument> owner = document();
    return owner ? owner->channel() : 0;
}

kx::ui::CheckBox* cGroupPackingFormats_45::formatBox(quint64 bit) const
{
    return bit == kFormatZip ? mformatZip : bit == kInstaller ? mformatPKG : mformatDMG;
}

void cGroupPackingFormats_45::formatDMG_Action()
{
    formatAction(kDiskImage);
}

void cGroupPackingFormats_45::formatPKG_Action()
{
    formatAction(kInstaller);
}

void cGroupPackingFormats_45::formatZip_Action()
{
    formatAction(kFormatZip);
}

void cGroupPackingFormats_45::formatAction(quint64 bit)
{
    if (updating) {
        formatShown(bit);
        return;
    }
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("the page's window holds no document"));
    const auto packing = owner->packing();
    if (kx::ui::InputState::optionKey()) {
        // One format only: the boxes follow with their displaying parts,
        // then the channel's set becomes exactly this bit.
        updating = true;
        try {
            mformatPKG->setValue(false);
            mformatDMG->setValue(false);
            mformatZip->setValue(false);
            formatBox(bit)->setValue(true);
            packing->forcePackingFormatOnly(qint64(bit), owner->channel());
        } catch (...) {
            updating = false;
            throw;
        }
        updating = false;
    } else {
        const bool on = formatBox(bit)->value();
        if (bit == kFormatZip)
            packing->setMakeZipFile(on);
        else if (bit == kInstaller)
            packing->setMakeAppleInstaller(on);
        else
            packing->setMakeDMGFile(on);
    }
    formatAfterWrite(bit);
}

void cGroupPackingFormats_45::formatShown(quint64 bit)
{
    if (bit == kFormatZip) {
        mubsplitting[0]->setEnabled(mformatZip->value() && mformatZip->enabled());
    } else if (bit == kInstaller) {
        // As after a click, so the box is right also after a one-format click.
        mubsplitting[1]->setEnabled(mformatPKG->value() && mformatPKG->enabled() && channel() != kAppStoreChannel);
    } else {
        const bool on = mformatDMG->value();
        mDMGGenerator[0]->setEnabled(on);
        mDMGGenerator[1]->setEnabled(on);
        mDMGOptions->setEnabled(on);
        updateRequiredFields(true);
    }
}

void cGroupPackingFormats_45::formatAfterWrite(quint64 bit)
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (bit == kFormatZip) {
        owner->markAsDirty(0);
        formatShown(kFormatZip);
    } else if (bit == kInstaller) {
        formatShown(kInstaller);
        owner->markAsDirty(0);
        updateExample();
    } else {
        owner->markAsDirty(0);
        updateExample();
        formatShown(kDiskImage);
    }
}

void cGroupPackingFormats_45::tlabelIcon_Open(iconWell& well)
{
    switch (well.index()) {
    case 0:
        well.setNSImage(AppKit::NSImageForFileType(QStringLiteral("zip")));
        break;
    case 1:
        well.setNSImage(AppKit::NSImageForFileType(QStringLiteral("pkg")));
        break;
    case 2:
        well.setNSImage(AppKit::NSImageForFileType(QStringLiteral("dmg")));
        break;
    case 3:
        well.setNSImage(AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.araelium.dmgcanvas")));
        break;
    case 4:
        well.setNSImage(AppKit::NSImage_withBundleIdentifier(kx::ns::dropdmg::kBundleIdentifier));
        break;
    default:
        break;
    }
}

void cGroupPackingFormats_45::DMGTemplate_selectPath()
{
    kx::ui::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    if (owner && owner->packing()->DMGGenerator() == kxdPacking::DMGCanvas) {
        panel.allowedFileTypes = {QStringLiteral("DMG Canvas Template")};
        panel.message = QStringLiteral("Select the DMGCanvas template to use for this application.");
    }
    kx::ui::Window* window = trueWindow();
    // A sheet: the field may be gone when the user answers.
    const std::weak_ptr<kx::ui::Control> field = mDMGTemplate->guard();
    kx::ui::Interaction::current()->beginOpenPanel(panel, window ? window->widget() : nullptr,
                                                   [field](const kx::ui::PanelResult& chosen) {
                                                       if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
                                                           return;
                                                       if (const auto alive = field.lock())
                                                           static_cast<pathField*>(alive.get())->nativePath(chosen.paths.first());
                                                   });
}

void cGroupPackingFormats_45::DMGTemplate_pathChanged()
{
    if (!updating && scriptEditor()) {
        const std::shared_ptr<kestrixDocument> owner = document();
        // Only DMG Canvas shows the field; a typed path is not tested here.
        if (owner && owner->packing()->DMGGenerator() == kxdPacking::DMGCanvas)
            owner->packing()->setDMGCanvasTemplate(mDMGTemplate->nativePath());
    }
    updateRequiredFields(true);
}

bool cGroupPackingFormats_45::DMGTemplate_dragEnter(kx::ui::DragItem& item, int)
{
    if (isTemplate(item.FolderItem()))
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToOperationNotAllowed();
    return false;
}

void cGroupPackingFormats_45::DMGTemplate_dropObject(kx::ui::DragItem& item, int)
{
    const kx::FileItem dropped = item.FolderItem();
    if (isTemplate(dropped))
        mDMGTemplate->nativePath(dropped.nativePath());
}

void cGroupPackingFormats_45::DMGTemplate_Open()
{
    mDMGTemplate->acceptFileDrop(templateIdentifier());
}

void cGroupPackingFormats_45::DropDMGConfigurationsUpdateList_Action()
{
    kx::ns::dropdmg::install();
    const Foundation::NSAppleScript script(kx::ns::dropdmg::kConfigurationNamesSource);
    kx::ns::Ref<kx::ns::Dictionary> errorInfo;
    const std::unique_ptr<Foundation::NSAppleEventDescriptor> result = script.execute(errorInfo);
    if (!result || errorInfo) {
        const qint64 number =
            errorInfo ? Tarnkit::RadoValue(errorInfo->objectForKey(kx::ns::AppleScript::kErrorNumberKey)).toInt64() : 0;
        if (number == kx::ns::dropdmg::kNotPermittedError) {
            kx::MessageDialog box;
            box.message = Tarnkit::infoLocalizedAppName()
                + QStringLiteral(" is not approved to do some Apple script with the DropDMG.\n\n")
                + QStringLiteral("Please approve it, by selecting the target checkbox in the \"Automation\" section of the "
                                 "\"Privacy\" tab on the \"Security & Privacy\" Preference pane, within the System Preferences.");
            kx::ui::Window* window = trueWindow();
            kx::ui::Interaction::current()->showMessageDialog(box, window ? window->widget() : nullptr);
            kx::system::workspace::open(kPrivacyAutomation);
        } else {
            Tarnkit::msgBoxError(kUpdateError, errorInfo ? errorInfo->description() : QString(), kUpdateLocation);
        }
        return;
    }
    const QString type = result->descriptorType();
    if (type != QStringLiteral("list")) {
        Tarnkit::msgBoxError(kUpdateError, QStringLiteral("Results came back in a unexpected format \"%1\".").arg(type),
                             kUpdateLocation);
        return;
    }

    // The rows only: the text, and so the document, stays.
    mDropDMGConfiguration->DeleteAllRows();
    QList<kx::Variant> names;
    QList<kx::ns::Ref<kx::ns::Object>> cached;
    for (std::int64_t index = 1; index <= result->numberOfItems(); ++index) {
        const QString name = result->descriptorAtIndex(index)->stringValue();
        names << name;
        cached << kx::ns::String::make(name);
        mDropDMGConfiguration->AddRow(name);
    }
    twNotificationCenter::send(kListUpdated, kx::Variant(names),
                               kx::Variant::fromGuardedObject(mDropDMGConfigurationsUpdateList->guard()));
    kx::ns::UserDefaults& defaults = *Foundation::NSUserDefaults_standard();
    if (cached.isEmpty())
        (void)defaults.removeObjectForKey(kConfigurationListKey);
    else
        (void)defaults.setObject(kx::ns::Array::make(cached), kConfigurationListKey);
}

void cGroupPackingFormats_45::DropDMGConfiguration_Open()
{
    const kx::ns::Ref<kx::ns::Array> stored = Foundation::NSUserDefaults_standard()->arrayForKey(kConfigurationListKey);
    if (!stored)
        return;
    mDropDMGConfiguration->DeleteAllRows();
    for (std::uint64_t index = 0; index < stored->count(); ++index)
        mDropDMGConfiguration->AddRow(Tarnkit::RadoValue(stored->objectAtIndex(index)).toString());
}

void cGroupPackingFormats_45::destinationPath_selectPath()
{
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    destinationChooser::choose(*this, *mdestinationPath, owner ? owner->packing()->destinationPath() : QString());
}

bool cGroupPackingFormats_45::destinationPath_dragEnter(kx::ui::DragItem& item, int)
{
    if (item.FolderItem().isFolder())
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToOperationNotAllowed();
    return false;
}

void cGroupPackingFormats_45::destinationPath_dropObject(kx::ui::DragItem& item, int)
{
    // Not checked and not logged: only choosing runs the folder check.
    const kx::FileItem dropped = item.FolderItem();
    if (dropped.isFolder())
        mdestinationPath->nativePath(dropped.nativePath());
}

void cGroupPackingFormats_45::destinationPath_Open()
{
    mdestinationPath->acceptFileDrop(QStringLiteral("public.folder"));
}

void cGroupPackingFormats_45::updateOptionAvailability()
{
    if (!scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || !owner->packing())
        return;
    const auto packing = owner->packing();
    const bool was = updating;
    updating = true;
    try {
        const quint64 current = owner->channel();
        const bool open = current == 1 || current == 8;
        mformatZip->setValue(packing->makeZipFile());
        mformatPKG->setValue(packing->makeAppleInstaller());
        mformatDMG->setValue(packing->makeDMGFile());
        mformatZip->setEnabled(open);
        mformatDMG->setEnabled(open);
        mformatPKG->setEnabled(open);
        // The boxes' displaying parts, whether or not a value changed.
        formatShown(kFormatZip);
        formatShown(kInstaller);
        formatShown(kDiskImage);
        const quint64 splitting = quint64(packing->universalBinarySplittingFormats());
        mubsplitting[0]->setEnabled(mformatZip->enabled() && mformatZip->value());
        mubsplitting[0]->setValue(Tarnkit::hasBitSet(splitting, kFormatZip));
        mubsplitting[1]->setEnabled(mformatPKG->enabled() && mformatPKG->value() && open);
        mubsplitting[1]->setValue(Tarnkit::hasBitSet(splitting, kInstaller));
    } catch (...) {
        updating = was;
        throw;
    }
    updating = was;
    updateIdentityInfo();
}

void cGroupPackingFormats_45::updateIdentityInfo()
{
    if (!minstallerCert || !scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    std::shared_ptr<codesigningTeam> team;
    if (owner && owner->codesigning()) {
        if (const auto stored = std::dynamic_pointer_cast<Security::DocumentTeam>(owner->codesigning()->team()))
            team = stored->team();
    }
    std::shared_ptr<certificateProxy> identity;
    if (team)
        identity = Tarnkit::hasBitSet(owner->channel(), kAppStoreChannel) ? team->appStoreInstaller : team->developerIDInstaller;
    identityRowSlot::setIdentity(*minstallerCert, identity);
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
