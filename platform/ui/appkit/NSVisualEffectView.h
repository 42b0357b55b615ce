// NSVisualEffectView: the view that shows the system's material behind other
// views. There is no translucency here: the view keeps its material, state,
// blending mode and emphasized flag as the program set them and paints one
// flat colour of the theme for its material, in the appearance it draws in
// (the selection material: the unemphasized selection colour unless emphasized).
// "alloc" of the class makes one (without a parent); initWithFrame: and the
// rest of the view messages are NSView's.
//
// Also installed here, on every view: removeFromSuperviewWithoutNeedingDisplay
// (removeFromSuperview, as no redisplay is pending here anyway), and the
// view's own appearance (appearance, setAppearance:) over the theme's
// per-widget appearance.
#pragma once

#include "platform/core/Color.h"

#include <QString>
#include <QWidget>

#include <cstdint>

namespace kx::ui::appkit {

class NSVisualEffectViewWidget : public QWidget {
public:
    explicit NSVisualEffectViewWidget(QWidget* parent = nullptr);

    std::int64_t material() const { return m_material; }
    void setMaterial(std::int64_t material);
    std::int64_t state() const { return m_state; }
    void setState(std::int64_t state) { m_state = state; }
    std::int64_t blendingMode() const { return m_blending; }
    void setBlendingMode(std::int64_t mode) { m_blending = mode; }
    bool isEmphasized() const { return m_emphasized; }
    void setEmphasized(bool emphasized)
    {
        m_emphasized = emphasized;
        update();
    }

    // The flat colour a material shows in an appearance (empty: the system's).
    static kx::Color materialColor(std::int64_t material, const QString& appearance = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_material = 0;
    std::int64_t m_state = 0;
    std::int64_t m_blending = 0;
    bool m_emphasized = false;
};

// Registers the class and its messages (once).
void installVisualEffectViewMessages();

} // namespace kx::ui::appkit
