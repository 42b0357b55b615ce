// NSShowAnimationEffect: the poof (10) and the default effect (0) show our
// own puff, a small cloud that grows and fades, in a frameless window centred
// on a screen point for about 0.3 s on the clock; the delegate's end selector
// is then sent with the context. Points are the platform's screen
// coordinates (y up from the bottom of the main screen).
#pragma once

#include "platform/foundation/Runtime.h"

#include <QPointF>
#include <QSizeF>

class QWidget;

namespace kx::ui::appkit {

constexpr int kPoofDurationMilliseconds = 300;

void NSShowAnimationEffect(int effect, QPointF centre, QSizeF size, kx::ns::Handle delegate = 0,
                           const QByteArray& endSelector = {}, qint64 context = 0);

// The window of the puff showing now, nullptr when none shows (tests).
QWidget* animationEffectWindow();

} // namespace kx::ui::appkit
