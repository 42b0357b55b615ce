// NSSwitch made by code: a capsule track with a round knob, tinted with the
// accent colour while on. A click (or Space while it has the focus) flips
// its state and sends its action to its target; setting the state by code
// sends nothing. A disabled switch takes no input.
//
// The class is registered whatever the emulated system; the availability
// table hides it before macOS 10.15, as AppKit had none before then.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QAbstractButton>

namespace kx::ui::appkit {

class NSSwitchWidget : public QAbstractButton {
public:
    explicit NSSwitchWidget(QWidget* parent = nullptr);
    ~NSSwitchWidget() override;

    static const kx::ns::Class* objectClass();

    // NSControlStateValue: 1 on, 0 off.
    int state() const { return isChecked() ? 1 : 0; }
    void setState(int state);

    // The track's rectangle: AppKit's regular size, centred in the view.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

// Registers "NSSwitch" with its messages (once).
void installSwitchMessages();

} // namespace kx::ui::appkit
