// A check box with three visual states: unchecked (0), checked (1) and
// indeterminate (2, the mixed state only code sets). Value is true exactly
// when checked. Action follows every change of the state, clicked by the
// user or set by code, and only a real change; a click on an indeterminate
// box checks it.
//
// An image check box (the native button's image and alternate image) shows
// its image in place of the check mark while unchecked and its alternate
// image while checked, scaled as an image well scales (ImageWell's numbers);
// a template picture is drawn in the box's text colour.
#pragma once

#include "platform/ui/controls/CaptionedButton.h"
#include "platform/ui/art/Picture.h"

namespace kx::ui {

class CheckBox : public CaptionedButton {
public:
    enum class VisualState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

    CheckBox();

    bool value() const { return m_state == VisualState::Checked; }
    void setValue(bool value);
    VisualState visualState() const { return m_state; }
    void setVisualState(VisualState state);

    PictureRef image() const { return m_image; }
    void setImage(PictureRef image, bool isTemplate = false);
    PictureRef alternateImage() const { return m_alternateImage; }
    void setAlternateImage(PictureRef image, bool isTemplate = false);
    int imageScaling() const { return m_scaling; }
    void setImageScaling(int scaling);
    // The picture the box shows in its state; nullptr while it shows the mark.
    PictureRef shownImage() const;

    // The check box a widget belongs to; nullptr for other widgets.
    static CheckBox* ofWidget(QWidget* widget);

    ~CheckBox() override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<CheckBox>(); }
    void copyDesignFrom(const Control& other) override;

private:
    friend class CheckBoxWidget;
    void showState();
    void paintImage(QPainter& painter, const QSize& size, double scale) const;

    VisualState m_state = VisualState::Unchecked;
    PictureRef m_image;
    PictureRef m_alternateImage;
    bool m_imageTemplate = false;
    bool m_alternateTemplate = false;
    int m_scaling = 0; // proportionally down, the native button's default
};

} // namespace kx::ui
