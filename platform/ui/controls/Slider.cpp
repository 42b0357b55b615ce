/*
 * Shows one value through two Qt widgets, a straight slider and a dial, that live in one view. The
 * control's own fields hold the state; apply writes them to both forms and shows the one that the
 * type selects. A user's move comes back from either form through fromUser to userValue, which
 * stores the value, calls apply so that the other form follows, and raises the event. apply does
 * nothing until createWidget has made the forms.
 */
#include "platform/ui/controls/Slider.h"

#include <QDial>
#include <QSlider>

#include <algorithm>

namespace kx::ui {

Slider::Slider()
{
    setFrame(0, 0, 100, 23);
}

QWidget* Slider::createWidget(QWidget* parent)
{
    // One view holds both forms, so the type can change while the control
    // lives; only one of them shows.
    auto* made = new QWidget(parent);
    m_track = new QSlider(made);
    m_knob = new QDial(made);
    m_knob->setWrapping(true);
    for (QAbstractSlider* form : {static_cast<QAbstractSlider*>(m_track), static_cast<QAbstractSlider*>(m_knob)})
        QObject::connect(form, &QAbstractSlider::valueChanged, made, [this](int value) { fromUser([this, value] { userValue(value); }); });
    made->setFocusProxy(m_track);
    return made;
}

QString Slider::nativeClassName() const
{
    return QStringLiteral("NSSlider");
}

void Slider::widgetCreated()
{
    apply();
}

void Slider::widgetDestroying()
{
    // The forms are children of the view and go with it, so the pointers are cleared; apply then
    // returns early.
    m_track = nullptr;
    m_knob = nullptr;
}

void Slider::frameChanged()
{
    apply();
}

QAbstractSlider* Slider::activeSlider() const
{
    if (!widget())
        return nullptr;
    return m_type == Type::Circular ? static_cast<QAbstractSlider*>(m_knob) : static_cast<QAbstractSlider*>(m_track);
}

bool Slider::vertical() const
{
    // Until setVertical is called the frame decides: 100 by 23 is horizontal, and so is a square.
    return m_vertical.value_or(height() > width());
}

void Slider::apply()
{
    if (!widget() || !m_track)
        return;
    updateWidget([&] {
        const QRect area(QPoint(0, 0), widget()->size());
        m_track->setOrientation(vertical() ? Qt::Vertical : Qt::Horizontal);
        m_track->setGeometry(area);
        QSlider::TickPosition ticks = QSlider::NoTicks;
        switch (m_tickStyle) {
        case TickStyle::None: ticks = QSlider::NoTicks; break;
        case TickStyle::TopLeft: ticks = QSlider::TicksAbove; break;
        case TickStyle::BottomRight: ticks = QSlider::TicksBelow; break;
        case TickStyle::Both: ticks = QSlider::TicksBothSides; break;
        }
        m_track->setTickPosition(ticks);
        m_track->setTickInterval(m_pageStep);
        // The knob is round: the largest square of the frame, centred.
        const int side = std::min(area.width(), area.height());
        // In a frame of 100 by 23 the side is 23 and the centre 49, 11, so the knob starts at 38,
        // 0.
        m_knob->setGeometry(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        m_knob->setNotchesVisible(m_tickStyle != TickStyle::None);
        for (QAbstractSlider* form : {static_cast<QAbstractSlider*>(m_track), static_cast<QAbstractSlider*>(m_knob)}) {
            // The range comes before the value, because setValue clamps to the range in force. A
            // maximum below the minimum gives a range of one value: 10 and 5 become 10 to 10.
            form->setRange(m_minimum, std::max(m_minimum, m_maximum));
            form->setSingleStep(m_lineStep);
            form->setPageStep(m_pageStep);
            form->setTracking(m_liveScroll);
            form->setValue(m_value);
        }
        m_track->setVisible(m_type == Type::Linear);
        m_knob->setVisible(m_type == Type::Circular);
        widget()->setFocusProxy(activeSlider());
    });
}

void Slider::setTickStyle(TickStyle style)
{
    m_tickStyle = style;
    apply();
}

void Slider::setVertical(bool vertical)
{
    m_vertical = vertical;
    apply();
}

void Slider::setSliderType(Type type)
{
    m_type = type;
    apply();
}

void Slider::userValue(int value)
{
    // When changeValue answers false there is no apply and no event.
    if (!changeValue(m_value, value))
        return;
    // The other form follows, without reporting.
    apply();
    Event_ValueChanged();
}

void Slider::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* slider = dynamic_cast<const Slider*>(&other)) {
        copyRangeDesign(*slider);
        m_tickStyle = slider->m_tickStyle;
        m_vertical = slider->m_vertical;
        m_type = slider->m_type;
    }
}

} // namespace kx::ui
