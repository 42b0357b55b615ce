/*
 * Builds three picture-and-caption pairs from a table of rows and keeps the chosen one
 * highlighted. A press reaches pressed, which stores the choice through setValue and then raises
 * valueChanged; code that sets the value goes through the same setValue and stops there. setValue
 * moves the highlight with setHighlightRing, which works on the native layer behind a caption. An
 * appearance change is handled twice, at once in notificationReceived and again in the next paint
 * through updateLabels. The control pointers and highlight flags share one index, 0 to 2, which is
 * also the value of Choice.
 */
#include "app/pages/rows/notificationTypeSelector.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

namespace {

constexpr double kPillRadius = 4;
// Both are sent unchanged to the native image view, so they must stay equal to AppKit's own
// NSImageScaling and NSImageFrameStyle values.
constexpr qint64 kScaleProportionallyDown = 0;
constexpr qint64 kSelectorFrameNone = 0;

// Left edges step by 127. A caption is 73 wide under a picture 92 wide, so it starts 9 further
// right to look centred: 20 + 9 = 29, 147 + 9 = 156, 274 + 9 = 283. Change both arrays together
// with the widths in the rows.
const int kWellLefts[] = {20, 147, 274};
const int kLabelLefts[] = {29, 156, 283};

} // namespace

notificationTypeSelector::notificationTypeSelector()
{
    // Leaves a margin of 20 to the right and below: the last picture ends at 274 + 92 = 366, the
    // captions at 82 + 24 = 106.
    setFrame(0, 0, 386, 126);
    setTransparent(true);
    setHasBackgroundColor(false);
    setAcceptFocus(false);
    setUseFocusRing(false);

    using Owner = notificationTypeSelector;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Each choice: its picture, then its caption below it; a press on
    // either makes the choice.
    kx::ui::table::Rows<Owner> rows;
    for (int index = 0; index < kChoices; ++index) {
        rows.push_back({.name = "tWell", .index = index, .left = kWellLefts[index], .top = 20, .width = 92, .height = 61,
                        .make = make<iconWell>(),
                        .handlers = [index](Owner& owner, Control& c) {
                            iconWell& well = as<iconWell>(c);
                            // Pictures scale down only, without a frame, and take no drops.
                            well.Open.attach([](iconWell& opened) {
                                const kx::ns::Handle view = opened.handle();
                                kx::ns::sendMessage(view, "setImageScaling:", {kScaleProportionallyDown});
                                kx::ns::sendMessage(view, "setImageFrameStyle:", {kSelectorFrameNone});
                                kx::ns::sendMessage(view, "setWantsLayer:", {true});
                                kx::ns::sendMessage(view, "unregisterDraggedTypes");
                            });
                            // index is captured by value, since the loop variable is gone by the
                            // time a press arrives.
                            well.MouseDown.attach([&owner, index](Control&, int, int) {
                                owner.pressed(index);
                                return false;
                            });
                            owner.m_wells[std::size_t(index)] = &well;
                        }});
        rows.push_back({.name = "tLabel", .index = index, .left = kLabelLefts[index], .top = 82, .width = 73, .height = 24,
                        .make = make<kx::ui::Label>(),
                        .handlers = [index](Owner& owner, Control& c) {
                            auto& label = as<kx::ui::Label>(c);
                            const QString captions[] = {kLabelNone(), kLabelBanner(), kLabelAlert()};
                            label.setText(captions[index]);
                            label.setTextAlign(kx::ui::TextAlign::Center);
                            // Its layer carries the highlight.
                            label.Open.attach(
                                [](Control& opened) { kx::ns::sendMessage(opened.handle(), "setWantsLayer:", {true}); });
                            label.MouseDown.attach([&owner, index](Control&, int, int) {
                                owner.pressed(index);
                                return false;
                            });
                            owner.m_labels[std::size_t(index)] = &label;
                        }});
    }
    // The handlers above fill m_wells and m_labels. setHighlightRing and loadPictures use those
    // pointers without a null check, so a choice added to kChoices needs both of its rows.
    kx::ui::table::Builder<Owner>(*this, "notificationTypeSelector").buildAll(rows);
}

void notificationTypeSelector::setValue(int value)
{
    // The old highlight goes first, while mvalue still names it. Going from 1 to 2 clears caption
    // 1, then lights caption 2. A value such as 7 clears the old caption and lights none.
    setHighlightRing(mvalue, false);
    mvalue = value;
    setHighlightRing(mvalue, true);
}

QString notificationTypeSelector::stringValue() const
{
    switch (mvalue) {
    case None:
        return QStringLiteral("none");
    case Banners:
        return QStringLiteral("banner");
    case Alerts:
        return QStringLiteral("alert");
    default:
        // A stored number outside the three choices gives the empty text; passed back to
        // setStringValue, that would choose Banners.
        return QString();
    }
}

void notificationTypeSelector::setStringValue(const QString& text)
{
    // The words are those of stringValue, not the captions: "Banners" with its final s matches
    // neither comparison and so chooses None.
    if (text.isEmpty() || text.compare(QLatin1String("banner"), Qt::CaseInsensitive) == 0)
        setValue(Banners);
    else if (text.compare(QLatin1String("alert"), Qt::CaseInsensitive) == 0)
        setValue(Alerts);
    else
        setValue(None);
}

iconWell* notificationTypeSelector::tWell(int index) const
{
    // An index outside 0 to 2 gives nullptr, which the caller has to check.
    return index >= 0 && index < kChoices ? m_wells[std::size_t(index)] : nullptr;
}

kx::ui::Label* notificationTypeSelector::tLabel(int index) const
{
    return index >= 0 && index < kChoices ? m_labels[std::size_t(index)] : nullptr;
}

bool notificationTypeSelector::highlighted(int index) const
{
    return index >= 0 && index < kChoices && m_highlight[std::size_t(index)];
}

void notificationTypeSelector::setHighlightRing(int index, bool on)
{
    // Lets setValue pass on any stored number without a range check of its own.
    if (index < 0 || index >= kChoices)
        return;
    // The text colours set further down are read from these shared values, so they are brought up
    // to date first.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // Recorded before the native work, so highlighted gives the right answer even while the
    // caption has no layer.
    m_highlight[std::size_t(index)] = on;
    kx::ui::Label* label = m_labels[std::size_t(index)];
    kx::ns::Object* native = on ? AppKit::NSColor_controlAccentColor() : AppKit::NSColor_system("clearColor");
    const QVariant target = native ? kx::ns::sendMessage(native, "CGColor") : QVariant();
    // Without a native view or a layer this is 0; the pill and its animation are then skipped and
    // only the text colour changes.
    const kx::ns::Handle layer = label->handle() ? kx::ns::handleFromValue(kx::ns::sendMessage(label->handle(), "layer")) : 0;
    if (layer) {
        kx::ns::sendMessage(layer, "setCornerRadius:", {on ? kPillRadius : 0.0});
        if (Tarnkit::animationUse()) {
            const QVariant made = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("CABasicAnimation")),
                                                      "animationWithKeyPath:", {QStringLiteral("backgroundColor")});
            kx::ns::Object* animation = kx::ns::objectFromValue(made);
            // The start colour is read from the layer, so this has to run before the last
            // statement of the method sets the new one; otherwise the animation would start and
            // end on the same colour.
            kx::ns::sendMessage(animation, "setFromValue:", {kx::ns::sendMessage(layer, "backgroundColor")});
            kx::ns::sendMessage(animation, "setToValue:", {target});
            // With a fixed key a new animation replaces one still running on this layer, so quick
            // changes do not pile up.
            kx::ns::sendMessage(layer, "addAnimation:forKey:", {made, QStringLiteral("Transition")});
        }
    }
    label->setTextColor(on ? macOSThemeColors::listSelectedTextColor : macOSThemeColors::labelColor);
    // An animation changes only what is shown while it runs. This sets the lasting colour; without
    // it the caption would fall back to the old one when the animation ends.
    if (layer)
        kx::ns::sendMessage(layer, "setBackgroundColor:", {target});
}

void notificationTypeSelector::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    if (name != QLatin1String(kAppearanceChanged))
        return;
    // Applied again although the choice is the same: a CGColor is fixed when it is taken from its
    // NSColor and does not follow a later change of accent or appearance.
    setHighlightRing(mvalue, true);
    // The other captions give up their explicit colour for now; the next paint sets labelColor on
    // them.
    for (int index = 0; index < kChoices; ++index)
        if (index != mvalue)
            m_labels[std::size_t(index)]->setTextColor(std::nullopt);
    updateLabels = true;
    if (const kx::ns::Handle view = handle())
        Tarnkit::NSView_invalidate(view);
    Invalidate(false);
}

void notificationTypeSelector::pressed(int index)
{
    // Also for the choice already made: the host stores it again.
    setValue(index);
    valueChanged.raise(*this);
}

void notificationTypeSelector::Event_Open()
{
    twNotificationCenter::listen(this, {QString::fromLatin1(kAppearanceChanged)});
    ContainerControl::Event_Open();
    loadPictures();
}

void notificationTypeSelector::Event_Close()
{
    // Undoes the listen of Event_Open, and does so before the base class closes the control.
    twNotificationCenter::stopListening(this);
    ContainerControl::Event_Close();
}

void notificationTypeSelector::loadPictures()
{
    // The settings' own pictures: the settings extension from macOS 13 on,
    // the preference pane before. Read once; a missing bundle or picture
    // leaves its well empty.
    const bool extension = Tarnkit::operatingSystemisAtLeastVentura;
    const QString path = kx::ui::ImageCatalogue::systemBundlePath(
        extension ? QStringLiteral("/System/Library/ExtensionKit/Extensions/NotificationsSettings.appex")
                  : QStringLiteral("/System/Library/PreferencePanes/Notifications.prefPane"));
    // Columns follow the order of Choice, since the column number is also the index of the well
    // that receives the picture.
    const char* const names[2][kChoices] = {{"ncpref-alerts-none", "ncpref-alerts-banner", "ncpref-alerts-alert"},
                                            {"alertstyle-none", "alertstyle-banner", "alertstyle-alert"}};
    const kx::ns::Ref<Foundation::Bundle> bundle = Foundation::Bundle::bundleWithPath(path);
    if (!bundle)
        return;
    for (int index = 0; index < kChoices; ++index) {
        const QString name = QString::fromLatin1(names[extension ? 1 : 0][index]);
        kx::ns::Object* image =
            kx::ns::objectFromValue(kx::ns::sendMessage(bundle.get(), "imageForResource:", {name}));
        m_wells[std::size_t(index)]->setNSImage(image);
    }
}

void notificationTypeSelector::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The captions' layers draw the highlight; a paint after an appearance
    // change refreshes the captions once.
    if (updateLabels) {
        if (macOSThemeColors::needsUpdating)
            macOSThemeColors::updateColors();
        setHighlightRing(mvalue, true);
        for (int index = 0; index < kChoices; ++index)
            if (index != mvalue)
                m_labels[std::size_t(index)]->setTextColor(macOSThemeColors::labelColor);
        // Later paints go straight to the base class until the next appearance change sets the
        // flag again.
        updateLabels = false;
    }
    ContainerControl::Event_Paint(g, areas);
}
