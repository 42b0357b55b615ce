// Core Graphics drawing on a paint's native context as on a bitmap context: a
// framework graphics object's "CGContext" handle (what a Paint event's
// graphics answers) takes the same calls as a BitmapContext. Rectangles are
// y up from the bottom of the context, as Core Graphics draws. Images are
// scaled to fill their rectangle.
#pragma once

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/foundation/Class.h"

namespace CoreGraphics {

// The blend modes by number: 0 normal, 16 clear, 17 copy, … (see
// NSGraphicsContext.h); a bitmap context draws in normal mode always.
void CGContextSetBlendMode(kx::ns::Handle context, int mode);
void CGContextSaveGState(kx::ns::Handle context);
void CGContextRestoreGState(kx::ns::Handle context);
// The context's transform, in its own y-up coordinates: what is drawn next
// is scaled (translated) before the transform held, as Core Graphics does.
void CGContextScaleCTM(kx::ns::Handle context, double sx, double sy);
void CGContextTranslateCTM(kx::ns::Handle context, double tx, double ty);
// Interpolation of images drawn next: kCGInterpolationNone draws each pixel
// as a solid block; any other quality smooths (the default).
inline constexpr int kCGInterpolationDefault = 0;
inline constexpr int kCGInterpolationNone = 1;
void CGContextSetInterpolationQuality(kx::ns::Handle context, int quality);
void CGContextDrawImage(kx::ns::Handle context, const Foundation::NSRect& rect, const Image* image);
void CGContextDrawImage(BitmapContext* context, const Foundation::NSRect& rect, const Image* image);

// Filling in the context's blend mode: the fill colour is the painter's
// brush, a rectangle fills with it.
void CGContextSetFillColorWithColor(kx::ns::Handle context, const Color* color);
void CGContextFillRect(kx::ns::Handle context, const Foundation::NSRect& rect);

// Gradients over the whole surface, in the context's blend mode. Only the
// extending form is drawn (options 3, kCGGradientDrawsBeforeStartLocation |
// kCGGradientDrawsAfterEndLocation): the end colours continue beyond both ends.
inline constexpr std::uint32_t kCGGradientDrawsBeforeStartLocation = 1;
inline constexpr std::uint32_t kCGGradientDrawsAfterEndLocation = 2;
void CGContextDrawLinearGradient(kx::ns::Handle context, const Gradient* gradient, const Foundation::NSPoint& start,
                                 const Foundation::NSPoint& end, std::uint32_t options);
// From the start circle (location 0) to the end circle (location 1).
void CGContextDrawRadialGradient(kx::ns::Handle context, const Gradient* gradient, const Foundation::NSPoint& startCenter,
                                 double startRadius, const Foundation::NSPoint& endCenter, double endRadius,
                                 std::uint32_t options);

// A transparency layer bounded by the rectangle: what is drawn until its end
// lands on a clear layer, which the end composes back onto what lay there
// before with source-over (so a source-atop fill inside tints only what the
// layer holds). Layers nest. Contexts that draw into an image keep layers
// (list cells, grabs); on any other context both calls change nothing.
void CGContextBeginTransparencyLayerWithRect(kx::ns::Handle context, const Foundation::NSRect& rect);
void CGContextEndTransparencyLayer(kx::ns::Handle context);

} // namespace CoreGraphics
