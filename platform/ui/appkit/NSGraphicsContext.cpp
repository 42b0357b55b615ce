/*
 * Gives drawing code a current context per thread, with fill and stroke colours, and paints
 * rectangles and paths from it with a QPainter. A context either borrows a painter, from a
 * Graphics or a caller, or owns one opened on an image. Callers make a context, set it current,
 * set colours and fill; saving and restoring puts back the current context, its colours and the
 * painter's state together. Coordinates arrive with y up unless the context is flipped, and are
 * turned to the painter's y down just before drawing.
 */
#include "platform/ui/appkit/NSGraphicsContext.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/appkit/NSColor.h"

#include <QImage>

#include <vector>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// One saved state. It holds references, so the context and colours survive until the restore even
// if everyone else lets go of them. painterSaved records whether QPainter::save() was called, so
// that each restore() has its matching save().
struct Saved {
    kx::ns::Ref<NSGraphicsContext> context;
    kx::ns::Ref<kx::ns::Object> fill;
    kx::ns::Ref<kx::ns::Object> stroke;
    bool painterSaved = false;
};

struct Stack {
    kx::ns::Ref<NSGraphicsContext> current;
    std::vector<Saved> saved;
};

Stack& stack()
{
    // Each thread has its own current context and saved states, so a save on one thread cannot be
    // restored on another.
    thread_local Stack state;
    return state;
}

NSGraphicsContext* contextReceiver()
{
    return dynamic_cast<NSGraphicsContext*>(kx::ns::currentReceiverObject());
}

QVariant autoreleased(kx::ns::Ref<NSGraphicsContext> context)
{
    if (!context)
        return {};
    NSGraphicsContext* raw = context.get();
    kx::ns::autorelease(context.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

} // namespace

NSGraphicsContext::NSGraphicsContext(QPainter* painter, double height, bool flipped)
    : NativeObject(objectClass()), m_painter(painter), m_height(height), m_flipped(flipped)
{
}

NSGraphicsContext::~NSGraphicsContext()
{
    // Ends only a painter this context opened; a borrowed one is left to its owner. The image must
    // still exist at this point unless finish() was called earlier.
    if (m_ownPainter && m_ownPainter->isActive())
        m_ownPainter->end();
}

const kx::ns::Class* NSGraphicsContext::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSGraphicsContext"), kx::ns::Class::NSObject());
    return cls;
}

kx::ns::Ref<NSGraphicsContext> NSGraphicsContext::withGraphics(kx::ui::Graphics* graphics, bool flipped)
{
    if (!graphics)
        return nullptr;
    // The painter is borrowed from the graphics object and must stay alive for as long as the
    // context draws.
    QPainter* painter = graphics->nativePainter();
    if (!painter)
        return nullptr;
    auto context = withPainter(painter, graphics->Height(), flipped);
    context->m_graphicsHandle = graphics->Handle();
    return context;
}

kx::ns::Ref<NSGraphicsContext> NSGraphicsContext::withPainter(QPainter* painter, double height, bool flipped)
{
    if (!painter)
        return nullptr;
    return kx::ns::Ref<NSGraphicsContext>::adopt(new NSGraphicsContext(painter, height, flipped));
}

kx::ns::Ref<NSGraphicsContext> NSGraphicsContext::withImage(QImage* image, bool flipped)
{
    if (!image || image->isNull())
        return nullptr;
    auto own = std::make_unique<QPainter>(image);
    // The height is wanted in logical units, the ones the painter uses: an image 400 pixels high
    // at a ratio of 2 gives 200. Mirroring with the raw 400 would put everything outside the
    // image.
    const double scale = image->devicePixelRatio() > 0 ? image->devicePixelRatio() : 1.0;
    // own.get() has to be read before the pointer is moved into the context on the next line.
    auto context = kx::ns::Ref<NSGraphicsContext>::adopt(new NSGraphicsContext(own.get(), image->height() / scale, flipped));
    context->m_ownPainter = std::move(own);
    return context;
}

NSGraphicsContext* NSGraphicsContext::current()
{
    return stack().current.get();
}

void NSGraphicsContext::setCurrent(NSGraphicsContext* context)
{
    // The stack keeps a reference to the current context. Null leaves the thread without one, and
    // setting colours then does nothing.
    stack().current = context;
}

void NSGraphicsContext::saveGraphicsState()
{
    Stack& state = stack();
    // A state is pushed even when no context is current, so that saves and restores stay paired.
    Saved saved{state.current, {}, {}, false};
    if (NSGraphicsContext* context = state.current.get()) {
        saved.fill = context->m_fill;
        saved.stroke = context->m_stroke;
        // A painter that is absent or already ended cannot be saved; painterSaved then stays
        // false.
        if (context->m_painter && context->m_painter->isActive()) {
            context->m_painter->save();
            saved.painterSaved = true;
        }
    }
    state.saved.push_back(std::move(saved));
}

void NSGraphicsContext::restoreGraphicsState()
{
    Stack& state = stack();
    // A restore without a save changes nothing.
    if (state.saved.empty())
        return;
    Saved saved = std::move(state.saved.back());
    state.saved.pop_back();
    // The saved context becomes current again, even if another was set in between, and the colours
    // go back to that context, not to the one being left.
    state.current = saved.context;
    if (NSGraphicsContext* context = saved.context.get()) {
        context->m_fill = saved.fill;
        context->m_stroke = saved.stroke;
        // The painter may have been ended since the save, by finish() for instance, so its state
        // is checked again.
        if (saved.painterSaved && context->m_painter && context->m_painter->isActive())
            context->m_painter->restore();
    }
}

void NSGraphicsContext::setFillColor(const NSColor* color)
{
    if (NSGraphicsContext* context = current())
        context->m_fill = const_cast<NSColor*>(color);
}

void NSGraphicsContext::setStrokeColor(const NSColor* color)
{
    if (NSGraphicsContext* context = current())
        context->m_stroke = const_cast<NSColor*>(color);
}

QRectF NSGraphicsContext::toPainter(const QRectF& rect) const
{
    // Normalising first gives a rectangle with a negative width or height its real origin, which
    // the mirroring needs.
    const QRectF normal = rect.normalized();
    if (m_flipped)
        return normal;
    // The bottom edge in y-up coordinates becomes the top edge. At height 100, a rectangle at y 20
    // and 40 high lands at 100 - 20 - 40 = 40.
    return QRectF(normal.x(), m_height - normal.y() - normal.height(), normal.width(), normal.height());
}

QPainter::CompositionMode NSGraphicsContext::compositionMode(int operation)
{
    switch (operation) {
    case 0: return QPainter::CompositionMode_Clear;
    case 1: return QPainter::CompositionMode_Source;
    case 3: return QPainter::CompositionMode_SourceIn;
    case 4: return QPainter::CompositionMode_SourceOut;
    case 5: return QPainter::CompositionMode_SourceAtop;
    case 6: return QPainter::CompositionMode_DestinationOver;
    case 7: return QPainter::CompositionMode_DestinationIn;
    case 8: return QPainter::CompositionMode_DestinationOut;
    case 9: return QPainter::CompositionMode_DestinationAtop;
    case 10: return QPainter::CompositionMode_Xor;
    case 13: return QPainter::CompositionMode_Plus;
    case 14: return QPainter::CompositionMode_Multiply;
    // 2 and the numbers not listed, such as 11 and 12, draw as source-over.
    default: return QPainter::CompositionMode_SourceOver;
    }
}

void NSGraphicsContext::fill(const QRectF& rect, int operation)
{
    if (!m_painter || !m_painter->isActive())
        return;
    const auto* color = dynamic_cast<const NSColor*>(m_fill.get());
    // The composition mode is changed inside a save and restore, so the painter's own mode is back
    // afterwards.
    m_painter->save();
    m_painter->setCompositionMode(compositionMode(operation));
    const QRectF target = toPainter(rect);
    // Black is the colour until one has been set. Others are resolved at each fill, not when they
    // are set.
    if (!color)
        m_painter->fillRect(target, QColor(0, 0, 0));
    else if (color->isPattern())
        m_painter->fillRect(target, QBrush(color->patternImage()));
    else
        m_painter->fillRect(target, color->resolved());
    m_painter->restore();
}

void NSGraphicsContext::fillPath(const QPainterPath& path)
{
    if (!m_painter || !m_painter->isActive())
        return;
    const auto* color = dynamic_cast<const NSColor*>(m_fill.get());
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing);
    // A path takes the context's stored operation, where fill() is told which one to use.
    m_painter->setCompositionMode(compositionMode(m_operation));
    // Each point is mirrored as y' = height - y, so 20 at height 100 becomes 80. A path cannot go
    // through toPainter(), which mirrors rectangles only.
    const QPainterPath target = m_flipped ? path : QTransform(1, 0, 0, -1, 0, m_height).map(path);
    if (!color)
        m_painter->fillPath(target, QColor(0, 0, 0));
    else if (color->isPattern())
        m_painter->fillPath(target, QBrush(color->patternImage()));
    else
        m_painter->fillPath(target, color->resolved());
    m_painter->restore();
}

void NSGraphicsContext::finish()
{
    // Ending the painter releases the image for other use. Later fills on this context find the
    // painter inactive and do nothing, and the destructor does not end it twice.
    if (m_ownPainter && m_ownPainter->isActive())
        m_ownPainter->end();
}

// A different numbering from compositionMode(): 17 is Source here and 1 is there, so the two must
// not be swapped. 0 to 15, 26 and other unlisted numbers draw as source-over.
QPainter::CompositionMode blendModeComposition(int mode)
{
    switch (mode) {
    case 16: return QPainter::CompositionMode_Clear;
    case 17: return QPainter::CompositionMode_Source;
    case 18: return QPainter::CompositionMode_SourceIn;
    case 19: return QPainter::CompositionMode_SourceOut;
    case 20: return QPainter::CompositionMode_SourceAtop;
    case 21: return QPainter::CompositionMode_DestinationOver;
    case 22: return QPainter::CompositionMode_DestinationIn;
    case 23: return QPainter::CompositionMode_DestinationOut;
    case 24: return QPainter::CompositionMode_DestinationAtop;
    case 25: return QPainter::CompositionMode_Xor;
    case 27: return QPainter::CompositionMode_Plus;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

void setContextBlendMode(kx::ns::Handle cgContext, int mode)
{
    kx::ui::Graphics* graphics = kx::ui::Graphics::fromHandle(cgContext);
    QPainter* painter = graphics ? graphics->nativePainter() : nullptr;
    // Stays in force on the painter for later drawing. fill() and fillPath() are not affected, as
    // they set a mode of their own.
    if (painter && painter->isActive())
        painter->setCompositionMode(blendModeComposition(mode));
}

void NSRectFill(const QRectF& rect)
{
    if (NSGraphicsContext* context = NSGraphicsContext::current()) {
        context->fill(rect, context->compositingOperation());
    } else if (Graphics* mask = CanvasView::focusRingMask()) {
        // A focus-ring mask being drawn (y up in the view).
        mask->setDrawingColor(kx::Color{0, 0, 0, 0});
        // Turned by hand, since there is no context to do it: with a mask 50 high, a rectangle at
        // y 10 and 20 high goes to 50 - 10 - 20 = 20.
        mask->FillRectangle(rect.x(), mask->Height() - rect.y() - rect.height(), rect.width(), rect.height());
    }
}

void NSRectFillUsingOperation(const QRectF& rect, int operation)
{
    // Without a current context nothing is drawn; the focus-ring mask is served by NSRectFill()
    // alone.
    if (NSGraphicsContext* context = NSGraphicsContext::current())
        context->fill(rect, operation);
}

void installGraphicsContextMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSGraphicsContext::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        meta->addMethod("currentContext", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext* context = NSGraphicsContext::current();
            return context ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(context)) : QVariant();
        }, "@@:");
        meta->addMethod("setCurrentContext:", [](Handle, const QByteArray&, Args a) -> QVariant {
            // Anything that is not a graphics context casts to null and so clears the current one.
            NSGraphicsContext::setCurrent(dynamic_cast<NSGraphicsContext*>(kx::ns::objectFromValue(a.value(0))));
            return {};
        }, "v@:@");
        meta->addMethod("saveGraphicsState", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext::saveGraphicsState();
            return {};
        }, "v@:");
        meta->addMethod("restoreGraphicsState", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext::restoreGraphicsState();
            return {};
        }, "v@:");
        // The "CGContext" a framework graphics object is registered under.
        const kx::ns::Implementation withPort = [](Handle, const QByteArray&, Args a) -> QVariant {
            // A handle with no graphics object or no painter behind it ends as nil, since
            // withGraphics() answers null and autoreleased() passes that on.
            return autoreleased(NSGraphicsContext::withGraphics(kx::ui::Graphics::fromHandle(kx::ns::handleFromValue(a.value(0))), a.value(1).toBool()));
        };
        meta->addMethod("graphicsContextWithCGContext:flipped:", withPort, "@@:^vc");
        meta->addMethod("graphicsContextWithGraphicsPort:flipped:", withPort, "@@:^vc");

        cls->addMethod("CGContext", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext* context = contextReceiver();
            // withGraphics() records the handle; a context made on an image has none and answers
            // nil.
            return context && context->graphicsHandle() ? kx::ns::handleValue(context->graphicsHandle()) : QVariant();
        }, "^v@:");
        cls->addMethod("graphicsPort", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext* context = contextReceiver();
            return context && context->graphicsHandle() ? kx::ns::handleValue(context->graphicsHandle()) : QVariant();
        }, "^v@:");
        cls->addMethod("isFlipped", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext* context = contextReceiver();
            return context && context->isFlipped();
        }, "c@:");
        cls->addMethod("compositingOperation", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext* context = contextReceiver();
            // 2 is answered when the receiver is not a context; compositionMode() draws it as
            // source-over.
            return context ? context->compositingOperation() : 2;
        }, "q@:");
        cls->addMethod("setCompositingOperation:", [](Handle, const QByteArray&, Args a) -> QVariant {
            if (NSGraphicsContext* context = contextReceiver())
                context->setCompositingOperation(a.value(0).toInt());
            return {};
        }, "v@:q");
        // The instance forms work on the thread's stack and its current context, just like the
        // class forms, and not on the receiver.
        cls->addMethod("saveGraphicsState", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext::saveGraphicsState();
            return {};
        }, "v@:");
        cls->addMethod("restoreGraphicsState", [](Handle, const QByteArray&, Args) -> QVariant {
            NSGraphicsContext::restoreGraphicsState();
            return {};
        }, "v@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
