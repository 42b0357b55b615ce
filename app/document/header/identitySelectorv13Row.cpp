/*
 * Lays out a certificate's name and a coloured status badge on one line. Most setters store a
 * value and call update(), which works out the texts and the badge colour, lets fitLabel() share
 * the width between the two labels and asks for a redraw. The name's text colour is chosen later,
 * in Event_Paint(), because it depends on selection and on whether the row is active. While open,
 * the row listens for changes to the accessibility display options and runs update() again when
 * one arrives.
 */
#include "app/document/header/identitySelectorv13Row.h"

#include "app/core/appkit/AppKitColours.h"
#include "shared/kit/AppKit.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ColorConversion.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/NativeWorkspace.h"
#include "shared/signing/certificateProxy.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The second character is the variation selector that asks for the text form of the tick, so it is
// drawn in the label's text colour and not as an emoji.
const QString kTick = QStringLiteral("\u2714\uFE0E");

bool differentiateWithoutColour()
{
    // Asked again on each update, so a changed setting needs no cache to be cleared. Without a
    // workspace the answer is false.
    AppKit::Workspace* workspace = AppKit::Workspace::sharedWorkspace();
    return workspace && kx::ns::sendMessage(workspace, "accessibilityDisplayShouldDifferentiateWithoutColor").toBool();
}

} // namespace

identitySelectorv13Row::identitySelectorv13Row()
{
    setFrame(0, 0, 300, 24);
    setTransparent(true);

    using R = identitySelectorv13Row;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    const kx::ui::table::Rows<R> rows = {
        {.name = "rowLabel", .left = 10, .top = 0, .width = 100, .height = 24, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setText(QStringLiteral("Untitled"));
             label.setSelectable(false);
         }),
         .handlers = [](R& r, Control& c) {
             // update() and fitLabel() use both label pointers unchecked, so the two rows of this
             // table must each set theirs.
             r.mrowLabel = &as<kx::ui::Label>(c);
             r.mrowLabel->Open.attach([&r](Control&) { r.rowLabel_Open(*r.mrowLabel); });
         }},
        {.name = "rowStatus", .left = 194, .top = 3, .width = 100, .height = 18, .lockLeft = false, .lockRight = true,
         .visible = false,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& status) {
             status.setFontName(QStringLiteral("SmallSystem"));
             status.setBold(true);
             status.setTextAlign(kx::ui::TextAlign::Center);
             status.setText(QStringLiteral("May 28, 22"));
         }),
         .handlers = [](R& r, Control& c) {
             r.mrowStatus = &as<kx::ui::Label>(c);
             r.mrowStatus->Open.attach([&r](Control&) { r.rowStatus_Open(*r.mrowStatus); });
         }},
    };
    kx::ui::table::Builder<R>(*this, "identitySelectorv13Row").buildAll(rows);
}

identitySelectorv13Row::~identitySelectorv13Row() = default;

void identitySelectorv13Row::setSelected(bool selected)
{
    // The selected colour is not applied here: update() invalidates the view, and the paint that
    // follows picks it.
    mselected = selected;
    update();
}

void identitySelectorv13Row::setIdentity(std::shared_ptr<certificateProxy> identity)
{
    // Null is allowed and means no certificate: the help tag is emptied, the badge hides and the
    // default label shows.
    midentity = std::move(identity);
    setHelpTag(midentity ? midentity->helpTag : QString());
    update();
}

void identitySelectorv13Row::setShrinkStatus(bool shrink)
{
    mshrinkStatus = shrink;
    update();
}

void identitySelectorv13Row::rowLabel_Open(kx::ui::Label&)
{
    setLabelColour(Tarnkit::radoSystemColor("disabledControlTextColor"));
}

void identitySelectorv13Row::rowStatus_Open(kx::ui::Label& status)
{
    // The view must be layer-backed before setBadgeLayer() asks for its layer, and the colour must
    // be set before that call reads it.
    kx::ns::sendMessage(status.handle(), "setWantsLayer:", {true});
    mbadgeColour = Tarnkit::radoSystemColor("systemGreenColor");
    setBadgeLayer();
    AppKit::setTextNSColor(status, Tarnkit::NSColor(macOSThemeColors::labelInvertedColor));
}

void identitySelectorv13Row::setBadgeLayer()
{
    const kx::ns::Handle layer = kx::ns::handleFromValue(kx::ns::sendMessage(mrowStatus->handle(), "layer"));
    // With no layer yet, the colour stays in mbadgeColour and the next update applies it.
    if (!layer)
        return;
    kx::ns::sendMessage(layer, "setCornerRadius:", {5.0});
    kx::ns::sendMessage(layer, "setBorderWidth:", {0.5});
    if (kx::ns::Object* border = AppKit::NSColor_system("windowBackgroundColor"))
        kx::ns::sendMessage(layer, "setBorderColor:", {kx::ns::sendMessage(border, "CGColor")});
    // A CGColor is a fixed value that does not follow a switch between light and dark, unlike the
    // system colour it comes from. That is why update() sets the layer's colours anew each time.
    kx::ns::sendMessage(layer, "setBackgroundColor:",
                        {kx::ns::sendMessage(Tarnkit::NSColor(mbadgeColour), "CGColor")});
}

void identitySelectorv13Row::setLabelColour(kx::Color colour)
{
    mlabelColour = colour;
    AppKit::setTextNSColor(*mrowLabel, Tarnkit::NSColor(colour));
}

void identitySelectorv13Row::update()
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (!midentity) {
        mrowStatus->setVisible(false);
        mfullLabel = defaultLabel;
    } else {
        mrowStatus->setVisible(true);
        QString label = defaultLabel;
        if (showFullnames && !midentity->subjectSummary.isEmpty()) {
            label = midentity->subjectSummary;
            // Takes the team out of the name to save room: "Signing Name (AB12CD34EF)" with team
            // AB12CD34EF becomes "Signing Name", the trim removing the blank left behind. Brackets
            // around anything else stay.
            const QString team = QLatin1Char('(') + midentity->teamID + QLatin1Char(')');
            const qsizetype at = label.indexOf(team);
            if (at >= 0)
                label.remove(at, team.size());
            label = label.trimmed();
        }
        // Must be stored before the trial fit below, since fitLabel() measures this text.
        mfullLabel = label;

        const qint64 status = midentity->status();
        // An expiring certificate still gets the tick and differs by its orange badge. A status
        // other than these two gets the X on red.
        const bool passes = status == certificateProxy::statusValid || status == certificateProxy::statusExpiring;
        const QString glyph = passes ? kTick : QStringLiteral("X");
        mbadgeColour = Tarnkit::radoSystemColor(status == certificateProxy::statusValid      ? "systemGreenColor"
                                    : status == certificateProxy::statusExpiring ? "systemOrangeColor"
                                                                                  : "systemRedColor");
        QString caption = showFullnames && mshrinkStatus ? glyph : midentity->statusMessage;
        // Puts the glyph before the words, as in "X Expired", so the result does not rest on
        // colour. A caption that is already the bare glyph is left alone, or it would appear
        // twice.
        if (differentiateWithoutColour() && caption != glyph)
            caption = glyph + QLatin1Char(' ') + caption;
        mrowStatus->setText(caption);
        // Clears the words left by an earlier update; they are set again below if the badge
        // shrinks to its glyph.
        mrowStatus->setHelpTag(QString());
        // fitLabel() is run here as a trial with the full words in the badge. If the name would be
        // shortened, the words move to the help tag and the glyph takes their place.
        if (nameFirst && caption != glyph && !fitLabel()) {
            mrowStatus->setText(glyph);
            mrowStatus->setHelpTag(caption);
        }
        setBadgeLayer();
    }
    // Needed even after the trial above, because the badge's text may have changed since then.
    // This call settles the final widths.
    fitLabel();
    Tarnkit::NSView_invalidate(handle());
}

bool identitySelectorv13Row::fitLabel()
{
    // Widths, with or without a certificate: the badge keeps its right edge.
    auto picture = std::make_shared<kx::ui::Picture>(1, 1);
    // A one-pixel picture serves just to get a graphics context for measuring text outside a paint
    // event.
    kx::ui::Graphics& g = picture->Graphics();
    g.setTextFont(mrowStatus->fontName());
    g.setTextSize(mrowStatus->fontSize());
    const double measured = g.TextWidth(mrowStatus->text());
    // The right edge is taken before the width changes, then the badge is moved to keep it. From
    // left 194 and width 100 the edge is 294; text measuring 40.6 gives a width of 52 and a left
    // of 242. A label starting at 10 then gets 242 - 10 - 8 = 224.
    const double right = mrowStatus->left() + mrowStatus->width();
    mrowStatus->setWidth(std::trunc(measured + 12));
    mrowStatus->setLeft(right - mrowStatus->width());
    mrowLabel->setWidth(mrowStatus->left() - mrowLabel->left() - 8);
    // A name longer than the room beside the badge loses its middle, not its
    // end under the badge; the whole name is the label's help tag.
    QString shown = mfullLabel;
    // In a narrow row the label's width can come out negative, hence the lower bound of 0. Without
    // a widget there is no font to measure with, so the whole text is set and counts as fitting.
    if (const QWidget* drawn = mrowLabel->widget())
        shown = QFontMetrics(drawn->font()).elidedText(mfullLabel, Qt::ElideMiddle, std::max(0, mrowLabel->width()));
    mrowLabel->setText(shown);
    mrowLabel->setHelpTag(shown == mfullLabel ? QString() : mfullLabel);
    return shown == mfullLabel;
}

void identitySelectorv13Row::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    kx::Color colour;
    if (midentity) {
        // Inactive or disabled wins over selected, so a selected row in such a state is still
        // drawn greyed.
        if (!mrowLabel->active() || !enabled())
            colour = Tarnkit::radoSystemColor("disabledControlTextColor");
        else if (mselected)
            colour = macOSThemeColors::listSelectedTextColor;
        else
            colour = Tarnkit::radoSystemColor("textColor");
    } else {
        colour = mselected ? Tarnkit::radoSystemColor("alternateSelectedControlTextColor") : Tarnkit::radoSystemColor("disabledControlTextColor");
    }
    // Skips the native call when the colour is the one last set. This relies on setLabelColour()
    // being the one place that changes mlabelColour.
    if (!(colour == mlabelColour))
        setLabelColour(colour);
    AppKit::setTextNSColor(*mrowStatus, Tarnkit::NSColor(macOSThemeColors::labelInvertedColor));
    kx::ui::ContainerControl::Event_Paint(g, areas);
}

void identitySelectorv13Row::Event_Open()
{
    // The cast picks the listener part of an object with two bases. Event_Close() uses the same
    // cast, so both calls name the same address. The guard ties the registration to the row's
    // lifetime.
    twNotificationCenter::listen(
        twNotificationCenter::ListenerReference::to(static_cast<twNotificationListener*>(this), guard()),
        {kAccessibilityChanged});
    kx::ui::ContainerControl::Event_Open();
    // Raised last, so a host's handler meets a row whose base has finished opening.
    Opened.raise(*this);
}

void identitySelectorv13Row::Event_Resized()
{
    // The label pointers are null until the constructor has built the table, and the text is empty
    // until an update has set one; a resize before then has nothing to fit. update() resizes the
    // two labels and not the row, so it does not lead back here.
    if (mrowLabel && mrowStatus && !mfullLabel.isEmpty())
        update();
    kx::ui::ContainerControl::Event_Resized();
}

void identitySelectorv13Row::Event_Close()
{
    twNotificationCenter::stopListening(static_cast<twNotificationListener*>(this));
    kx::ui::ContainerControl::Event_Close();
}

void identitySelectorv13Row::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    if (name == kAccessibilityChanged)
        update();
}
