// A progress bar: Value from 0 to Maximum; a Maximum of 0 makes it
// indeterminate (the moving bar of work of unknown length). Values outside
// the range show clamped to it, and a value that is not a number shows as 0.
#pragma once

#include "platform/ui/controls/Control.h"

namespace kx::ui {

class ProgressBar : public Control {
public:
    ProgressBar();

    double value() const { return m_value; }
    void setValue(double value);
    int maximum() const { return m_maximum; }
    void setMaximum(int maximum);
    bool indeterminate() const { return m_maximum <= 0; }

    // What the bar shows, in 1/1000 of the maximum (0 when indeterminate).
    int shownPermille() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ProgressBar>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void apply();

    double m_value = 0;
    int m_maximum = 100;
};

} // namespace kx::ui
