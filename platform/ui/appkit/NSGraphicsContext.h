// NSGraphicsContext: the current drawing context of native drawing code, as a
// stack. A context draws through a QPainter (a framework graphics object's
// native painter, an image's own painter); it is flipped or not, and when not
// its rectangles are y up from the bottom of its surface. The current context
// is per thread; saveGraphicsState pushes it (with the painter's state),
// restoreGraphicsState pops back to the context that was current.
//
// Fill and stroke colours (NSColor's set) belong to the current context's
// state; NSRectFill fills with the fill colour in the context's compositing
// operation, NSRectFillUsingOperation in the one given. Compositing
// operations are the platform's numbers: 0 clear, 1 copy, 2 source over,
// 3 source in, 4 source out, 5 source atop, 6 destination over, 7
// destination in, 8 destination out, 9 destination atop, 10 xor, 13 plus
// lighter, 14 multiply. A pattern colour fills by tiling its image.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QVariant>

class QImage;

namespace kx::ui {
class Graphics;
}

namespace kx::ui::appkit {

class NSColor;

class NSGraphicsContext : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();

    // A context on a framework graphics object (its native painter).
    static kx::ns::Ref<NSGraphicsContext> withGraphics(kx::ui::Graphics* graphics, bool flipped);
    // A context on any painter whose surface is `height` points high.
    static kx::ns::Ref<NSGraphicsContext> withPainter(QPainter* painter, double height, bool flipped);
    // A context that draws into an image (its own painter, ended with the context).
    static kx::ns::Ref<NSGraphicsContext> withImage(QImage* image, bool flipped);

    static NSGraphicsContext* current();
    static void setCurrent(NSGraphicsContext* context);
    static void saveGraphicsState();
    static void restoreGraphicsState();

    // The colours NSColor's set makes current (on the current context).
    static void setFillColor(const NSColor* color);
    static void setStrokeColor(const NSColor* color);

    QPainter* painter() const { return m_painter; }
    bool isFlipped() const { return m_flipped; }
    // The graphics object it draws on (its "CGContext"); 0 for others.
    kx::ns::Handle graphicsHandle() const { return m_graphicsHandle; }
    int compositingOperation() const { return m_operation; }
    void setCompositingOperation(int operation) { m_operation = operation; }

    // A platform rectangle as the painter's.
    QRectF toPainter(const QRectF& rect) const;
    void fill(const QRectF& rect, int operation);
    // A path in platform coordinates, in the fill colour and the context's operation.
    void fillPath(const QPainterPath& path);
    // Ends the painter of a context made on an image (the image is complete).
    void finish();

    static QPainter::CompositionMode compositionMode(int operation);

    ~NSGraphicsContext() override;

private:
    NSGraphicsContext(QPainter* painter, double height, bool flipped);
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    double m_height = 0;
    bool m_flipped = false;
    int m_operation = 2;
    kx::ns::Handle m_graphicsHandle = 0;
    kx::ns::Ref<kx::ns::Object> m_fill;
    kx::ns::Ref<kx::ns::Object> m_stroke;
};

// A Core Graphics blend mode on the painter of a graphics object's native
// context (its "CGContext" handle): 0 normal, 16 clear, 17 copy, 18 source
// in, 19 source out, 20 source atop, 21 destination over, 22 destination in,
// 23 destination out, 24 destination atop, 25 xor, 27 plus lighter; others
// draw normally. It lasts until set again; nothing for an unknown handle.
void setContextBlendMode(kx::ns::Handle cgContext, int mode);
constexpr int kBlendModeNormal = 0;
constexpr int kBlendModeClear = 16;
QPainter::CompositionMode blendModeComposition(int mode);

// The platform's free functions on the current context; nothing without one.
void NSRectFill(const QRectF& rect);
void NSRectFillUsingOperation(const QRectF& rect, int operation);

void installGraphicsContextMessages();

} // namespace kx::ui::appkit
