/*
 * Adds native-style helpers to the framework's controls: edges, text editing and measuring, view
 * properties, and plain geometry. Most control helpers go from the control to its handle and from
 * there either to the Qt widget behind it or to a message sent through the runtime. A control
 * without a handle has no such widget yet, so the helpers that need one return early or fall back
 * to a simpler answer. The geometry functions at the end work on numbers alone and keep no state.
 */
#include "app/core/kit/ControlHelpers.h"

#include "app/core/kit/ViewEffect.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeView.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Tarnkit {

using kx::ns::Handle;
using kx::ui::appkit::viewOfHandle;

// ---- edges ----

double bottom(const kx::ui::Control& control) { return double(control.top()) + control.height(); }
// The larger y of the rectangle, which is its lower edge only where y grows downwards.
double bottom(const Foundation::NSRect& rect) { return rect.origin.y + rect.size.height; }
double right(const kx::ui::Control& control) { return double(control.left()) + control.width(); }
double right(const Foundation::NSRect& rect) { return rect.origin.x + rect.size.width; }

// ---- text ----

Handle NSTextView(const kx::ui::TextArea& area)
{
    return area.handle() ? area.textViewHandle() : 0;
}

Foundation::NSSize contentSize(const kx::ui::TextArea& area)
{
    // Two fallbacks that differ: without a handle the size is zero and a line is logged, while an
    // area that has a handle but no styled text reports its own frame size.
    if (!area.handle()) {
        log(QStringLiteral("Tarnkit.contentSize class hasn't been added to a window yet"));
        return {};
    }
    kx::ui::StyledText* text = area.styledText();
    if (!text)
        return {double(area.width()), double(area.height())};
    const QSizeF size = text->contentSize();
    return {size.width(), size.height()};
}

void beginEditing(kx::ui::TextArea& area)
{
    // Does nothing before the area has a handle, so a beginEditing made too early opens no group
    // for a later endEditing to close.
    if (kx::ui::StyledText* text = area.handle() ? area.styledText() : nullptr)
        text->beginEditing();
}

void endEditing(kx::ui::TextArea& area)
{
    if (kx::ui::StyledText* text = area.handle() ? area.styledText() : nullptr)
        text->endEditing();
}

void updateLinks(kx::ui::TextArea& area)
{
    kx::ui::StyledText* text = area.handle() ? area.styledText() : nullptr;
    if (!text)
        return;
    // Links go in as edits: a read-only area takes them only while the flag
    // is off, and detection runs once for this call, whatever it was set to.
    const bool readOnly = area.readOnly();
    area.setReadOnly(false);
    // The caller's detection setting is remembered and put back after the pass, before the
    // read-only flag returns.
    const bool detecting = text->automaticLinkDetection();
    text->setAutomaticLinkDetection(true);
    text->updateLinks();
    text->setAutomaticLinkDetection(detecting);
    area.setReadOnly(readOnly);
}

double contentHeight(const kx::ui::Label& label)
{
    QWidget* widget = viewOfHandle(label.handle());
    if (!widget) {
        log(QStringLiteral("Tarnkit.contentHeight the label \"%1\" hasn't been added to a window yet, or doesn't have a NSView.").arg(label.name()));
        return label.height();
    }
    // A label that wraps is measured at its present width, so set the width before asking; other
    // labels give their size hint's height.
    const int width = widget->width();
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(width);
    return widget->sizeHint().height();
}

kx::ns::Ref<kx::ns::Object> NSAttributedString(const QString& text, const kx::ns::Object* font,
                                               const kx::ns::Object* color, const kx::ns::Object* paragraphStyle)
{
    if (!font) {
        log(QStringLiteral("Tarnkit.NSAttributedString inNSFont = nil"));
        return nullptr;
    }
    // The reference type takes a mutable object, hence the cast; the object is only wrapped here,
    // not changed.
    const auto value = [](const kx::ns::Object* object) {
        return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(const_cast<kx::ns::Object*>(object)));
    };
    QVariantMap attributes{{QStringLiteral("NSFont"), value(font)}};
    if (color)
        attributes.insert(QStringLiteral("NSColor"), value(color));
    if (paragraphStyle)
        attributes.insert(QStringLiteral("NSParagraphStyle"), value(paragraphStyle));
    return kx::ui::appkit::NSAttributedString::make(text, attributes);
}

// ---- views ----

double systemFontSizeForControlSize(int size)
{
    // Size 1 gives 11 points and 2 gives 9; everything else, 0 and 3 included, gives the regular
    // 13.
    switch (size) {
    case 1: return 11;
    case 2: return 9;
    default: return 13;
    }
}

void controlSize(kx::ui::Control& control, int size)
{
    QWidget* widget = viewOfHandle(control.handle());
    if (!widget)
        return;
    // The size is also kept as a property on the widget, since the font alone can't tell large
    // from regular.
    widget->setProperty("NSControlSize", size);
    // Large has no font of its own: the regular one.
    widget->setFont(kx::ui::controlFont(QString(), systemFontSizeForControlSize(size), size == 3 ? 0 : size));
}

double alphaValue(const kx::ui::Control& control)
{
    return kx::ns::sendMessage(control.handle(), "alphaValue").toDouble();
}

void alphaValue(kx::ui::Control& control, double alpha)
{
    kx::ns::sendMessage(control.handle(), "setAlphaValue:", {alpha});
}

void alphaValueAnimates(kx::ui::Control& control, double alpha)
{
    // The animator may come back as an object or as a plain handle, so the alpha is sent to
    // whichever form the answer holds.
    const QVariant animator = kx::ns::sendMessage(control.handle(), "animator");
    if (kx::ns::Object* proxy = kx::ns::objectFromValue(animator))
        kx::ns::sendMessage(proxy, "setAlphaValue:", {alpha});
    else
        kx::ns::sendMessage(kx::ns::handleFromValue(animator), "setAlphaValue:", {alpha});
}

void NSImage(kx::ui::ImageWell& well, Handle image)
{
    if (!well.handle())
        return;
    // An image that can't be turned into a picture clears the well rather than leaving the old one
    // showing.
    const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(image));
    well.setImage(picture.isNull() ? nullptr : kx::ui::Picture::fromQImage(picture));
}

void addShadow(kx::ui::Control& control, double x, double y, double blurRadius, std::uint32_t color)
{
    QWidget* widget = viewOfHandle(control.handle());
    if (!widget)
        return;
    kx::ns::sendMessage(control.handle(), "setWantsLayer:", {true});
    // The top byte is transparency, not alpha: 0xAA000000 is black with transparency 170, so its
    // alpha is 255 - 170 = 85.
    const int transparency = int((color >> 24) & 0xFF);
    const QColor shadow(int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF), 255 - transparency);
    // The native offset is y up (x, -y); on our top-down widgets the shadow
    // therefore falls y points lower.
    ViewEffect::ensure(widget)->setShadow(QPointF(x, y), blurRadius, shadow);
    // Keeps the offset with the native sign, so its y is the opposite of the one given to the
    // effect above.
    widget->setProperty("NSShadowOffset", QPointF(x, -y));
}

bool isDark(const kx::ui::Control& control)
{
    // Chosen once for the run, from the first view asked.
    static QByteArray selector;
    const Handle handle = control.handle();
    // A control without a handle leaves the selector empty, so the choice waits for the first one
    // that has a handle and then holds for all later calls.
    if (selector.isEmpty() && handle)
        selector = kx::ns::respondsToSelector(handle, QByteArrayLiteral("effectiveAppearance")) ? QByteArrayLiteral("effectiveAppearance")
                                                                                             : QByteArrayLiteral("appearance");
    QString name;
    if (!selector.isEmpty()) {
        const QVariant appearance = kx::ns::sendMessage(handle, selector);
        if (kx::ns::Object* object = kx::ns::objectFromValue(appearance))
            name = kx::ns::sendMessage(object, "name").toString();
    }
    // Views that keep no appearance object of their own draw in the theme's.
    if (name.isEmpty())
        if (QWidget* widget = viewOfHandle(handle))
            name = kx::ui::Theme::instance().effectiveAppearance(widget);
    return containsText(name, QStringLiteral("Dark"));
}

// Marks a view and everything below it for redrawing, children before their parent and the last
// child first. Child widgets that are windows of their own are passed over with all they contain.
void NSView_invalidate(Handle view)
{
    QWidget* widget = viewOfHandle(view);
    if (!widget)
        return;
    // Direct children only, because the recursion reaches the deeper levels; a full search would
    // visit them repeatedly.
    const QList<QWidget*> subviews = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (!(*it)->isWindow())
            NSView_invalidate(kx::ui::appkit::handleOfView(*it));
    kx::ns::sendMessage(view, "setNeedsDisplay:", {true});
}

// ---- geometry ----

Foundation::NSPoint NSPointFromCenter(double x, double y, double radius, double angle)
{
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    // The angle is in degrees, from the positive x axis towards growing y: centre (0, 0), radius
    // 10 and angle 90 give about (0, 10), which is below the centre on a top-down surface.
    return {x + radius * std::cos(angle * kRadiansPerDegree), y + radius * std::sin(angle * kRadiansPerDegree)};
}

double pointDistance(double x1, double y1, double x2, double y2)
{
    const double dx = std::abs(x1 - x2);
    const double dy = std::abs(y1 - y2);
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Scales size by one factor for both sides, so the proportions hold up to rounding. Fitting takes
// the smaller ratio and covering the larger: 200 × 100 in a box of 50 × 50 has ratios 0.25 and
// 0.5, giving 50 × 25 to fit and 100 × 50 to cover. Both sides of size are divisors and must not
// be zero.
Foundation::NSSize scaled(Foundation::NSSize size, Foundation::NSSize box, bool neverEnlarge, bool cover)
{
    const double byWidth = box.width / size.width;
    const double byHeight = box.height / size.height;
    double factor = cover ? std::max(byWidth, byHeight) : std::min(byWidth, byHeight);
    // Capping the factor at 1 leaves a size that is already small enough as it is, apart from the
    // rounding down: 20 × 10 in 50 × 50 stays 20 × 10 instead of growing to 50 × 25.
    if (neverEnlarge)
        factor = std::min(factor, 1.0);
    return {std::floor(size.width * factor), std::floor(size.height * factor)};
}

} // namespace

Foundation::NSSize NSSize_scaleToFitWithin(Foundation::NSSize size, Foundation::NSSize box, bool neverEnlarge)
{
    return scaled(size, box, neverEnlarge, false);
}

Foundation::NSSize NSSize_scaleToCover(Foundation::NSSize size, Foundation::NSSize box, bool neverEnlarge)
{
    return scaled(size, box, neverEnlarge, true);
}

} // namespace Tarnkit
