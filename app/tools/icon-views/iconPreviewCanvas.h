// The zoomable preview of one icon element image: the image drawn centred at
// its point size times the zoom, cut off by the canvas's edges.
#pragma once

#include "shared/bridge/gui/CGImage.h"

#include "platform/ui/controls/Canvas.h"

#include <memory>

class iconPreviewCanvas : public kx::ui::Canvas {
public:
    iconPreviewCanvas();

    // Pixels per point of the image shown (the element's scale); painting
    // an image needs a value above 0.
    double multiplier = 1.0;
    // 1.0 shows the image at its point size.
    double Zoom = 1.0;

    std::shared_ptr<Foundation::CGImage> image() const { return mimage; }
    // After an empty canvas the zoom starts again at 1.0; otherwise the
    // user's zoom carries over to the next image.
    void setImage(std::shared_ptr<Foundation::CGImage> image);

    virtual void ZoomIn();
    virtual void ZoomOut();
    virtual void Zoomto100();
    // The zoom that shows the image `pixelWidth` wide, without bounds.
    virtual void ZoomToSize(int pixelWidth);

    static constexpr double kMaximumZoom = 32.0;
    static constexpr double kMinimumZoom = 0.1;

protected:
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    std::shared_ptr<Foundation::CGImage> mimage;
};
