/*
 * Adds a segment from a single Segment record by appending it with caption and width, then setting
 * the remaining properties on its index.
 */
#include "platform/ui/controls/SegmentedButton.h"

namespace kx::ui {

void SegmentedButton::AddSegment(const Segment& segment)
{
    SegmentedControl::AddSegment(segment.caption, segment.width);
    // The new segment is the last one: with three segments its index is 2.
    const int index = SegmentCount() - 1;
    if (!segment.image.isNull())
        setSegmentImage(index, segment.image);
    if (!segment.helpTag.isEmpty())
        setSegmentHelpTag(index, segment.helpTag);
    if (!segment.enabled)
        setSegmentEnabled(index, false);
    if (segment.selected)
        setSegmentSelected(index, true);
}

void SegmentedButton::copyDesignFrom(const Control& other)
{
    // A source that is a plain SegmentedControl leaves m_buttonStyle unchanged.
    SegmentedControl::copyDesignFrom(other);
    if (const auto* button = dynamic_cast<const SegmentedButton*>(&other))
        m_buttonStyle = button->m_buttonStyle;
}

} // namespace kx::ui
