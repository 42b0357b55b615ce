// NSButton made by code: a push button with AppKit's rounded bezel, which it
// draws inset within its frame (6 points at the sides, 5 above and below) as
// AppKit does, so a button made 12 × 10 points larger than the room it is to
// fill lays its bezel exactly over that room. Its title is an attributed
// string (font and colour from the attributes; the theme's control text
// otherwise); while pressed it shows the alternate title when it has one.
// A click sends its action to its target.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QAbstractButton>

namespace kx::ui::appkit {

class NSAttributedString;

class NSButtonWidget : public QAbstractButton {
public:
    // The bezel's inset within the frame.
    static constexpr int bezelInsetX = 6;
    static constexpr int bezelInsetY = 5;

    explicit NSButtonWidget(QWidget* parent = nullptr);
    ~NSButtonWidget() override;

    static const kx::ns::Class* objectClass();

    int bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(int style);
    int highlightsBy() const { return m_highlightsBy; }
    void setHighlightsBy(int mask) { m_highlightsBy = mask; }
    NSAttributedString* attributedTitle() const { return m_title.get(); }
    void setAttributedTitle(NSAttributedString* title);
    NSAttributedString* attributedAlternateTitle() const { return m_alternate.get(); }
    void setAttributedAlternateTitle(NSAttributedString* title);
    // The rectangle the bezel fills.
    QRect bezelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    int m_bezelStyle = 1;
    int m_highlightsBy = 0;
    kx::ns::Ref<NSAttributedString> m_title;
    kx::ns::Ref<NSAttributedString> m_alternate;
};

// Registers "NSButton"'s messages for made buttons, and for every button
// the destructive look, the control size and the image and alternate image
// (drawn by the framework's check boxes) (once).
void installButtonMessages();

} // namespace kx::ui::appkit
