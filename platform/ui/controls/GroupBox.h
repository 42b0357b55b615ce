// A group box: a frame with an optional caption around other controls. Its
// controls keep their Left/Top in the window's (or enclosing container's)
// coordinates, and move with the box when it moves.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextStyle.h"

namespace kx::ui {

class GroupBox : public Control {
public:
    GroupBox();

    // Empty: a frame without a title.
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    const TextStyle& textStyle() const { return m_textStyle; }
    void setTextStyle(const TextStyle& style);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<GroupBox>(); }
    void copyDesignFrom(const Control& other) override;

private:
    QString m_caption;
    TextStyle m_textStyle;
};

} // namespace kx::ui
