// A design of controls that is embedded into a window or another control at
// run time. Its controls' Left/Top are in the container's own coordinates
// (top left (0, 0)); the container itself sits in its parent's space.
#pragma once

#include "platform/ui/Control.h"

namespace kx::ui {

class Window;

class ContainerControl : public Control {
public:
    ContainerControl();

    // Places the container (with its controls) into a window's content or a
    // control at that frame, in the parent's coordinate space. A container
    // that nothing owns yet (made with new) is taken over by the parent; an
    // embedded one moves.
    void EmbedWithin(Window& window, double left, double top, double width, double height);
    void EmbedWithin(Control& parent, double left, double top, double width, double height);

    // Whether the container draws the window background behind its controls.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    bool startsCoordinateSpace() const override { return true; }

private:
    bool m_transparent = true;
};

} // namespace kx::ui
