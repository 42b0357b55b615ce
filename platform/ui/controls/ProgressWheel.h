// A spinning progress wheel: twelve spokes whose brightest spoke moves one
// step at a time while the wheel is shown on the screen. The steps run on a
// timer of the program's clock, so a hidden wheel costs nothing and tests
// turn it with a manual clock.
#pragma once

#include "platform/ui/controls/Control.h"

#include <memory>

namespace kx {
class Timer;
}

namespace kx::ui {

class ProgressWheel : public Control {
public:
    static constexpr int spokes = 12;
    // One turn a second.
    static constexpr int stepMilliseconds = 1000 / spokes;

    ProgressWheel();
    ~ProgressWheel() override;

    // The brightest spoke, 0 … spokes − 1.
    int phase() const { return m_phase; }
    bool isSpinning() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ProgressWheel>(); }

private:
    friend class WheelWidget;
    void startSpinning();
    void stopSpinning();
    void step();

    int m_phase = 0;
    std::unique_ptr<kx::Timer> m_timer;
};

} // namespace kx::ui
