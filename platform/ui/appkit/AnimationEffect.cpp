/*
 * Shows a short-lived puff window and reports its end to a delegate. One call closes the puff
 * still showing, opens a new one and queues repaints plus a final close with kx::callLater. Each
 * repaint works out its picture from the clock time since construction, so no frame state is
 * stored. The only shared state is one weak pointer to the latest puff.
 */
#include "platform/ui/appkit/AnimationEffect.h"

#include "platform/core/CallLater.h"
#include "platform/core/Clock.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/windows/Screens.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace kx::ui::appkit {

namespace {

// Three soft circles that spread out and fade as the puff runs its course.
class Puff : public QWidget {
public:
    explicit Puff(QSize size) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(size);
        m_start = kx::Clock::current().microseconds();
    }

    double progress() const
    {
        const double elapsed = double(kx::Clock::current().microseconds() - m_start) / 1000.0;
        // Clamped because a paint can come after the run has ended, and a value above 1 would turn
        // the alpha negative. At 150000 microseconds, elapsed is 150 and the result 0.5.
        return std::clamp(elapsed / kPoofDurationMilliseconds, 0.0, 1.0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double t = progress();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF centre(width() / 2.0, height() / 2.0);
        const double reach = std::min(width(), height()) / 2.0;
        const double alpha = 1.0 - t;
        for (int i = 0; i < 3; ++i) {
            // The circles sit a third of a turn apart and rotate together by up to 0.8 radians. In
            // a 64 by 64 window at t = 0.5, reach is 32, spread 10.4 and radius 15.2.
            const double angle = i * 2.0943951 + t * 0.8;
            const double spread = reach * (0.15 + 0.35 * t);
            const double radius = reach * (0.35 + 0.25 * t);
            const QPointF at = centre + QPointF(std::cos(angle) * spread, std::sin(angle) * spread);
            painter.setBrush(QColor(170, 170, 175, int(200 * alpha)));
            painter.drawEllipse(at, radius, radius);
        }
        painter.setBrush(QColor(130, 130, 135, int(150 * alpha)));
        painter.drawEllipse(centre, reach * 0.3, reach * 0.3);
    }

private:
    qint64 m_start = 0;
};

QPointer<Puff>& current()
{
    static QPointer<Puff> puff;
    return puff;
}

} // namespace

void NSShowAnimationEffect(int effect, QPointF centre, QSizeF size, kx::ns::Handle delegate, const QByteArray& endSelector, qint64 context)
{
    // 0 is the default effect, which is the poof.
    if (effect != 0 && effect != 10)
        return;
    const QSize pixels = size.isEmpty() ? QSize(64, 64) : size.toSize();
    if (current())
        current()->close();
    auto* puff = new Puff(pixels);
    current() = puff;
    // The rectangle has no size, so its converted top left is the centre point itself in Qt's
    // coordinates.
    const QPointF top = Screens::fromPlatformRect(QRectF(centre, QSizeF())).topLeft();
    puff->move(int(std::lround(top.x() - pixels.width() / 2.0)), int(std::lround(top.y() - pixels.height() / 2.0)));
    puff->show();
    // A few frames in between, then the window goes and the delegate hears of it.
    QPointer<Puff> guard(puff);
    // Repaints at 50, 100, 150, 200 and 250 ms; 300 is left to the close below.
    for (int at = 50; at < kPoofDurationMilliseconds; at += 50)
        kx::callLater(at, [guard] {
            if (guard)
                guard->update();
        });
    // The message goes out even when a newer puff has already replaced this one.
    kx::callLater(kPoofDurationMilliseconds, [guard, delegate, endSelector, context] {
        if (guard)
            guard->close();
        if (delegate && !endSelector.isEmpty())
            Application::atBoundary([&] { kx::ns::sendMessage(delegate, endSelector, {qint64(context)}); });
    });
}

QWidget* animationEffectWindow()
{
    // A closed puff lingers until Qt deletes it, hence the visibility test.
    Puff* puff = current();
    return puff && puff->isVisible() ? puff : nullptr;
}

} // namespace kx::ui::appkit
