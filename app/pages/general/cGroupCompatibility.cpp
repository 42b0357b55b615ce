#include "app/pages/general/cGroupCompatibility.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/placedControl.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"

#include <QStringList>

using pageBinding::Rule;
using pageBinding::Target;

using pageLayout::placed;

namespace {


const QString kMinimumSystemVersion = QStringLiteral("LSMinimumSystemVersion");
// What the required-field rule compares the field with; the write rule
// compares with the shared caption. Both ignore case, so they agree for the
// English caption.
const QString kDoNotChange = QStringLiteral("Do Not Change");

// The three architecture boxes' names, by index.
const std::array<QString, 3> kArchitectures{QStringLiteral("i386"), QStringLiteral("x86_64"),
                                            QStringLiteral("arm64")};

kx::ui::Label* label(kx::ui::Control& parent, int index, const QString& text, int left, int top, int width,
                     const char* name = "tLabel")
{
    auto* made = placed<kx::ui::Label>(parent, name, left, top, width, 20, index);
    made->setTextAlign(kx::ui::TextAlign::Right);
    made->setText(text);
    return made;
}

TWCheckBox* box(kx::ui::Control& parent, int index, const QString& caption, const QString& tooltip, int left, int top,
                int width)
{
    auto* made = placed<TWCheckBox>(parent, "Arch", left, top, width, 20, index);
    made->setCaption(caption);
    made->setHelpTag(tooltip);
    return made;
}

// Built as a single-selection control of three 36-point segments, "Auto"
// selected, sized to fit; its Open handler gives the segments their widths.
darkSegmentedControl* threeStateSwitch(kx::ui::Control& parent, const char* name, const QString& key, int left,
                                       int top)
{
    auto* made = placed<darkSegmentedControl>(parent, name, left, top, 110, 24);
    made->setLocks(false, true, true, false);
    made->setSelectionStyle(kx::ui::SegmentedControl::Single);
    made->controlSize = 1;
    for (const char* caption : {"Auto", "On", "Off"})
        made->AddSegment(QString::fromLatin1(caption), 36);
    made->setSelectedSegmentIndex(0);
    made->SizeToFit();
    made->controlTag = key;
    return made;
}

// The version field's stored value: a text of the Info.plist overrides, shown
// as "Do not change" while absent; that caption, like a blank text, removes
// the key again. Any other text is stored as typed.
Target minimumVersion()
{
    const Target stored = Target::infoPlist(kMinimumSystemVersion);
    return Target::accessor(
        kMinimumSystemVersion,
        [stored](kestrixDocument& document) {
            const kx::Variant value = stored.read(document);
            return value.isNil() ? kx::Variant(sharedStrings::kCaptionDoNotChange()) : kx::Variant(value.toString());
        },
        [stored](kestrixDocument& document, const kx::Variant& value) {
            if (value.isNil() || Tarnkit::sameText(value.toString(), sharedStrings::kCaptionDoNotChange()))
                stored.write(document, {});
            else
                stored.write(document, value.toString());
        });
}

} // namespace

cGroupCompatibility::cGroupCompatibility()
{
    layOut();
    bindRows();
}

void cGroupCompatibility::layOut()
{
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupCompatibility")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    mminimumOS = made.body();
    mminimumOS->setName(QStringLiteral("minimumOS"));
    kx::ui::Control& group = *mminimumOS;

    // Controls lie in the page's coordinates; rows near tops 55, 81 and 106.
    mreqIcon = placed<requiredIcon>(group, "reqIcon", 326, 55, 20, 20, 0);
    mreqIcon->setHelpTag(QStringLiteral("The Mac App Store requires a minium of macOS 10.6.6 or newer"));

    mLSMinimumSystemVersion = placed<kx::ui::ComboBox>(group, "LSMinimumSystemVersion", 154, 55, 160, 20);
    mLSMinimumSystemVersion->setAllowAutoComplete(true);
    mLSMinimumSystemVersion->AddRow(sharedStrings::kCaptionDoNotChange());
    for (const char* row : {"14", "13", "12", "11", "10.15", "10.14", "10.13.6"})
        mLSMinimumSystemVersion->AddRow(QString::fromLatin1(row));
    mLSMinimumSystemVersion->setSelectedRowIndex(0);
    mLSMinimumSystemVersion->Open.attach([this](kx::ui::Control&) { LSMinimumSystemVersion_Open(); });

    mtLabel[4] = label(group, 4, QStringLiteral("Architectures"), 40, 81, 102);
    mtLabel[2] = label(group, 2, QStringLiteral("Theming"), 363, 55, 56);
    mtLabel[2]->setLocks(false, true, true, false);
    mdarkMode = threeStateSwitch(group, "darkMode", QStringLiteral("NSRequiresAquaSystemAppearance"), 428, 53);
    mdarkMode->Open.attach([this](darkSegmentedControl&) { darkMode_Open(); });

    mArch[3] = box(group, 3, QStringLiteral("Include all architectures"), QStringLiteral("No Architecture Stripping"),
                   154, 81, 200);
    mArch[0] = box(group, 0, QStringLiteral("32"),
                   QStringLiteral("Allow 32-Bit Intel compatible code. Apple will not accept new apps or feature "
                                  "updates with this."),
                   154, 106, 40);
    mArch[1] = box(group, 1, QStringLiteral("64"), QStringLiteral("Allow 64-Bit Intel compatible code."), 198, 106, 46);
    mtLabel[5] = label(group, 5, QStringLiteral("Intel\u00AE"), 40, 106, 102);
    mArch[2] = box(group, 2, QStringLiteral("64"), QStringLiteral("Allow 64-Bit Apple Silicon compatible code."), 300,
                   106, 46);
    mLabel2 = label(group, -1, QStringLiteral("Arm"), 250, 106, 46, "Label2");
    for (int index = 0; index < int(mArch.size()); ++index)
        mArch[std::size_t(index)]->Action.attach([this, index](kx::ui::Control&) { Arch_Action(index); });

    mtLabel[6] = label(group, 6, QStringLiteral("Notch"), 363, 81, 56);
    mtLabel[6]->setLocks(false, true, true, false);
    mnotchSupport =
        threeStateSwitch(group, "notchSupport", QStringLiteral("NSPrefersDisplaySafeAreaCompatibilityMode"), 428, 79);
    mnotchSupport->Open.attach([this](darkSegmentedControl&) { notchSupport_Open(); });
    mglassSupport = threeStateSwitch(group, "glassSupport", QStringLiteral("UIDesignRequiresCompatibility"), 428, 104);
    mglassSupport->Open.attach([this](darkSegmentedControl&) { glassSupport_Open(); });
    mtLabel[7] = label(group, 7, QStringLiteral("Glass"), 363, 106, 56);
    mtLabel[7]->setLocks(false, true, true, false);

    mtLabel[0] = label(*this, 0, QStringLiteral("Min OS Version"), 40, 55, 102);

    // Kept from an older layout: never shown, read or written.
    mNSSupportsAutomaticGraphicsSwitching =
        placed<TWCheckBox>(*this, "NSSupportsAutomaticGraphicsSwitching", 40, -47, 300, 20);
    mNSSupportsAutomaticGraphicsSwitching->setCaption(QStringLiteral("NSSupportsAutomaticGraphicsSwitching"));
    mNSSupportsAutomaticGraphicsSwitching->setVisible(false);

    // Above the page: built, bound and filled like the other switches, but
    // out of sight.
    mtLabel[1] = label(*this, 1, QStringLiteral("Retina"), 355, -93, 56);
    mretinaSupport = threeStateSwitch(*this, "retinaSupport", QStringLiteral("NSHighResolutionCapable"), 420, -93);
    mretinaSupport->Open.attach([this](darkSegmentedControl&) { retinaSupport_Open(); });
}

void cGroupCompatibility::bindRows()
{
    // In the order the display shows them: version, Retina, architectures,
    // Theming, Notch, Glass. The version's required-field rule runs first on
    // every text change, also while the page is filled.
    bind(mLSMinimumSystemVersion,
         {.target = minimumVersion(), .rule = Rule::text(),
          .handler = QStringLiteral("LSMinimumSystemVersion_TextChanged"),
          .shown = [this] { updateRequiredFields(!updating); }});
    // The switches write only when the user presses a segment (a segmented
    // control raises Action for nothing else), so the table's guard never
    // holds a press back.
    bind(mretinaSupport, {.target = Target::infoPlist(mretinaSupport->controlTag), .rule = Rule::threeState(false),
                          .handler = QStringLiteral("retinaSupport_Action")});
    fillStep([this](kestrixDocument& document) { showArchitectures(document); });
    bind(mdarkMode, {.target = Target::infoPlist(mdarkMode->controlTag), .rule = Rule::threeState(true),
                     .handler = QStringLiteral("darkMode_Action")});
    bind(mnotchSupport, {.target = Target::infoPlist(mnotchSupport->controlTag), .rule = Rule::threeState(true),
                         .handler = QStringLiteral("notchSupport_Action")});
    bind(mglassSupport, {.target = Target::infoPlist(mglassSupport->controlTag), .rule = Rule::threeState(true),
                         .handler = QStringLiteral("glassSupport_Action")});
}

kx::ui::Label* cGroupCompatibility::tLabel(int index) const
{
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

TWCheckBox* cGroupCompatibility::Arch(int index) const
{
    return index >= 0 && index < int(mArch.size()) ? mArch[std::size_t(index)] : nullptr;
}

// ---- opening ----

void cGroupCompatibility::Event_pageOpen()
{
    twNotificationCenter::listen(this, {QString::fromLatin1(kChannelChanged), QString::fromLatin1(kSourceFileSet)});
    identifier = QStringLiteral("applicationCompatibility");
}

void cGroupCompatibility::LSMinimumSystemVersion_Open()
{
    mLSMinimumSystemVersion->setHint(QStringLiteral("Min ver \"10.6.6\""));
}

void cGroupCompatibility::openSwitch(darkSegmentedControl& control)
{
    const int changes[] = {6, -4, -2};
    for (int index = 0; index < 3 && index < control.SegmentCount(); ++index)
        control.setSegmentWidth(index, control.segmentWidth(index) + changes[index]);
}

void cGroupCompatibility::darkMode_Open()
{
    openSwitch(*mdarkMode);
}

void cGroupCompatibility::notchSupport_Open()
{
    openSwitch(*mnotchSupport);
    mnotchSupport->setSegmentHelpTag(
        0, QStringLiteral("The user can choose to use the Notch area or not when in Full Screen"));
    mnotchSupport->setSegmentHelpTag(1, QStringLiteral("Full Screen Apps can use the Notch area"));
    mnotchSupport->setSegmentHelpTag(2, QStringLiteral("Apps in Full Screen should not use the Notch area"));
}

void cGroupCompatibility::glassSupport_Open()
{
    openSwitch(*mglassSupport);
}

void cGroupCompatibility::retinaSupport_Open()
{
    openSwitch(*mretinaSupport);
}

// ---- architectures ----

void cGroupCompatibility::showArchitectures(kestrixDocument& document)
{
    const quint64 channel = document.channel();
    const std::shared_ptr<kxdCleaning> cleaning = document.cleaning();
    QString stored;
    if (cleaning)
        stored = channel == 1 ? cleaning->allowedArchitecturesWeb() : cleaning->allowedArchitecturesAppStore();

    for (std::size_t index = 0; index < kArchitectures.size(); ++index)
        mArch[index]->tag = kArchitectures[index];
    mArch[3]->setEnabled(channel == 1);

    if (stored.isEmpty()) {
        if (channel == 1) {
            for (TWCheckBox* each : mArch)
                each->setValue(true);
            for (std::size_t index = 0; index < kArchitectures.size(); ++index)
                mArch[index]->setEnabled(false);
        } else {
            // Off the web channel "Include all architectures" cannot be
            // cleared, so the boxes stay open: the next click stores the
            // names ticked here.
            mArch[3]->setValue(false);
            for (std::size_t index = 0; index < kArchitectures.size(); ++index) {
                mArch[index]->setValue(true);
                mArch[index]->setEnabled(true);
            }
        }
        return;
    }

    mArch[3]->setValue(false);
    int ticked = 0;
    for (std::size_t index = 0; index < kArchitectures.size(); ++index) {
        // A substring test, ignoring case: "arm64e" ticks arm64.
        const bool on = Tarnkit::containsText(stored, kArchitectures[index]);
        mArch[index]->setValue(on);
        ticked += on ? 1 : 0;
    }
    for (std::size_t index = 0; index < kArchitectures.size(); ++index)
        mArch[index]->setEnabled(ticked != 1 || !mArch[index]->value());
}

void cGroupCompatibility::Arch_Action(int index)
{
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc)
        return;

    QStringList names;
    if (mArch[3]->value()) {
        // Every architecture kept: the three boxes keep their ticks for a
        // later change of mind.
        for (std::size_t member = 0; member < kArchitectures.size(); ++member)
            mArch[member]->setEnabled(false);
    } else {
        // Option-click makes the clicked architecture the only one; on
        // "Include all architectures" it is a plain click.
        if (index >= 0 && index < int(kArchitectures.size()) && kx::ui::InputState::optionKey()) {
            const bool was = updating;
            updating = true;
            for (std::size_t member = 0; member < kArchitectures.size(); ++member)
                mArch[member]->setValue(int(member) == index);
            updating = was;
        }
        for (std::size_t member = 0; member < kArchitectures.size(); ++member) {
            const QString name = mArch[member]->tag.toString();
            if (mArch[member]->value() && !name.isEmpty())
                names << name;
        }
        for (std::size_t member = 0; member < kArchitectures.size(); ++member)
            mArch[member]->setEnabled(names.size() != 1 || !mArch[member]->value());
    }

    // The channel is read again: the window may have changed it since the fill.
    const QString text = names.join(u' ');
    if (const std::shared_ptr<kxdCleaning> cleaning = doc->cleaning()) {
        if (doc->channel() == 1)
            cleaning->setAllowedArchitecturesWeb(text);
        else
            cleaning->setAllowedArchitecturesAppStore(text);
    }
    doc->markAsDirty(0);
    TWCheckBox* clicked = Arch(index);
    twNotificationCenter::send(QString::fromLatin1(kArchitectureChanged), kx::Variant::fromObject(doc),
                               clicked ? kx::Variant::fromGuardedObject(clicked->guard()) : kx::Variant());
}

// ---- the bus ----

void cGroupCompatibility::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    Q_UNUSED(value)
    if (name == QLatin1String(kChannelChanged)) {
        // Every document window posts under this name; only this page's own
        // window shows another channel.
        kx::ui::Window* window = trueWindow();
        if (!window || !scriptEditor() || sender != kx::Variant::fromGuardedObject(window->guard()))
            return;
        displayData(document());
        updateRequiredFields(true);
    } else if (name == QLatin1String(kSourceFileSet)) {
        updateRequiredFields(true);
    }
}

// ---- the required-field rule ----

void cGroupCompatibility::Event_updateRequiredFields(bool animate)
{
    // The source application's own minimum version stands for a field that
    // changes nothing; a typed version replaces it.
    QString version;
    bool sourceRead = false;
    const std::shared_ptr<kestrixDocument> doc = scriptEditor() ? document() : nullptr;
    if (doc && doc->sourceApp) {
        if (const std::shared_ptr<Foundation::NSMutableDictionary> info = doc->sourceApp->info()) {
            sourceRead = true;
            version = info->value(kMinimumSystemVersion).toString();
            if (msourceHint != version) {
                msourceHint = version;
                mLSMinimumSystemVersion->setHint(version);
            }
        }
    }

    const QString text = mLSMinimumSystemVersion->text();
    const bool doNotChange = Tarnkit::sameText(text, kDoNotChange);
    if (!doNotChange && !text.trimmed().isEmpty())
        version = text.trimmed();

    if (sourceRead || !doNotChange) {
        const bool accepted = Foundation::NSOperatingSystemIsAtLeastVersion(
            Foundation::NSMakeOperatingSystemVersionFromString(version), 10, 6, 6);
        mreqIcon->visible(!accepted);
        mreqIcon->setHelpTag(QString::fromLatin1(kMarkerText) + version + QStringLiteral("."));
    } else {
        mreqIcon->visible(false);
    }
    setFieldWidth(mLSMinimumSystemVersion, mreqIcon->position() - mLSMinimumSystemVersion->left());

    controlsHolder::Event_updateRequiredFields(animate);
}
