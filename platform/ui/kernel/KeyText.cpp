/*
 * Turns a Qt key press into the string a key handler gets, choosing by key code first and falling
 * back to the text Qt typed.
 */
#include "platform/ui/kernel/KeyText.h"

#include <QKeyEvent>

namespace kx::ui {

QString keyText(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab and gives 9 as well, so a receiver must look at Shift to tell
    // the direction.
    case Qt::Key_Backtab: return QString(QChar(9));
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(13));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Delete: return QString(QChar(127));
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    default: break;
    }
    return event.text();
}

} // namespace kx::ui
