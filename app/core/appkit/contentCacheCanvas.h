// A canvas that paints up to two cached Quartz images, each into its own
// rectangle, and nothing else: a still picture of content that is moving
// (a page being swapped out while its window resizes). Each image is drawn at
// its pixel size converted to the view's points, so a snapshot taken at the
// screen's backing scale shows at the size of the view it came from; the
// second sits immediately right of the first.
#pragma once

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/ui/controls/Canvas.h"

class contentCacheCanvas : public kx::ui::Canvas {
public:
    contentCacheCanvas();
    ~contentCacheCanvas() override;

    // The held image (not a new reference).
    CoreGraphics::Image* cachedImage() const { return mcachedImage; }
    // Holds the new image (nil allowed) and lets the old one go; a new image
    // also sets imageRect to its pixel size in points.
    void setCachedImage(CoreGraphics::Image* image);
    CoreGraphics::Image* secondCachedImage() const { return msecondCachedImage; }
    void setSecondCachedImage(CoreGraphics::Image* image);

    Foundation::NSRect imageRect;
    Foundation::NSRect secondImageRect;

    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    // Releases both images; the rectangles stay.
    virtual void releaseImages();
    // Places the second image right of the first and redraws.
    virtual void updateLayout();

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<contentCacheCanvas>(); }

private:
    // convertRectFromBacking: on the native view; unchanged while it has none.
    Foundation::NSRect fromBacking(const Foundation::NSRect& rect) const;

    CoreGraphics::Image* mcachedImage = nullptr;
    CoreGraphics::Image* msecondCachedImage = nullptr;
};
