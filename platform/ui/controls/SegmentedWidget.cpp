/*
 * Lays out, draws and hit-tests the row of segments, and turns a press and release of the left
 * button into one call of onClicked. segmentRects is the one source of geometry: painting, tool
 * tips and clicks all go through it, so what is drawn and what is hit agree. The rectangles are
 * not cached but worked out afresh from the segments, the font and the widget's size. The selected
 * flags come in through setSegments and are only read here.
 */
#include "platform/ui/controls/SegmentedWidget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace kx::ui {

namespace {

constexpr int kPadding = 10;   // left and right of a segment's content
constexpr int kImageGap = 4;   // between an image and its caption
constexpr double kRadius = 5.0;
// NSSegmentStyleSeparated, and the room it leaves between two segments.
constexpr int kSeparatedStyle = 8;
constexpr double kSeparatedGap = 4.0;

} // namespace

SegmentedWidget::SegmentedWidget(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void SegmentedWidget::setSegments(const QList<Segment>& segments)
{
    m_segments = segments;
    // A press on a segment that no longer exists is forgotten: with 2 pressed and only 2 segments
    // left, the index becomes -1.
    if (m_pressed >= m_segments.size())
        m_pressed = -1;
    update();
}

void SegmentedWidget::setSegmentStyle(int style)
{
    m_segmentStyle = style;
    update();
}

int SegmentedWidget::contentWidth(const Segment& segment) const
{
    // A caption 30 wide with an image in a widget 24 high needs 20 + 16 + 4 + 30 = 70. In lower
    // widgets the icon shrinks with the height: 20 high gives a side of 14.
    int width = 2 * kPadding;
    const int iconSide = std::min(16, std::max(0, height() - 6));
    if (!segment.image.isNull())
        width += iconSide + (segment.caption.isEmpty() ? 0 : kImageGap);
    width += fontMetrics().horizontalAdvance(segment.caption);
    return width;
}

QList<QRect> SegmentedWidget::segmentRects() const
{
    // Segments of a set width keep it; fitted ones share what is left over
    // when there is more room than their content needs.
    QList<int> widths;
    int fixed = 0, fitted = 0, fittedCount = 0;
    for (const Segment& segment : m_segments) {
        const int w = segment.width > 0 ? segment.width : contentWidth(segment);
        widths << w;
        if (segment.width > 0)
            fixed += w;
        else {
            fitted += w;
            ++fittedCount;
        }
    }
    // In a width of 200 with one segment set to 50 and two fitted ones needing 40 and 45, spare is
    // 65. Each fitted one gets 32 and the first also the odd pixel: 73 and 77, which with the 50
    // fill the 200. When spare is negative the widths stay and the row runs past the right edge.
    const int spare = width() - fixed - fitted;
    if (fittedCount > 0 && spare > 0) {
        int share = spare / fittedCount, rest = spare % fittedCount;
        for (int i = 0; i < m_segments.size(); ++i) {
            if (m_segments[i].width > 0)
                continue;
            widths[i] += share + (rest > 0 ? 1 : 0);
            if (rest > 0)
                --rest;
        }
    }
    QList<QRect> rects;
    int x = 0;
    for (int w : widths) {
        rects << QRect(x, 0, w, height());
        x += w;
    }
    return rects;
}

int SegmentedWidget::segmentAt(const QPoint& point) const
{
    const QList<QRect> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point))
            return i;
    // Beyond the last segment, or with no segments, there is no hit.
    return -1;
}

QSize SegmentedWidget::sizeHint() const
{
    int width = 0;
    for (const Segment& segment : m_segments)
        width += segment.width > 0 ? segment.width : contentWidth(segment);
    return QSize(std::max(width, 20), std::max(fontMetrics().height() + 8, 22));
}

bool SegmentedWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = segmentAt(help->pos());
        const QString text = index >= 0 ? m_segments[index].helpTag : QString();
        // A segment without a help tag of its own shows the control's.
        if (text.isEmpty())
            return QWidget::event(event);
        // The rectangle makes Qt hide the tip once the pointer leaves this segment, so the next
        // one can show its own.
        QToolTip::showText(help->globalPos(), text, this, segmentRects().value(index));
        return true;
    }
    return QWidget::event(event);
}

void SegmentedWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QList<QRect> rects = segmentRects();
    if (rects.isEmpty())
        return;
    // QRect's bottomRight lies one pixel inside the edge, hence the added point. The half pixels
    // centre the 1-pixel border on the pixel grid: a row of 120 by 24 gives a bar from 0.5, 1.5 to
    // 119.5, 22.5.
    const QRectF bar = QRectF(rects.first().topLeft(), rects.last().bottomRight() + QPoint(1, 1)).adjusted(0.5, 1.5, -0.5, -1.5);
    // Separated: one rounded button per segment, half the gap taken from
    // each side that meets another segment.
    const bool separated = m_segmentStyle == kSeparatedStyle && rects.size() > 1;
    QPainterPath outline;
    if (separated) {
        for (int i = 0; i < rects.size(); ++i) {
            const QRectF r(rects[i].left(), bar.top(), rects[i].width(), bar.height());
            outline.addRoundedRect(r.adjusted(i == 0 ? 0.5 : kSeparatedGap / 2.0, 0,
                                              i == rects.size() - 1 ? -0.5 : -kSeparatedGap / 2.0, 0),
                                   kRadius, kRadius);
        }
    } else {
        outline.addRoundedRect(bar, kRadius, kRadius);
    }

    const QColor face = colors.color(QPalette::Button);
    const QColor border = face.darker(isEnabled() ? 160 : 130);
    painter.fillPath(outline, face);
    painter.save();
    // Segments are filled as plain rectangles; the clip rounds the outer corners and, when
    // separated, keeps the gaps clear. It is lifted before the border is drawn, as half of the
    // border's width lies outside the outline.
    painter.setClipPath(outline);
    // Must match the icon side in contentWidth, or a fitted segment would not suit what is drawn
    // in it.
    const int iconSide = std::min(16, std::max(0, height() - 6));
    for (int i = 0; i < m_segments.size(); ++i) {
        const Segment& segment = m_segments[i];
        const QRect r = rects[i];
        QColor text = colors.color(QPalette::ButtonText);
        if (segment.selected) {
            painter.fillRect(r, colors.color(QPalette::Highlight));
            text = colors.color(QPalette::HighlightedText);
        }
        if (i == m_pressed)
            painter.fillRect(r, QColor(0, 0, 0, 40));
        if (!isEnabled() || !segment.enabled)
            text = colors.color(QPalette::Disabled, QPalette::ButtonText);
        if (i > 0 && !separated) {
            painter.setPen(border);
            painter.drawLine(QPointF(r.left() + 0.5, bar.top()), QPointF(r.left() + 0.5, bar.bottom()));
        }
        // Image and caption centred together in the segment.
        const bool hasImage = !segment.image.isNull();
        // A caption wider than its segment (less half the padding on either
        // side) is cut short with an ellipsis.
        const int room = r.width() - kPadding - (hasImage ? iconSide + kImageGap : 0);
        // A segment at its content width has room to spare: 70 wide with an image leaves 70 - 10 -
        // 20 = 40 for a caption of 30.
        const QString caption = fontMetrics().elidedText(segment.caption, Qt::ElideRight, std::max(0, room));
        const int captionWidth = fontMetrics().horizontalAdvance(caption);
        const int total = (hasImage ? iconSide : 0) + (hasImage && !caption.isEmpty() ? kImageGap : 0) + captionWidth;
        int x = r.left() + (r.width() - total) / 2;
        if (hasImage) {
            const QIcon::Mode mode = (!isEnabled() || !segment.enabled) ? QIcon::Disabled : (segment.selected ? QIcon::Selected : QIcon::Normal);
            segment.image.paint(&painter, QRect(x, r.top() + (r.height() - iconSide) / 2, iconSide, iconSide), Qt::AlignCenter, mode);
            x += iconSide + (caption.isEmpty() ? 0 : kImageGap);
        }
        if (!caption.isEmpty()) {
            painter.setPen(text);
            painter.drawText(QRect(x, r.top(), r.right() - x + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
        }
    }
    painter.restore();
    painter.setPen(QPen(border, 1.0));
    painter.drawPath(outline);
    if (hasFocus() && !separated) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1.0));
        painter.drawRoundedRect(bar.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

void SegmentedWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = segmentAt(event->position().toPoint());
    // A press on a disabled segment or past the row records -1, so the release after it reports
    // nothing.
    m_pressed = index >= 0 && m_segments[index].enabled ? index : -1;
    update();
}

void SegmentedWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressed;
    // The press is cleared before the call, because the owner's handler may call setSegments and
    // so come back into this widget.
    m_pressed = -1;
    update();
    if (pressed >= 0 && segmentAt(event->position().toPoint()) == pressed && onClicked)
        onClicked(pressed);
}

} // namespace kx::ui
