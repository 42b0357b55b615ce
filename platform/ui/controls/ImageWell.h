// An image well: a picture drawn inside a frame, centred and scaled to fit
// the well by default. The frame and scaling take the native image view's
// numbers, since the native messages (setImageFrameStyle:, setImageScaling:)
// set them too.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/art/Picture.h"

namespace kx::ui {

class ImageWell : public Control {
public:
    // 0 none, 1 photo, 2 grey bezel, 3 groove, 4 button.
    enum FrameStyle { FrameNone = 0, FramePhoto = 1, FrameGrayBezel = 2, FrameGroove = 3, FrameButton = 4 };
    // 0 proportionally down, 1 both axes to fit, 2 none, 3 proportionally up or down.
    enum Scaling { ScaleProportionallyDown = 0, ScaleAxesIndependently = 1, ScaleNone = 2, ScaleProportionallyUpOrDown = 3 };

    ImageWell();
    ~ImageWell() override;

    PictureRef image() const { return m_image; }
    void setImage(PictureRef image);
    int frameStyle() const { return m_frameStyle; }
    void setFrameStyle(int style);
    int imageScaling() const { return m_scaling; }
    void setImageScaling(int scaling);

    // The well a widget of an image well belongs to; nullptr for other widgets.
    static ImageWell* ofWidget(QWidget* widget);

    // Where the picture is drawn inside a well of that size (for tests and paint).
    QRectF imageRect(const QSizeF& wellSize) const;
    // The size a picture of that natural size is shown at in the area, by
    // the scaling (one of Scaling).
    static QSizeF scaledSize(const QSizeF& natural, const QSizeF& area, int scaling);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ImageWell>(); }
    void copyDesignFrom(const Control& other) override;

private:
    friend class ImageWellWidget;
    void paint(QPainter& painter, const QSize& size, double scale) const;
    // The inset of the frame on every side.
    int frameInset() const;

    PictureRef m_image;
    int m_frameStyle = FrameGrayBezel;
    int m_scaling = ScaleProportionallyUpOrDown;
};

} // namespace kx::ui
