/*
 * Draws a framed picture, scaled and centred in the control. The widget holds no state but a
 * pointer back to its well, and forwards each paint event to ImageWell::paint. That draws the
 * frame in palette colours, then places the picture by imageRect, which takes the free area from
 * frameInset and the size from scaledSize. The setters store a value and invalidate, so the next
 * paint reads it from the members.
 */
#include "platform/ui/controls/ImageWell.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace kx::ui {

// Stays outside an unnamed namespace because the header names it as a friend, which is what lets
// it call the private paint.
class ImageWellWidget : public QWidget {
public:
    ImageWellWidget(const ImageWell* well, QWidget* parent) : QWidget(parent), m_well(well) {}
    void detach() { m_well = nullptr; }
    // The cast only removes the const added by the member: createWidget passes a well that is not
    // const.
    ImageWell* well() const { return const_cast<ImageWell*>(m_well); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_well)
            return;
        QPainter painter(this);
        m_well->paint(painter, size(), devicePixelRatioF());
    }

private:
    const ImageWell* m_well;
};

ImageWell::ImageWell()
{
    setFrame(0, 0, 64, 64);
}

ImageWell::~ImageWell()
{
    // The widget is deleted later, from the loop; it must not paint this well.
    if (auto* well = dynamic_cast<ImageWellWidget*>(widget()))
        well->detach();
}

QWidget* ImageWell::createWidget(QWidget* parent)
{
    return new ImageWellWidget(this, parent);
}

ImageWell* ImageWell::ofWidget(QWidget* widget)
{
    // Null, a widget of another class and a detached well's widget all end in nullptr.
    auto* well = dynamic_cast<ImageWellWidget*>(widget);
    return well ? well->well() : nullptr;
}

QString ImageWell::nativeClassName() const
{
    return QStringLiteral("NSImageView");
}

void ImageWell::setImage(PictureRef image)
{
    m_image = std::move(image);
    Invalidate();
}

void ImageWell::setFrameStyle(int style)
{
    m_frameStyle = style;
    Invalidate();
}

void ImageWell::setImageScaling(int scaling)
{
    m_scaling = scaling;
    Invalidate();
}

int ImageWell::frameInset() const
{
    switch (m_frameStyle) {
    case FramePhoto: return 4;
    case FrameGrayBezel:
    case FrameGroove:
    case FrameButton: return 3;
    // The style is any int the setter was given, so unlisted numbers land here too and are treated
    // as no frame.
    default: return 0;
    }
}

QRectF ImageWell::imageRect(const QSizeF& wellSize) const
{
    if (!m_image)
        return {};
    const double inset = frameInset();
    // The area never gets a negative size: a well 4 wide with an inset of 3 gives 0, not -2.
    const QRectF area(inset, inset, std::max(0.0, wellSize.width() - 2 * inset), std::max(0.0, wellSize.height() - 2 * inset));
    // In a 64 by 64 well with the grey bezel the area is 58 by 58 at (3, 3). A 100 by 50 picture
    // scaled up or down to fit becomes 58 by 29 and is placed at (3, 17.5).
    const QSizeF shown = scaledSize(QSizeF(m_image->Width(), m_image->Height()), area.size(), m_scaling);
    return QRectF(area.center().x() - shown.width() / 2, area.center().y() - shown.height() / 2, shown.width(), shown.height());
}

QSizeF ImageWell::scaledSize(const QSizeF& natural, const QSizeF& area, int scaling)
{
    switch (scaling) {
    case ScaleAxesIndependently: return area;
    // The result may be larger than the area; imageRect then lets it extend equally on opposite
    // sides.
    case ScaleNone: return natural;
    case ScaleProportionallyUpOrDown: return natural.scaled(area, Qt::KeepAspectRatio);
    default:
        // Down only: a picture that fits keeps its size.
        if (natural.width() > area.width() || natural.height() > area.height())
            return natural.scaled(area, Qt::KeepAspectRatio);
        return natural;
    }
}

void ImageWell::paint(QPainter& painter, const QSize& size, double scale) const
{
    // The half-pixel offset puts a 1 wide pen exactly on a row of pixels; on whole coordinates
    // antialiasing would spread it over two.
    const QRectF bounds(0.5, 0.5, size.width() - 1, size.height() - 1);
    const QPalette palette = widget() ? widget()->palette() : QPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_frameStyle) {
    case FramePhoto:
        painter.setPen(QPen(palette.color(QPalette::Dark), 1));
        painter.setBrush(palette.color(QPalette::Base));
        // Ends 2 short on the right and at the bottom to leave room for the shadow lines drawn
        // next.
        painter.drawRect(bounds.adjusted(0, 0, -2, -2));
        painter.setPen(QPen(palette.color(QPalette::Shadow), 2));
        painter.drawLine(bounds.bottomLeft() + QPointF(2, 0), bounds.bottomRight());
        painter.drawLine(bounds.topRight() + QPointF(0, 2), bounds.bottomRight());
        break;
    case FrameGrayBezel:
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.setBrush(palette.color(QPalette::Window).darker(104));
        painter.drawRoundedRect(bounds, 3, 3);
        break;
    case FrameGroove:
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.setBrush(Qt::NoBrush);
        // The groove is one rectangle drawn twice, the light one a pixel up and to the left of the
        // dark one.
        painter.drawRect(bounds.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(palette.color(QPalette::Light), 1));
        painter.drawRect(bounds.adjusted(0, 0, -2, -2));
        break;
    case FrameButton:
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.setBrush(palette.color(QPalette::Button));
        painter.drawRoundedRect(bounds, 4, 4);
        break;
    default:
        break;
    }
    if (!m_image)
        return;
    const QRectF target = imageRect(QSizeF(size));
    if (target.isEmpty())
        return;
    // The representation that covers the drawn size at the screen's scale.
    PictureRef best = m_image->BestRepresentation(target.width(), target.height(), scale);
    // When no representation is offered, the picture's own bitmap is used.
    const QImage pixels = best ? best->bitmap() : m_image->bitmap();
    if (pixels.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, pixels);
}

void ImageWell::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* well = dynamic_cast<const ImageWell*>(&other)) {
        // Assigned directly rather than through the setters, so nothing is invalidated here.
        m_image = well->m_image;
        m_frameStyle = well->m_frameStyle;
        m_scaling = well->m_scaling;
    }
}

} // namespace kx::ui
