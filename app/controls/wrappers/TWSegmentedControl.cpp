/*
 * Keeps per-segment tags in a table that is created on first use, and passes selection and help
 * tags straight to the framework. Event_Open sets the size before it raises the class's own Open.
 */
#include "app/controls/wrappers/TWSegmentedControl.h"

#include "app/core/kit/ControlHelpers.h"

TWSegmentedControl::TWSegmentedControl()
{
    kx::ui::Control::Open.seal();
}

kx::Variant TWSegmentedControl::tag(int index)
{
    // Even a read creates the table; its first answer is nil, as is a later one for an unknown
    // index.
    if (!mButtonTag) {
        mButtonTag.emplace();
        return kx::Variant();
    }
    return mButtonTag->value(index);
}

void TWSegmentedControl::tag(int index, const kx::Variant& value)
{
    if (!mButtonTag)
        mButtonTag.emplace();
    mButtonTag->insert(index, value);
}

bool TWSegmentedControl::selected(int index) const
{
    return segmentSelected(index);
}

void TWSegmentedControl::selected(int index, bool value)
{
    setSegmentSelected(index, value);
}

QString TWSegmentedControl::helpTag(int index) const
{
    return segmentHelpTag(index);
}

void TWSegmentedControl::helpTag(int index, const QString& text)
{
    setSegmentHelpTag(index, text);
}

void TWSegmentedControl::Event_Open()
{
    // Size and the font of that size.
    if (controlSize != 0)
        Tarnkit::controlSize(*this, int(controlSize));
    Open.raise(*this);
}
