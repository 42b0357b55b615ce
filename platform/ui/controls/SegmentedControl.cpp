/*
 * Keeps the list of segments and their tags and holds the rules for selecting them; the widget
 * only draws a copy. A setter for one segment checks the index, changes the list and, unless the
 * change is to a tag, calls apply, which hands the whole list to the widget if there is one. A
 * user's click travels from the widget's onClicked to clickSegment, which changes the selection,
 * applies it and then raises the event. The segment and tag lists run side by side, so they must
 * grow and shrink together.
 */
#include "platform/ui/controls/SegmentedControl.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/ControlFont.h"

#include <QPixmap>

#include <algorithm>

namespace kx::ui {

SegmentedControl::SegmentedControl()
{
    setFrame(0, 0, 120, 24);
}

QWidget* SegmentedControl::createWidget(QWidget* parent)
{
    auto* made = new SegmentedWidget(parent);
    made->onClicked = [this](int index) { fromUser([this, index] { clickSegment(index); }); };
    return made;
}

QString SegmentedControl::nativeClassName() const
{
    return QStringLiteral("NSSegmentedControl");
}

SegmentedWidget* SegmentedControl::bar() const
{
    // The cast rests on createWidget making a SegmentedWidget. Before the widget exists this is
    // null, which apply and SizeToFit test for.
    return static_cast<SegmentedWidget*>(widget());
}

void SegmentedControl::widgetCreated()
{
    apply();
}

void SegmentedControl::apply()
{
    if (SegmentedWidget* widget = bar()) {
        widget->setFont(controlFont(QString(), 0, m_controlSize));
        widget->setSegments(m_segments);
    }
}

void SegmentedControl::checkIndex(int index) const
{
    if (index < 0 || index >= SegmentCount())
        throw kx::OutOfBoundsException(QStringLiteral("Segment %1 is outside the %2 segments of the control.").arg(index).arg(SegmentCount()));
}

// ---- segments ----

void SegmentedControl::AddSegment(const QString& caption, int width)
{
    InsertSegment(SegmentCount(), caption, width);
}

void SegmentedControl::InsertSegment(int index, const QString& caption, int width)
{
    // An index equal to the count is allowed here, unlike in checkIndex, so that AddSegment can
    // insert at the end: with 3 segments, 3 appends and 4 throws.
    if (index < 0 || index > SegmentCount())
        throw kx::OutOfBoundsException(QStringLiteral("Segment %1 is outside the %2 segments of the control.").arg(index).arg(SegmentCount()));
    SegmentedWidget::Segment segment;
    segment.caption = caption;
    // A negative width becomes 0, which means fitted to the content.
    segment.width = std::max(0, width);
    m_segments.insert(index, segment);
    m_tags.insert(index, kx::Variant());
    apply();
}

void SegmentedControl::RemoveSegmentAt(int index)
{
    checkIndex(index);
    m_segments.removeAt(index);
    m_tags.removeAt(index);
    apply();
}

void SegmentedControl::RemoveAllSegments()
{
    m_segments.clear();
    m_tags.clear();
    apply();
}

QString SegmentedControl::segmentCaption(int index) const
{
    checkIndex(index);
    return m_segments[index].caption;
}

void SegmentedControl::setSegmentCaption(int index, const QString& caption)
{
    checkIndex(index);
    m_segments[index].caption = caption;
    apply();
}

int SegmentedControl::segmentWidth(int index) const
{
    checkIndex(index);
    return m_segments[index].width;
}

void SegmentedControl::setSegmentWidth(int index, int width)
{
    checkIndex(index);
    m_segments[index].width = std::max(0, width);
    apply();
}

kx::Variant SegmentedControl::segmentTag(int index) const
{
    checkIndex(index);
    return m_tags[index];
}

void SegmentedControl::setSegmentTag(int index, const kx::Variant& tag)
{
    checkIndex(index);
    // The widget never sees tags, so there is nothing to apply.
    m_tags[index] = tag;
}

bool SegmentedControl::segmentSelected(int index) const
{
    checkIndex(index);
    return m_segments[index].selected;
}

void SegmentedControl::setSegmentSelected(int index, bool selected)
{
    checkIndex(index);
    // The flags are cleared first and the chosen one is set after, so it ends up as the only one.
    // Deselecting touches just the one segment.
    if (selected && m_style == Single)
        for (SegmentedWidget::Segment& segment : m_segments)
            segment.selected = false;
    m_segments[index].selected = selected;
    apply();
}

QString SegmentedControl::segmentHelpTag(int index) const
{
    checkIndex(index);
    return m_segments[index].helpTag;
}

void SegmentedControl::setSegmentHelpTag(int index, const QString& text)
{
    checkIndex(index);
    m_segments[index].helpTag = text;
    apply();
}

QIcon SegmentedControl::segmentImage(int index) const
{
    checkIndex(index);
    return m_segments[index].image;
}

void SegmentedControl::setSegmentImage(int index, const QIcon& image)
{
    checkIndex(index);
    m_segments[index].image = image;
    apply();
}

void SegmentedControl::setSegmentImage(int index, const QImage& image)
{
    setSegmentImage(index, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

bool SegmentedControl::segmentEnabled(int index) const
{
    checkIndex(index);
    return m_segments[index].enabled;
}

void SegmentedControl::setSegmentEnabled(int index, bool enabled)
{
    checkIndex(index);
    m_segments[index].enabled = enabled;
    apply();
}

int SegmentedControl::selectedSegmentIndex() const
{
    for (int i = 0; i < SegmentCount(); ++i)
        if (m_segments[i].selected)
            return i;
    return -1;
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // -1 must be handled before checkIndex, which would throw on it.
    if (index == -1) {
        for (SegmentedWidget::Segment& segment : m_segments)
            segment.selected = false;
        apply();
        return;
    }
    checkIndex(index);
    for (int i = 0; i < SegmentCount(); ++i)
        m_segments[i].selected = i == index;
    apply();
}

void SegmentedControl::setSelectionStyle(SelectionStyle style)
{
    m_style = style;
    // One selected segment at most in the single style, none in momentary.
    const int first = selectedSegmentIndex();
    // With segments 1 and 3 selected, changing to Single keeps 1 and clears 3. With none selected,
    // first is -1 and nothing matches it. Multiple leaves the flags alone.
    for (int i = 0; i < SegmentCount(); ++i)
        if ((style == Single && i != first) || style == None)
            m_segments[i].selected = false;
    apply();
}

void SegmentedControl::setControlSize(int size)
{
    m_controlSize = size;
    apply();
}

void SegmentedControl::SizeToFit()
{
    // The font decides the content widths, so measure with the widget's when
    // there is one, else with a stand-in of the same font.
    SegmentedWidget measure;
    measure.setFont(controlFont(QString(), 0, m_controlSize));
    measure.resize(width(), height());
    const SegmentedWidget* ruler = bar() ? bar() : &measure;
    int total = 0;
    for (SegmentedWidget::Segment& segment : m_segments) {
        // The measured width is stored, so the segment is no longer fitted: a later caption change
        // keeps this width. Segments of width 0 (content 54) and 80 give a total of 134.
        if (segment.width <= 0)
            segment.width = ruler->contentWidth(segment);
        total += segment.width;
    }
    apply();
    setWidth(total);
}

// ---- the user's click ----

void SegmentedControl::clickSegment(int index)
{
    checkIndex(index);
    if (!m_segments[index].enabled)
        return;
    switch (m_style) {
    case Single:
        // Clicking the segment that is already selected leaves it selected, and the event is still
        // raised.
        for (int i = 0; i < SegmentCount(); ++i)
            m_segments[i].selected = i == index;
        break;
    case Multiple:
        m_segments[index].selected = !m_segments[index].selected;
        break;
    case None:
        break;
    }
    // The list and the widget are updated before the event, so a handler that reads
    // selectedSegmentIndex gets the result of this click.
    apply();
    Event_Action(index);
}

void SegmentedControl::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* segmented = dynamic_cast<const SegmentedControl*>(&other)) {
        // Both lists are copied together to keep a tag for every segment. A control of another
        // kind gives only what the base class copies.
        m_segments = segmented->m_segments;
        m_tags = segmented->m_tags;
        m_style = segmented->m_style;
        m_controlSize = segmented->m_controlSize;
    }
}

} // namespace kx::ui
