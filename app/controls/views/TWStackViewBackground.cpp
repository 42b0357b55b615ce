// Backgrounds of the stack view, all shown by native boxes: the rows'
// alternating colours (each row's own background box), one box behind the
// content, and stripes in the fillers above the first and below the last row
// that continue the alternation past either end of the list. The border is a
// 1-point line the view's paint draws; here the children are placed inside it.
//
// When the colour in force changes while the content box exists, the box
// takes the new colour at the next background pass, as the rows' boxes do.
#include "app/controls/views/TWStackView.h"

#include "app/controls/lists/NSScroller.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/ColorConversion.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/appkit/NativeView.h"

#include <QWidget>

#include <cmath>
#include <vector>

namespace {

constexpr std::int64_t kWidthSizable = 2;
constexpr std::int64_t kWidthSizableKeepTop = 10;
constexpr std::int64_t kBackgroundSizable = 18;
constexpr int kBackgroundBelow = -1;
constexpr int kFillerHeight = 300;

kx::ns::Object* alternatingColour(int index)
{
    kx::ns::Object* colours = AppKit::NSColor_alternatingContentBackgroundColors();
    return kx::ns::objectFromValue(kx::ns::sendMessage(colours, "objectAtIndex:", {index}));
}

QVariant backgroundColourValue(kx::ns::Object* colour)
{
    return colour ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(colour)) : QVariant();
}

} // namespace

void TWStackView::releaseBox(kx::ns::Handle box)
{
    // A box taken out is never added again: deleting it takes it out of its
    // superview without a redraw, and without this it would outlive the view.
    delete kx::ui::appkit::viewOfHandle(box);
}

void TWStackView::updateBackground()
{
    if (m_style == alternatingRows) {
        m_alternatingRowIndex = 0;
        kx::ns::Object* first = alternatingColour(0);
        kx::ns::Object* second = alternatingColour(1);
        for (TWStackViewItem* row : items) {
            if (!row->visible() || row->hasBackgroundColor())
                continue;
            row->setBackgroundColorSystem(m_alternatingRowIndex % 2 == 0 ? first : second);
            ++m_alternatingRowIndex;
        }
    } else {
        for (TWStackViewItem* row : items)
            row->setBackgroundColorSystem(nullptr);
    }
    if (!m_isReady)
        return;
    kx::ns::Object* colour = nullptr;
    if (m_hasBackgroundColor)
        colour = m_backgroundColorUser.get();
    else if (m_style != noBackground)
        colour = alternatingColour(0);
    if (colour && m_contentBackground == 0) {
        const QRectF frame = kx::ns::sendMessage(m_content->handle(), "frame").toRectF();
        m_contentBackground = AppKit::NSBoxCreate(frame, kBackgroundSizable, colour);
        kx::ns::sendMessage(handle(), "addSubview:positioned:relativeTo:",
                            {kx::ns::handleValue(m_contentBackground), kBackgroundBelow, kx::ns::handleValue(m_content->handle())});
    } else if (colour) {
        kx::ns::sendMessage(m_contentBackground, "setFillColor:", {backgroundColourValue(colour)});
    } else if (m_contentBackground != 0) {
        releaseBox(m_contentBackground);
        m_contentBackground = 0;
    }
    const bool alternating = m_style == alternatingRows;
    if (m_altRowFillerPre->visible() != alternating) {
        m_altRowFillerPre->setVisible(alternating);
        m_altRowFillerPost->setVisible(alternating);
    }
}

void TWStackView::altRowFillerPreOpen()
{
    const kx::ns::Handle view = m_altRowFillerPre->handle();
    const QRectF bounds = kx::ns::sendMessage(view, "bounds").toRectF();
    kx::ns::sendMessage(view, "addSubview:", {kx::ns::handleValue(AppKit::NSBoxCreate(bounds, kBackgroundSizable, alternatingColour(0)))});
    if (defaultRowHeight == 0)
        return;
    const std::int64_t h = defaultRowHeight;
    for (std::int64_t y = 0; y <= kFillerHeight; y += 2 * h) {
        const QRectF frame(0, double(y), m_content->width(), double(h));
        kx::ns::sendMessage(view, "addSubview:", {kx::ns::handleValue(AppKit::NSBoxCreate(frame, kWidthSizable, alternatingColour(1)))});
    }
    kx::ns::sendMessage(view, "setWantsLayer:", {true});
    kx::ns::sendMessage(view, "setCanDrawSubviewsIntoLayer:", {true});
}

void TWStackView::altRowFillerPostOpen()
{
    const kx::ns::Handle view = m_altRowFillerPost->handle();
    const QRectF bounds = kx::ns::sendMessage(view, "bounds").toRectF();
    kx::ns::sendMessage(view, "addSubview:", {kx::ns::handleValue(AppKit::NSBoxCreate(bounds, kBackgroundSizable, alternatingColour(0)))});
    kx::ns::sendMessage(view, "setWantsLayer:", {true});
    kx::ns::sendMessage(view, "setCanDrawSubviewsIntoLayer:", {true});
}

void TWStackView::updatePostAltRowbackground()
{
    if (defaultRowHeight == 0)
        return;
    const std::int64_t H = std::int64_t(std::trunc(std::max(0.0, double(m_content->height())) + kFillerHeight));
    if (m_altRowFillerPost->height() != H)
        m_altRowFillerPost->setHeight(double(H));
    const std::int64_t h = defaultRowHeight;
    const std::int64_t step = 2 * h;
    const std::int64_t start = ((m_alternatingRowIndex + 1) % 2) * h;
    const kx::ns::Handle view = m_altRowFillerPost->handle();
    std::vector<QRectF> frames;
    if (view != 0)
        for (std::int64_t y = start; y <= H; y += step)
            frames.emplace_back(0, double(H - (y + h)), m_altRowFillerPost->width(), double(h));
    // The stripes of the last rebuild are moved to the new places and only
    // the difference is made or dropped: every box taken into or out of a
    // view costs a walk over the window's focus chain, which with a
    // thousand rows made each pass slow.
    while (m_rowbackgrounds.size() > frames.size()) {
        releaseBox(m_rowbackgrounds.back());
        m_rowbackgrounds.pop_back();
    }
    for (std::size_t i = 0; i < m_rowbackgrounds.size(); ++i)
        kx::ns::sendMessage(m_rowbackgrounds[i], "setFrame:", {frames[i]});
    if (frames.size() > m_rowbackgrounds.size()) {
        kx::ns::Object* second = alternatingColour(1);
        for (std::size_t i = m_rowbackgrounds.size(); i < frames.size(); ++i) {
            const kx::ns::Handle box = AppKit::NSBoxCreate(frames[i], kWidthSizableKeepTop, second);
            kx::ns::sendMessage(view, "addSubview:", {kx::ns::handleValue(box)});
            m_rowbackgrounds.push_back(box);
        }
    }
    if (view != 0)
        kx::ns::sendMessage(view, "updateLayer");
}

void TWStackView::mUpdateBorder()
{
    const int b = m_drawsBorder ? 1 : 0;
    m_scrolling.placeInside(b, width(), height());
    if (m_contentBackground != 0)
        kx::ns::sendMessage(m_contentBackground, "setFrame:", {kx::ns::sendMessage(m_content->handle(), "frame")});
    Invalidate(true);
}

void TWStackView::setBackgroundStyle(std::int64_t style)
{
    m_style = style;
    if (!m_isReady)
        return;
    updateBackground();
    updateLayout(QStringLiteral("TWStackView.backgroundStyle.Set"), false, true);
    Invalidate(true);
}

void TWStackView::setDrawsBorder(bool draws)
{
    m_drawsBorder = draws;
    if (handle() != 0)
        mUpdateBorder();
}

void TWStackView::setHasBackgroundColor(bool has)
{
    m_hasBackgroundColor = has;
    if (handle() != 0)
        updateBackground();
}

void TWStackView::setBackgroundColor(kx::Color color)
{
    background_setNSColor(Tarnkit::NSColor(color));
    updateBackground();
}

void TWStackView::background_setNSColor(kx::ns::Object* color)
{
    m_backgroundColorUser = color;
    if (m_hasBackgroundColor)
        updateBackground();
}
