/*
 * Builds the compatibility page from one table of rows and keeps it in step with the document. The
 * version field and the four switches edit Info.plist overrides through their bindings, while the
 * architecture boxes read and write a list in the cleaning section, one for channel 1 and one for
 * the others. A fill runs the rows by fill position, with showArchitectures as a step among them;
 * it also gives the boxes the tags from which Arch_Action later builds the stored text. The
 * updating flag keeps values set by code from being stored as clicks. Channel and source file
 * messages lead back into the fill or the required-field rule.
 */
#include "app/pages/general/cGroupCompatibility.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"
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

#include <optional>

using pageBinding::Rule;
using pageBinding::Target;

namespace {

// One key serves both sides: the override that the version field edits and the source
// application's own entry that the required-field rule falls back on.
const QString kMinimumSystemVersion = QStringLiteral("LSMinimumSystemVersion");
// What the required-field rule compares the field with; the write rule
// compares with the shared caption. Both ignore case, so they agree for the
// English caption.
const QString kDoNotChange = QStringLiteral("Do Not Change");

// The three architecture boxes' names, by index.
const std::array<QString, 3> kArchitectures{QStringLiteral("i386"), QStringLiteral("x86_64"),
                                            QStringLiteral("arm64")};

// The version field's stored value: a text of the Info.plist overrides, shown
// as "Do not change" while absent; that caption, like a blank text, removes
// the key again. Any other text is stored as typed.
Target minimumVersion()
{
    // Both lambdas below take their own copy of this target, because they are called long after
    // this function has returned.
    const Target stored = Target::infoPlist(kMinimumSystemVersion);
    return Target::accessor(
        kMinimumSystemVersion,
        [stored](kestrixDocument& document) {
            // A missing key and a stored text stay distinguishable on screen: no key gives the
            // caption, while a stored "10.13" comes back as "10.13".
            const kx::Variant value = stored.read(document);
            return value.isNil() ? kx::Variant(sharedStrings::kCaptionDoNotChange()) : kx::Variant(value.toString());
        },
        [stored](kestrixDocument& document, const kx::Variant& value) {
            // Without the caption test, picking the first row of the list would store the words
            // themselves as the minimum system version. Case is ignored, so a typed "do not
            // change" removes the key too.
            if (value.isNil() || Tarnkit::sameText(value.toString(), sharedStrings::kCaptionDoNotChange()))
                stored.write(document, {});
            else
                stored.write(document, value.toString());
        });
}

// An architecture box's click goes to Arch_Action with its index.
kx::ui::table::Row<cGroupCompatibility>::Handlers archAction(int index)
{
    // The index is copied into the handler and the page is held by reference, so one method serves
    // all four boxes and the handler must not outlive the page.
    return [index](cGroupCompatibility& page, kx::ui::Control& made) {
        kx::ui::table::as<TWCheckBox>(made).Action.attach([&page, index](kx::ui::Control&) { page.Arch_Action(index); });
    };
}

} // namespace

cGroupCompatibility::cGroupCompatibility()
{
    layOut();
}

void cGroupCompatibility::layOut()
{
    // The frame comes first, because the rows below lie inside its body and refer to it by name.
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupCompatibility")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    mminimumOS = made.body();
    // This must match the parent name given in the rows, and it has to be set before the table is
    // built.
    mminimumOS->setName(QStringLiteral("minimumOS"));

    using P = cGroupCompatibility;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // A single-selection control of three 36-point segments, "Auto"
    // selected, sized to fit, keeping the key it edits in its controlTag;
    // its Open handler gives the segments their widths.
    const auto threeStateSwitch = [](darkSegmentedControl& made, const char* key) {
        made.setSelectionStyle(kx::ui::SegmentedControl::Single);
        made.controlSize = 1;
        // The order fixes the segment numbers: Auto is 0, On is 1 and Off is 2. openSwitch and the
        // help tags in notchSupport_Open count on it.
        for (const char* caption : {"Auto", "On", "Off"})
            made.AddSegment(QString::fromLatin1(caption), 36);
        made.setSelectedSegmentIndex(0);
        made.SizeToFit();
        // The key is kept on the control as well as in its binding. Both get the same literal in
        // each switch row, so change them together.
        made.controlTag = QString::fromLatin1(key);
    };
    const auto switchBinding = [](const char* name, const char* key, bool stored) {
        // The handler name is made from the row's name, so "darkMode" gives "darkMode_Action". The
        // flag goes to the three-state rule unchanged: false for Retina, true for the other three
        // switches.
        return Binding{.target = Target::infoPlist(QString::fromLatin1(key)), .rule = Rule::threeState(stored),
                       .handler = QString::fromLatin1(name) + QStringLiteral("_Action")};
    };
    // Controls lie in the page's coordinates; rows near tops 55, 81 and 106.
    // The labels beside the switches keep their place at the right edge. The
    // fill runs in the order the display shows them: version, Retina,
    // architectures, Theming, Notch, Glass.
    const pageRows::Rows<P> rows = {
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = "minimumOS", .left = 326, .top = 55, .width = 20,
                        .height = 20},
                       &P::mreqIcon, "The Mac App Store requires a minium of macOS 10.6.6 or newer"),
        // The version's required-field rule runs first on every text
        // change, also while the page is filled.
        pageRows::control({.name = "LSMinimumSystemVersion", .parent = "minimumOS", .left = 154, .top = 55, .width = 160,
                           .height = 20,
                           .handlers = [](P& p, Control&) {
                               p.mLSMinimumSystemVersion->setAllowAutoComplete(true);
                               // The caption has to be the first row: row 0 is selected below,
                               // which agrees with what minimumVersion reads while the key is
                               // absent.
                               p.mLSMinimumSystemVersion->AddRow(sharedStrings::kCaptionDoNotChange());
                               for (const char* row : {"14", "13", "12", "11", "10.15", "10.14", "10.13.6"})
                                   p.mLSMinimumSystemVersion->AddRow(QString::fromLatin1(row));
                               p.mLSMinimumSystemVersion->setSelectedRowIndex(0);
                               // The hint is set when the field opens, not here, so the handler
                               // has to be attached while the row is being made.
                               p.mLSMinimumSystemVersion->Open.attach([&p](Control&) { p.LSMinimumSystemVersion_Open(); });
                           }},
                          &P::mLSMinimumSystemVersion)
            .bound({.target = minimumVersion(), .rule = Rule::text(),
                    .handler = QStringLiteral("LSMinimumSystemVersion_TextChanged"),
                    .shown = [this] { updateRequiredFields(!updating); }},
                   0),
        pageRows::caption({.name = "tLabel", .index = 4, .parent = "minimumOS", .left = 40, .top = 81, .width = 102,
                           .height = 20},
                          "Architectures", &P::mtLabel, 4),
        pageRows::caption({.name = "tLabel", .index = 2, .parent = "minimumOS", .left = 363, .top = 55, .width = 56,
                           .height = 20, .lockLeft = false, .lockRight = true},
                          "Theming", &P::mtLabel, 2),
        pageRows::control({.name = "darkMode", .parent = "minimumOS", .left = 428, .top = 53, .width = 110, .height = 24,
                           .lockLeft = false, .lockRight = true,
                           .handlers = [threeStateSwitch](P& p, Control&) {
                               // The segments must exist before the Open handler runs, since
                               // openSwitch adjusts the widths given here and does nothing for a
                               // segment that is missing.
                               threeStateSwitch(*p.mdarkMode, "NSRequiresAquaSystemAppearance");
                               p.mdarkMode->Open.attach([&p](darkSegmentedControl&) { p.darkMode_Open(); });
                           }},
                          &P::mdarkMode)
            .bound(switchBinding("darkMode", "NSRequiresAquaSystemAppearance", true), 3),
        // An architecture box of the set; each click goes to Arch_Action.
        pageRows::control({.name = "Arch", .index = 3, .parent = "minimumOS", .left = 154, .top = 81, .width = 200,
                           .height = 20, .handlers = archAction(3)},
                          &P::mArch, 3, "Include all architectures", "No Architecture Stripping"),
        pageRows::control({.name = "Arch", .index = 0, .parent = "minimumOS", .left = 154, .top = 106, .width = 40,
                           .height = 20, .handlers = archAction(0)},
                          &P::mArch, 0, "32",
                          "Allow 32-Bit Intel compatible code. Apple will not accept new apps or feature updates with this."),
        pageRows::control({.name = "Arch", .index = 1, .parent = "minimumOS", .left = 198, .top = 106, .width = 46,
                           .height = 20, .handlers = archAction(1)},
                          &P::mArch, 1, "64", "Allow 64-Bit Intel compatible code."),
        pageRows::caption({.name = "tLabel", .index = 5, .parent = "minimumOS", .left = 40, .top = 106, .width = 102,
                           .height = 20},
                          "Intel\u00AE", &P::mtLabel, 5),
        pageRows::control({.name = "Arch", .index = 2, .parent = "minimumOS", .left = 300, .top = 106, .width = 46,
                           .height = 20, .handlers = archAction(2)},
                          &P::mArch, 2, "64", "Allow 64-Bit Apple Silicon compatible code."),
        pageRows::caption({.name = "Label2", .parent = "minimumOS", .left = 250, .top = 106, .width = 46, .height = 20},
                          "Arm", &P::mLabel2),
        pageRows::caption({.name = "tLabel", .index = 6, .parent = "minimumOS", .left = 363, .top = 81, .width = 56,
                           .height = 20, .lockLeft = false, .lockRight = true},
                          "Notch", &P::mtLabel, 6),
        pageRows::control({.name = "notchSupport", .parent = "minimumOS", .left = 428, .top = 79, .width = 110,
                           .height = 24, .lockLeft = false, .lockRight = true,
                           .handlers = [threeStateSwitch](P& p, Control&) {
                               threeStateSwitch(*p.mnotchSupport, "NSPrefersDisplaySafeAreaCompatibilityMode");
                               p.mnotchSupport->Open.attach([&p](darkSegmentedControl&) { p.notchSupport_Open(); });
                           }},
                          &P::mnotchSupport)
            .bound(switchBinding("notchSupport", "NSPrefersDisplaySafeAreaCompatibilityMode", true), 4),
        pageRows::control({.name = "glassSupport", .parent = "minimumOS", .left = 428, .top = 104, .width = 110,
                           .height = 24, .lockLeft = false, .lockRight = true,
                           .handlers = [threeStateSwitch](P& p, Control&) {
                               threeStateSwitch(*p.mglassSupport, "UIDesignRequiresCompatibility");
                               p.mglassSupport->Open.attach([&p](darkSegmentedControl&) { p.glassSupport_Open(); });
                           }},
                          &P::mglassSupport)
            .bound(switchBinding("glassSupport", "UIDesignRequiresCompatibility", true), 5),
        pageRows::caption({.name = "tLabel", .index = 7, .parent = "minimumOS", .left = 363, .top = 106, .width = 56,
                           .height = 20, .lockLeft = false, .lockRight = true},
                          "Glass", &P::mtLabel, 7),
        pageRows::caption({.name = "tLabel", .index = 0, .left = 40, .top = 55, .width = 102, .height = 20},
                          "Min OS Version", &P::mtLabel, 0),
        // Kept from an older layout: never shown, read or written.
        pageRows::control({.name = "NSSupportsAutomaticGraphicsSwitching", .left = 40, .top = -47, .width = 300,
                           .height = 20, .visible = false},
                          &P::mNSSupportsAutomaticGraphicsSwitching, "NSSupportsAutomaticGraphicsSwitching"),
        // Above the page: built, bound and filled like the other switches,
        // but out of sight. The switches write only when the user presses a
        // segment (a segmented control raises Action for nothing else), so
        // the table's guard never holds a press back.
        pageRows::caption({.name = "tLabel", .index = 1, .left = 355, .top = -93, .width = 56, .height = 20},
                          "Retina", &P::mtLabel, 1),
        pageRows::control({.name = "retinaSupport", .left = 420, .top = -93, .width = 110, .height = 24, .lockLeft = false,
                           .lockRight = true,
                           .handlers = [threeStateSwitch](P& p, Control&) {
                               threeStateSwitch(*p.mretinaSupport, "NSHighResolutionCapable");
                               p.mretinaSupport->Open.attach([&p](darkSegmentedControl&) { p.retinaSupport_Open(); });
                           }},
                          &P::mretinaSupport)
            .bound(switchBinding("retinaSupport", "NSHighResolutionCapable", false), 1),
        pageRows::step<P>([this](kestrixDocument& document) { showArchitectures(document); }, 2),
    };
    // Nothing above has made a control yet apart from the frame. The member pointers used by the
    // handlers and by showArchitectures are filled in from here on.
    pageRows::build(*this, "cGroupCompatibility", rows);
}

kx::ui::Label* cGroupCompatibility::tLabel(int index) const
{
    // An index outside the array gives null instead of reading past its end. No row of the table
    // fills index 3.
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

TWCheckBox* cGroupCompatibility::Arch(int index) const
{
    // Arch_Action relies on the null for an unknown index: it then sends its message without a
    // sender.
    return index >= 0 && index < int(mArch.size()) ? mArch[std::size_t(index)] : nullptr;
}

// ---- opening ----

void cGroupCompatibility::Event_pageOpen()
{
    // Both messages can change what the page has to show without a click on it: the channel
    // selects the architecture list, and the source file supplies the fallback version.
    twNotificationCenter::listen(this, {QString::fromLatin1(kChannelChanged), QString::fromLatin1(kSourceFileSet)});
    identifier = QStringLiteral("applicationCompatibility");
}

void cGroupCompatibility::LSMinimumSystemVersion_Open()
{
    // This hint gives way once the required-field rule reads a source application whose version
    // differs from the last one it used as a hint.
    mLSMinimumSystemVersion->setHint(QStringLiteral("Min ver \"10.6.6\""));
}

void cGroupCompatibility::openSwitch(darkSegmentedControl& control)
{
    // The changes add up to zero, so the control keeps its total width: three segments of 36
    // become 42, 32 and 34, still 108. They are relative to the current widths, so a second call
    // on the same control would shift them again.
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
    // Segment 0 is Auto, 1 is On and 2 is Off, in the order in which threeStateSwitch added them.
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
    // Channel 1 has its own list and every other channel value reads the App Store one. Without a
    // cleaning section the text stays empty and is shown like a list that was never restricted.
    if (cleaning)
        stored = channel == 1 ? cleaning->allowedArchitecturesWeb() : cleaning->allowedArchitecturesAppStore();

    // The tags are set before the early return below, because Arch_Action takes the names to store
    // from them even when the list was empty. Box 3 gets no tag, as it stands for no single
    // architecture.
    for (std::size_t index = 0; index < kArchitectures.size(); ++index)
        mArch[index]->tag = kArchitectures[index];
    // On other channels this box is also left cleared below, so a click there takes the branch of
    // Arch_Action that stores names.
    mArch[3]->setEnabled(channel == 1);

    // An empty list means no restriction, not that nothing is allowed. Arch_Action stores the same
    // empty text when "Include all architectures" is ticked.
    if (stored.isEmpty()) {
        if (channel == 1) {
            for (TWCheckBox* each : mArch)
                each->setValue(true);
            // While everything is included the single boxes have no say, so they are shown ticked
            // but locked until box 3 is cleared.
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
    // The count is needed in full before any box can be locked, hence the second loop. For "x86_64
    // arm64" it ends at 2, for "arm64" at 1.
    int ticked = 0;
    for (std::size_t index = 0; index < kArchitectures.size(); ++index) {
        // A substring test, ignoring case: "arm64e" ticks arm64.
        const bool on = Tarnkit::containsText(stored, kArchitectures[index]);
        mArch[index]->setValue(on);
        ticked += on ? 1 : 0;
    }
    // The last ticked box is locked so that it cannot be cleared, which would store an empty text
    // and so allow everything. With "arm64" stored, only the arm64 box is locked. A text that
    // names none of the three leaves them all open.
    for (std::size_t index = 0; index < kArchitectures.size(); ++index)
        mArch[index]->setEnabled(ticked != 1 || !mArch[index]->value());
}

void cGroupCompatibility::Arch_Action(int index)
{
    // Boxes set by a fill or by the Option-click loop below must not be stored as if the user had
    // clicked them.
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc)
        return;

    // This stays empty when box 3 is ticked, and the joined text is then empty too, which
    // showArchitectures reads as every architecture.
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
            // The flag is raised because the loop may change several boxes, and the list should be
            // stored once, after all of them are settled.
            updating = true;
            // With i386 and x86_64 ticked, an Option-click on index 2 leaves just arm64. The
            // clicked box is set as well, so it ends up ticked even if the click had cleared it.
            for (std::size_t member = 0; member < kArchitectures.size(); ++member)
                mArch[member]->setValue(int(member) == index);
            updating = was;
        }
        for (std::size_t member = 0; member < kArchitectures.size(); ++member) {
            // The name comes from the tag that showArchitectures set. A box that has not been
            // through a fill has an empty tag and is passed over.
            const QString name = mArch[member]->tag.toString();
            if (mArch[member]->value() && !name.isEmpty())
                names << name;
        }
        // The same lock as in the fill, applied to the new ticks. It also reopens the boxes after
        // "Include all architectures" is cleared: with three ticks the names are "i386 x86_64
        // arm64" and none is locked.
        for (std::size_t member = 0; member < kArchitectures.size(); ++member)
            mArch[member]->setEnabled(names.size() != 1 || !mArch[member]->value());
    }

    // The channel is read again: the window may have changed it since the fill.
    const QString text = names.join(u' ');
    // The count has to be taken before the write, since comparing it afterwards shows whether the
    // setter has already marked the document.
    const quint64 marked = doc->trackedChanges();
    if (const std::shared_ptr<kxdCleaning> cleaning = doc->cleaning()) {
        // Only the list of the current channel is written; the other channel's list keeps its
        // value.
        if (doc->channel() == 1)
            cleaning->setAllowedArchitecturesWeb(text);
        else
            cleaning->setAllowedArchitecturesAppStore(text);
    }
    // The cleaning section marks its own change; without one the page does.
    if (doc->trackedChanges() == marked)
        doc->markAsDirty(0);
    // The message goes out after the store, so a listener that reads the document finds the new
    // list. It is sent even when there is no cleaning section to hold one.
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
        // The sender is compared with this page's window, so a page outside a window, or one
        // without a script editor, ignores the message.
        if (!window || !scriptEditor() || sender != kx::Variant::fromGuardedObject(window->guard()))
            return;
        // The whole page is filled again because the other channel has its own architecture list.
        // The rule follows the fill, since it judges the text that the field then shows.
        displayData(document());
        updateRequiredFields(true);
    } else if (name == QLatin1String(kSourceFileSet)) {
        // No refill is needed here: the controls show the document's own settings, and the source
        // application matters only to the version hint and the mark.
        updateRequiredFields(true);
    }
}

// ---- the required-field rule ----

void cGroupCompatibility::Event_updateRequiredFields(bool animate)
{
    // The source application's own minimum version stands for a field that
    // changes nothing; a typed version replaces it.
    QString version;
    // Tells a source application without the key from having no source information at all. In both
    // cases version is empty, but only the first is judged while the field says "Do Not Change".
    bool sourceRead = false;
    // document() is asked only once a script editor is there; otherwise the rule works from the
    // field's text alone.
    const std::shared_ptr<kestrixDocument> doc = scriptEditor() ? document() : nullptr;
    if (doc && doc->sourceApp) {
        if (const std::shared_ptr<Foundation::NSMutableDictionary> info = doc->sourceApp->info()) {
            sourceRead = true;
            version = info->value(kMinimumSystemVersion).toString();
            // The rule runs on every text change, so the hint is touched only when the source's
            // version differs from the last one seen. An earlier hint stays when no source
            // information can be read.
            if (msourceHint != version) {
                msourceHint = version;
                mLSMinimumSystemVersion->setHint(version);
            }
        }
    }

    const QString text = mLSMinimumSystemVersion->text();
    const bool doNotChange = Tarnkit::sameText(text, kDoNotChange);
    // A blank field leaves the source's version in force, just as the caption does. The trimming
    // is for this check alone: " 11 " is judged as "11" but stored as typed.
    if (!doNotChange && !text.trimmed().isEmpty())
        version = text.trimmed();

    // With a source of 10.13 and the caption in the field, 10.13 is judged and the mark is hidden.
    // If "10.5" is typed over it, that is judged instead and the mark appears. With the caption
    // and no source there is nothing to judge, so the mark is hidden.
    if (sourceRead || !doNotChange) {
        // The version is compared part by part, not as text: 10.13.6 passes because 13 is greater
        // than 6, although "10.13" would sort before "10.6" as a string.
        const bool accepted = Foundation::NSOperatingSystemIsAtLeastVersion(
            Foundation::NSMakeOperatingSystemVersionFromString(version), 10, 6, 6);
        mreqIcon->visible(!accepted);
        // The tip names the version that was judged, which may be the source application's and not
        // the text in the field. It is renewed even while the mark is hidden.
        mreqIcon->setHelpTag(QString::fromLatin1(kMarkerText) + version + QStringLiteral("."));
    } else {
        mreqIcon->visible(false);
    }
    // The mark's position is the field's right edge, and taking off the field's left turns it into
    // a width. This comes after the branches above, so the field is fitted to the mark's new
    // state.
    setFieldWidth(mLSMinimumSystemVersion, mreqIcon->position() - mLSMinimumSystemVersion->left());

    // The base class gets its turn last, with the caller's animate flag passed on unchanged, once
    // this page's own mark is settled.
    controlsHolder::Event_updateRequiredFields(animate);
}
