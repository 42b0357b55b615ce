/*
 * Animates a ring of fading spokes while its widget is visible. WheelWidget starts the timer when
 * shown and stops it when hidden; each tick runs step(), which advances the phase and invalidates
 * the control, and paintEvent() reads that phase back. The widget holds a plain pointer to the
 * wheel, so detach() has to clear it before the wheel goes away.
 */
#include "platform/ui/controls/ProgressWheel.h"

#include "platform/core/Timer.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace kx::ui {

class WheelWidget : public QWidget {
public:
    WheelWidget(ProgressWheel* wheel, QWidget* parent) : QWidget(parent), m_wheel(wheel) {}
    // The wheel is going; the widget may still be hidden (and deleted) later.
    void detach() { m_wheel = nullptr; }

protected:
    void showEvent(QShowEvent*) override
    {
        if (m_wheel)
            m_wheel->startSpinning();
    }
    void hideEvent(QHideEvent*) override
    {
        if (m_wheel)
            m_wheel->stopSpinning();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_wheel)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // For a side of 16, outer is 8, inner 3.6 and thickness 1.6, so the line runs from 4.4 to
        // 7.2. Its round caps add 0.8 at both ends and fill the span exactly.
        const double side = std::min(width(), height());
        const double outer = side / 2.0;
        const double inner = outer * 0.45;
        const double thickness = std::max(1.5, side / 10.0);
        QColor colour = palette().color(QPalette::WindowText);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < ProgressWheel::spokes; ++i) {
            // The spoke at the phase is the darkest; those behind it fade.
            const int behind = (m_wheel->phase() - i + ProgressWheel::spokes) % ProgressWheel::spokes;
            // Opacity falls evenly from 1.0 at the phase to 0.2 at the spoke furthest behind.
            colour.setAlphaF(1.0 - 0.8 * behind / double(ProgressWheel::spokes - 1));
            painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
            // The quarter turn back puts spoke 0 at the top; as y grows downwards, higher indexes
            // run clockwise.
            const double angle = 2 * M_PI * i / ProgressWheel::spokes - M_PI / 2;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(direction * (inner + thickness / 2), direction * (outer - thickness / 2));
        }
    }

private:
    ProgressWheel* m_wheel;
};

ProgressWheel::ProgressWheel()
{
    setFrame(0, 0, 16, 16);
}

ProgressWheel::~ProgressWheel()
{
    // The cast gives null when there is no widget. A widget that outlives the wheel then ignores
    // show, hide and paint.
    if (auto* wheel = dynamic_cast<WheelWidget*>(widget()))
        wheel->detach();
}

QWidget* ProgressWheel::createWidget(QWidget* parent)
{
    return new WheelWidget(this, parent);
}

QString ProgressWheel::nativeClassName() const
{
    return QStringLiteral("NSProgressIndicator");
}

void ProgressWheel::widgetDestroying()
{
    stopSpinning();
    if (auto* wheel = dynamic_cast<WheelWidget*>(widget()))
        wheel->detach();
}

bool ProgressWheel::isSpinning() const
{
    return m_timer && m_timer->isRunning();
}

void ProgressWheel::startSpinning()
{
    if (!m_timer) {
        m_timer = std::make_unique<kx::Timer>();
        m_timer->setPeriod(stepMilliseconds);
        m_timer->setAction([this] { step(); });
    }
    // A repeated show leaves a running timer alone. The phase survives a stop, so the wheel
    // resumes where it stood.
    if (!m_timer->isRunning())
        m_timer->setMode(kx::Timer::Mode::Multiple);
}

void ProgressWheel::stopSpinning()
{
    if (m_timer)
        m_timer->setMode(kx::Timer::Mode::Off);
}

void ProgressWheel::step()
{
    m_phase = (m_phase + 1) % spokes;
    Invalidate();
}

} // namespace kx::ui
