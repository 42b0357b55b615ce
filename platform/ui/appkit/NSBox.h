// NSBox: a view that draws a box around a content view. The custom type (4)
// fills its rectangle with the fill colour, strokes its border in the border
// colour and width, and rounds its corners by the corner radius; the other
// types draw the theme's plain group frame. The content view lies inside the
// border, inset by the content-view margins. A system colour given as fill
// or border is kept as given and takes its value in the box's appearance at
// every paint, so the box follows a switch of the theme.
//
// Views made by code: "alloc" of NSView or any subclass makes a widget
// without a parent (an NSBox makes a box), registered under the class it was
// sent to; initWithFrame: gives it its frame. It is placed with addSubview:
// and goes with its superview or with removeFromSuperview.
#pragma once

#include "platform/core/Color.h"
#include "platform/foundation/Ref.h"

#include <QSizeF>
#include <QWidget>

#include <optional>

namespace kx::ui::appkit {

class NSColor;

class NSBoxWidget : public QWidget {
public:
    explicit NSBoxWidget(QWidget* parent = nullptr);

    int boxType() const { return m_boxType; }
    void setBoxType(int type);
    // The value now, in the box's appearance.
    std::optional<kx::Color> fillColor() const;
    void setFillColor(std::optional<kx::Color> color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    std::optional<kx::Color> borderColor() const;
    void setBorderColor(std::optional<kx::Color> color);
    // A colour object: a system colour is kept, any other one is read once.
    void setFill(NSColor* color);
    void setBorder(NSColor* color);
    // The system colour given, or nil.
    NSColor* fillSource() const;
    NSColor* borderSource() const;
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    QSizeF contentViewMargins() const { return m_margins; }
    void setContentViewMargins(QSizeF margins);
    QWidget* contentView() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutContent();
    std::optional<kx::Color> resolvedIn(const kx::ns::Ref<NSColor>& source, std::optional<kx::Color> fixed) const;
    int m_boxType = 0;
    std::optional<kx::Color> m_fill;
    double m_borderWidth = 1.0;
    std::optional<kx::Color> m_border;
    kx::ns::Ref<NSColor> m_fillSource;
    kx::ns::Ref<NSColor> m_borderSource;
    double m_cornerRadius = 0;
    QSizeF m_margins{5, 5};
    QWidget* m_content;
};

void installBoxMessages();

} // namespace kx::ui::appkit
