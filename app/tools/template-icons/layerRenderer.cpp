/*
 * Shows a stack of image layers in a centred icon square, lets the user move and scale them, and
 * renders the same stack into a bitmap. The stack runs from bottom to top: drawing goes forward
 * through it and hit testing backward. dRect is the shared frame of reference; every change to it
 * or to a layer is followed by layoutUpdated, and drawing relies on that. Mouse handling also
 * relies on painting, because the scale slider's box is computed while the marks are drawn. The
 * bitmap pass borrows dRect and the layers' layout and puts both back.
 */
#include "app/tools/template-icons/layerRenderer.h"

#include "app/tools/template-icons/LROptions.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/kernel/InputState.h"

#include <algorithm>
#include <cmath>

namespace {

using kx::ui::appkit::NSGraphicsContext;

// Draws the stack bottom first with one pass's options, closing a
// transparency layer the last layers left open; a layer that raises leaves
// none open on the context either.
void drawStack(const std::vector<std::shared_ptr<LRLayer>>& layers, kx::ns::Handle context)
{
    // One options object goes through the whole pass, so a layer can open a transparency layer
    // that covers the layers after it.
    LROptions options;
    try {
        for (const auto& layer : layers)
            layer->draw(context, options);
    } catch (...) {
        if (options.hasTransparencyLayer)
            CoreGraphics::CGContextEndTransparencyLayer(context);
        throw;
    }
    if (options.hasTransparencyLayer) {
        CoreGraphics::CGContextEndTransparencyLayer(context);
        options.hasTransparencyLayer = false;
    }
}

// Makes an AppKit context over the graphics current for the pass and gives
// the one before back when it ends, also when a layer raises.
class CurrentContext {
public:
    explicit CurrentContext(kx::ui::Graphics& graphics)
    {
        // Saved before the new context becomes current, so the destructor's restore brings back
        // the one before.
        NSGraphicsContext::saveGraphicsState();
        m_context = NSGraphicsContext::withGraphics(&graphics, false);
        NSGraphicsContext::setCurrent(m_context.get());
    }
    ~CurrentContext() { NSGraphicsContext::restoreGraphicsState(); }
    // A copy would restore the graphics state a second time.
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    kx::ns::Ref<NSGraphicsContext> m_context;
};

} // namespace

layerRenderer::layerRenderer()
{
    Paint.seal();
    MouseEnter.seal();
    MouseExit.seal();
    MouseDown.seal();
    MouseDrag.seal();
    MouseUp.seal();
}

void layerRenderer::setIconSize(std::int64_t size)
{
    miconSize = size;
    // The layout has to be current before the repaint, as painting uses dRect as it stands.
    updateLayout();
    Invalidate();
}

void layerRenderer::setMouseIN(bool hovering)
{
    mmouseIN = hovering;
    Invalidate();
}

QString layerRenderer::percentText(double value)
{
    // Halves round away from zero: 0.125 is 12.5 and becomes 13%.
    const long long whole = std::llround(value * 100.0);
    return QString::number(whole) + QLatin1Char('%');
}

void layerRenderer::updateLayout()
{
    dRect.size.width = double(iconSize());
    dRect.size.height = double(iconSize());
    // Centres the square: a canvas 300 wide with an icon size of 256 gives x = 22. An icon larger
    // than the canvas gives a negative origin and hangs over both sides equally.
    dRect.origin.x = (double(width()) - dRect.size.width) / 2;
    dRect.origin.y = (double(height()) - dRect.size.height) / 2;
    for (const auto& layer : item)
        layer->layoutUpdated(dRect, double(height()));
}

void layerRenderer::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    const kx::ns::Handle context = g.Handle();
    // Both the wrapper's and the Core Graphics state are saved and then restored in reverse order,
    // so clipping and layer changes do not reach the marks.
    g.SaveState();
    CoreGraphics::CGContextSaveGState(context);
    // While the pointer is inside, the parts of layers beyond the icon square stay visible for
    // editing; otherwise the view shows only what fits the square.
    if (!mouseIN())
        g.ClipToRectangle(dRect.origin.x, dRect.origin.y, dRect.size.width, dRect.size.height);
    {
        // Image layers draw through the current AppKit context: the canvas's own.
        CurrentContext current(g);
        drawStack(item, context);
    }
    CoreGraphics::CGContextRestoreGState(context);
    g.RestoreState();
    if (mouseIN())
        drawMarks(g);
}

void layerRenderer::drawMarks(kx::ui::PaintContext& g)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    g.setDrawingColor(macOSThemeColors::gridColor);
    g.DrawRectangle(dRect.origin.x, dRect.origin.y, dRect.size.width, dRect.size.height);
    if (!selectedLayer)
        return;
    const LRLayer& layer = *selectedLayer;
    const Foundation::NSPoint c = layer.actualCenter();

    // Centres are fractions of the icon square, so a layer in the middle reads "50% x 50%".
    const QString position = percentText(layer.centerX) + QStringLiteral(" x ") + percentText(layer.centerY);
    const double w = g.TextWidth(position);
    const double h = g.TextHeight();
    // Centres the text under the layer's centre; the background below is 8 wider on each side and
    // 2 higher at top and bottom.
    const double lx = c.x - w / 2;
    const double ly = c.y + 14;
    g.setDrawingColor(macOSThemeColors::controlBackgroundColor);
    g.FillRoundRectangle(lx - 8, ly - 2, w + 16, h + 4, 16, 16);

    g.setDrawingColor(macOSThemeColors::systemPinkColor);
    // 21 points, so the dot's centre lies half a point right of and below c.
    g.FillOval(c.x - 10, c.y - 10, 21, 21);
    g.DrawText(position, lx, ly + g.TextAscent());
    g.DrawRectangle(layer.left, layer.top, layer.width, layer.height);

    const QString scaleText = percentText(layer.scale);
    // The width is 6 margin, 100 track, 6 gap, the text and 6 margin. The mouse methods test
    // against this stored box, so it stays where it was last painted until the next paint.
    resizeBox = Foundation::NSMakeRect(c.x + 20, c.y - 10, 112 + g.TextWidth(scaleText) + 6, 20);
    g.setDrawingColor(macOSThemeColors::controlBackgroundColor);
    g.FillRoundRectangle(resizeBox.origin.x, resizeBox.origin.y, resizeBox.size.width, resizeBox.size.height, 16, 16);
    g.setDrawingColor(macOSThemeColors::systemPinkColor);
    // The 100-point track covers the scales 0 to 2.
    const double trackY = resizeBox.origin.y + resizeBox.size.height / 2;
    g.DrawLine(resizeBox.origin.x + 6, trackY, resizeBox.origin.x + 106, trackY);
    g.setPenWidth(5);
    // Scale 1 lies halfway along the track: 6 + 50 - 2.5 = 53.5 from the box's left edge. The 2.5
    // is half the pen width of 5. scaleTo does the reverse and must keep the same margin and track
    // length.
    const double knobX = resizeBox.origin.x + 6 + (layer.scale / 2) * 100 - 2.5;
    g.DrawLine(knobX, resizeBox.origin.y + 2, knobX, resizeBox.origin.y + resizeBox.size.height - 6);
    g.DrawText(scaleText, resizeBox.origin.x + 112,
               resizeBox.origin.y + (resizeBox.size.height - g.TextHeight()) / 2 + g.TextAscent());
}

void layerRenderer::Event_MouseEnter()
{
    setMouseIN(true);
}

void layerRenderer::Event_MouseExit()
{
    // A held button keeps the marks while the pointer is outside.
    if (!kx::ui::InputState::isMouseDown())
        setMouseIN(false);
}

bool layerRenderer::inResizeBox(int x, int y) const
{
    // All four edges count as inside.
    return resizeBox.origin.x <= x && x <= resizeBox.origin.x + resizeBox.size.width && resizeBox.origin.y <= y
        && y <= resizeBox.origin.y + resizeBox.size.height;
}

// Both callers make sure a layer is selected, since it is used here without a check.
void layerRenderer::scaleTo(int x, double lowest)
{
    const double offset = std::trunc(double(x) - (resizeBox.origin.x + 6));
    // 50 points make one unit of scale, so whole points give steps of 0.02. A pointer 74.6 from
    // the track's start becomes 74 and then 1.48; positions over the text exceed 100 and are held
    // at 2.
    const double scale = std::clamp(offset / 50, lowest, 2.0);
    // Skips the layout and repaint when the pointer moved without changing the step.
    if (scale == selectedLayer->scale)
        return;
    selectedLayer->scale = scale;
    selectedLayer->layoutUpdated(dRect, double(height()));
    Invalidate();
}

bool layerRenderer::Event_MouseDown(int x, int y)
{
    // The slider is tested before the layers because it is drawn over them; otherwise a press on
    // it could select a layer beneath.
    if (selectedLayer && inResizeBox(x, y)) {
        // A press reaches scale 0; a drag stops at 0.1.
        scaleTo(x, 0.0);
        // 1 marks a slider drag and 0 a layer move; Event_MouseDrag chooses by it.
        dragWhat = 1;
        return true;
    }
    std::shared_ptr<LRLayer> hit;
    // From the top of the stack down, so the layer the user sees foremost wins.
    for (auto layer = item.rbegin(); layer != item.rend(); ++layer) {
        if ((*layer)->isWithin(x, y)) {
            hit = *layer;
            break;
        }
    }
    if (hit) {
        const Foundation::NSPoint c = hit->actualCenter();
        // The distance from the centre to the grabbed point; the drag subtracts it, so the layer
        // does not jump to put its centre under the pointer.
        dragOffSet = Foundation::NSSize{x - c.x, y - c.y};
        dragPreviousPos = Foundation::NSPoint{double(x), double(y)};
        allowDrag = false;
        dragWhat = 0;
    }
    // A press on empty canvas clears the selection, and with no selection the drag method does
    // nothing, so the drag state needs no reset in that case.
    if (hit != selectedLayer) {
        selectedLayer = hit;
        Invalidate();
    }
    return selectedLayer != nullptr;
}

void layerRenderer::Event_MouseDrag(int x, int y)
{
    if (!selectedLayer)
        return;
    if (dragWhat == 1) {
        // Outside the box the scale rests, and it follows again when the pointer comes back in.
        if (inResizeBox(x, y))
            scaleTo(x, 0.1);
        return;
    }
    if (!allowDrag) {
        // The layer starts to move only once the pointer is more than 4 away from the press on
        // either axis, so a plain click does not shift it. After that, smaller movements count
        // too.
        if (std::abs(x - dragPreviousPos.x) <= 4 && std::abs(y - dragPreviousPos.y) <= 4)
            return;
        allowDrag = true;
    }
    // Not limited: a layer may leave the icon rectangle.
    selectedLayer->centerX = (x - dragOffSet.width - dRect.origin.x) / dRect.size.width;
    // With the square at 22 and 256 high, a pointer at 160 that grabbed the layer 10 below its
    // centre gives (160 - 10 - 22) / 256 = 0.5.
    selectedLayer->centerY = (y - dragOffSet.height - dRect.origin.y) / dRect.size.height;
    selectedLayer->layoutUpdated(dRect, double(height()));
    Invalidate();
}

void layerRenderer::Event_MouseUp(int x, int y)
{
    // The right edge counts as inside, the bottom edge as outside.
    const bool inside = 0 <= x && x <= width() && 0 <= y && y < height();
    // Event_MouseExit kept the marks while the button was held, so a release outside has to remove
    // them here.
    if (!inside)
        setMouseIN(false);
}

kx::JSONItem layerRenderer::data()
{
    // An empty stack gives a null item, not an empty array. setData raises on null, so such a
    // result must not be handed back to it.
    if (item.empty())
        return kx::JSONItem();
    kx::JSONItem stack = kx::JSONItem::newArray();
    for (const auto& layer : item)
        stack.append(layer->JSONItem());
    return stack;
}

// Appends to the layers already there; to replace a stack, call deleteAllLayers first. Entries
// that yield no layer are skipped and the rest keep their order.
void layerRenderer::setData(const kx::JSONItem& value)
{
    if (value.isNull())
        throw kx::NilObjectException(QStringLiteral("layerRenderer.data"));
    const int elements = value.count();
    for (int index = 0; index < elements; ++index) {
        if (auto layer = LRLayer::createFromJSONItem(value.childAt(index)))
            item.push_back(std::move(layer));
    }
    // Once after the loop is enough, as it lays out every layer.
    updateLayout();
    Invalidate();
}

std::shared_ptr<LRLayer> layerRenderer::findViaIdentifier(const QString& identifier) const
{
    // Searches from the bottom, so the lowest layer wins when an identifier occurs twice.
    for (const auto& layer : item) {
        if (Tarnkit::sameText(layer->identifier, identifier))
            return layer;
    }
    return nullptr;
}

void layerRenderer::remove(const std::shared_ptr<LRLayer>& layer)
{
    // Backward, because an erase shifts only the indexes already visited; a layer that stands in
    // the stack more than once is removed everywhere.
    for (std::size_t index = item.size(); index-- > 0;) {
        if (item[index] == layer)
            item.erase(item.begin() + std::ptrdiff_t(index));
    }
    // The selection holds its own shared pointer and would otherwise keep the removed layer alive
    // and marked. No repaint is requested here, unlike in deleteAllLayers.
    if (selectedLayer == layer)
        selectedLayer = nullptr;
}

void layerRenderer::deleteAllLayers()
{
    while (!item.empty())
        item.pop_back();
    selectedLayer = nullptr;
    Invalidate();
}

std::unique_ptr<Foundation::CGImage> layerRenderer::renderAsCGImage(std::int64_t size, double scale)
{
    auto space = CoreGraphics::CGColorSpaceCreateWithName(QStringLiteral("kCGColorSpaceSRGB"));
    const double edge = double(size) * scale;
    // A size of 512 at scale 2 gives 1024 pixels. The check keeps a negative product from being
    // converted to an unsigned number.
    const std::uint64_t pixels = edge > 0 ? std::uint64_t(edge) : 0;
    // Raises before anything of the on-screen state has changed.
    auto bitmap = CoreGraphics::CGBitmapContextMake(pixels, pixels, space.get(), 8, true);
    space = nullptr;

    kx::ns::Ref<CoreGraphics::Image> rendered;
    {
        // Whatever happens in the pass, the on-screen layout comes back.
        struct Restore {
            layerRenderer& renderer;
            // Works out dRect and the layout of each layer again from the canvas, also when a
            // layer raises.
            ~Restore() { renderer.updateLayout(); }
        } restore{*this};

        kx::ui::Graphics graphics(&bitmap->image());
        const kx::ns::Handle context = graphics.Handle();
        // The scale comes first, so the shift counts in scaled units: for 512 at scale 2, -512
        // moves the drawing by 1024 pixels.
        if (scale > 1) {
            CoreGraphics::CGContextScaleCTM(context, scale, scale);
            CoreGraphics::CGContextTranslateCTM(context, 0, -double(size));
        }
        // The square fills the whole bitmap, so no clip is needed; whatever a layer has beyond it
        // falls outside the pixels. Hover marks belong to Event_Paint and do not appear here.
        dRect = Foundation::NSMakeRect(0, 0, double(size), double(size));
        for (const auto& layer : item)
            layer->layoutUpdated(dRect, double(pixels));
        {
            CurrentContext current(graphics);
            drawStack(item, context);
        }
        // Drawing is ended before the image is taken from the bitmap.
        graphics.end();
        rendered = CoreGraphics::CGBitmapContextCreateImage(bitmap.get());
    }
    bitmap = nullptr;
    // leak() gives up the reference, so the local Ref does not release the image that the returned
    // object now refers to.
    return Foundation::CGImage::fromPtr(rendered.leak(), false);
}
