#include "platform/ui/interaction/ModalLoops.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace kx::ui {

bool modalLoopOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

void endModalLoops()
{
    // Each by its guard: taking one down may take its sheets with it.
    QList<QPointer<QWidget>> modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isModal())
            modal.append(widget);
    for (const QPointer<QWidget>& widget : modal) {
        if (!widget)
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget.data()))
            dialog->done(QDialog::Rejected);
        else
            widget->hide();
    }
    QCoreApplication::exit(0);
}

} // namespace kx::ui
