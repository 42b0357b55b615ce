// The native segmented control behind a SegmentedControl: a row of segments
// drawn as one rounded bar (or, in the separated style, as a row of rounded
// buttons with a gap between them), each with a caption and an image, the
// selected ones filled with the highlight colour, a pressed one darkened
// while the pointer is down on it. It reports a click on an enabled segment to its
// owner; it selects nothing itself.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace kx::ui {

class SegmentedWidget : public QWidget {
public:
    struct Segment {
        QString caption;
        QIcon image;
        int width = 0;        // 0: fitted to its content
        bool selected = false;
        bool enabled = true;
        QString helpTag;
    };

    explicit SegmentedWidget(QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments);
    const QList<Segment>& segments() const { return m_segments; }
    // NSSegmentStyle: 8 (separated) draws each segment as a button of its
    // own; every other style the one bar. The segments keep their places.
    void setSegmentStyle(int style);
    int segmentStyle() const { return m_segmentStyle; }
    // The width a segment's content needs (caption, image, padding).
    int contentWidth(const Segment& segment) const;
    // Where each segment lies in the widget.
    QList<QRect> segmentRects() const;
    int segmentAt(const QPoint& point) const;

    // A click (press and release on the same enabled segment).
    std::function<void(int segment)> onClicked;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<Segment> m_segments;
    int m_pressed = -1;
    int m_segmentStyle = 0;
};

} // namespace kx::ui
