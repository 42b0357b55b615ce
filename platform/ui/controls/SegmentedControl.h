// A segmented control: segments with a caption, width, tag, selected flag,
// help tag, image and enabled state, and a selection style: one segment at a
// time, any number, or none (momentary segments that act as buttons).
// Its native view is "NSSegmentedControl".
//
// Action (also Pressed) is raised with the segment's index when the user
// clicks a segment, after the click has changed the selection; selecting by
// code raises nothing. A segment index outside the segments throws
// OutOfBoundsException.
#pragma once

#include "platform/core/Variant.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/SegmentedWidget.h"

#include <QIcon>
#include <QImage>
#include <QList>

namespace kx::ui {

class SegmentedControl : public Control {
public:
    enum SelectionStyle { Single = 0, Multiple = 1, None = 2 };

    SegmentedControl();

    Event<void(Control&, int segmentIndex)> Action{this, "Action"};
    virtual void Event_Action(int segmentIndex) { Action.raise(*this, segmentIndex); }

    // ---- segments ----
    void AddSegment(const QString& caption, int width = 0);
    void InsertSegment(int index, const QString& caption, int width = 0);
    void RemoveSegmentAt(int index);
    void RemoveAllSegments();
    int SegmentCount() const { return int(m_segments.size()); }

    QString segmentCaption(int index) const;
    void setSegmentCaption(int index, const QString& caption);
    // 0: fitted to the caption and image.
    int segmentWidth(int index) const;
    void setSegmentWidth(int index, int width);
    kx::Variant segmentTag(int index) const;
    void setSegmentTag(int index, const kx::Variant& tag);
    bool segmentSelected(int index) const;
    // In the single style selecting a segment deselects the others.
    void setSegmentSelected(int index, bool selected);
    QString segmentHelpTag(int index) const;
    void setSegmentHelpTag(int index, const QString& text);
    QIcon segmentImage(int index) const;
    void setSegmentImage(int index, const QIcon& image);
    void setSegmentImage(int index, const QImage& image);
    bool segmentEnabled(int index) const;
    void setSegmentEnabled(int index, bool enabled);

    // The first selected segment, -1 when none; setting -1 deselects all.
    int selectedSegmentIndex() const;
    void setSelectedSegmentIndex(int index);

    SelectionStyle selectionStyle() const { return m_style; }
    void setSelectionStyle(SelectionStyle style);

    // Gives every segment of width 0 its content's width and the control the
    // sum of the segments' widths.
    void SizeToFit();

    // 0 regular, 1 small, 2 mini: the text size.
    int controlSize() const { return m_controlSize; }
    void setControlSize(int size);

    // A click on a segment, as the user makes it.
    void clickSegment(int index);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<SegmentedControl>(); }
    void copyDesignFrom(const Control& other) override;

private:
    SegmentedWidget* bar() const;
    void checkIndex(int index) const;
    void apply();

    QList<SegmentedWidget::Segment> m_segments;
    QList<kx::Variant> m_tags;
    SelectionStyle m_style = Single;
    int m_controlSize = 0;
};

} // namespace kx::ui
