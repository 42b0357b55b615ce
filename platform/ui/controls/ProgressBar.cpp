#include "platform/ui/controls/ProgressBar.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace kx::ui {

namespace {

// The bar works in thousandths of the maximum, so fractional values show.
constexpr int steps = 1000;

} // namespace

ProgressBar::ProgressBar()
{
    setFrame(0, 0, 200, 20);
}

QWidget* ProgressBar::createWidget(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    return bar;
}

QString ProgressBar::nativeClassName() const
{
    return QStringLiteral("NSProgressIndicator");
}

void ProgressBar::widgetCreated()
{
    apply();
}

int ProgressBar::shownPermille() const
{
    if (indeterminate() || !std::isfinite(m_value))
        return 0;
    const double fraction = std::clamp(m_value / double(m_maximum), 0.0, 1.0);
    return int(std::lround(fraction * steps));
}

void ProgressBar::apply()
{
    auto* bar = qobject_cast<QProgressBar*>(widget());
    if (!bar)
        return;
    if (indeterminate()) {
        bar->setRange(0, 0);
        return;
    }
    const int shown = shownPermille();
    if (bar->minimum() == 0 && bar->maximum() == steps && bar->value() == shown)
        return;
    // The toolkit's bar paints itself at once whenever its value changes; a
    // value set from code is drawn with the next paint instead, so a list of
    // bars updated in one pass is painted once, not once per bar.
    const bool updates = bar->updatesEnabled();
    bar->setUpdatesEnabled(false);
    bar->setRange(0, steps);
    bar->setValue(shown);
    bar->setUpdatesEnabled(updates);   // turning updates back on schedules the paint
}

void ProgressBar::setValue(double value)
{
    m_value = value;
    apply();
}

void ProgressBar::setMaximum(int maximum)
{
    m_maximum = maximum;
    apply();
}

void ProgressBar::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* bar = dynamic_cast<const ProgressBar*>(&other)) {
        m_value = bar->m_value;
        m_maximum = bar->m_maximum;
    }
}

} // namespace kx::ui
