#include "app/submission/history/progressWindow.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"

progressWindow::progressWindow()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setWidth(400);
    setHeight(72);
    auto wheel = std::make_unique<kx::ui::ProgressWheel>();
    wheel->setName(QStringLiteral("ProgressWheel1"));
    wheel->setFrame(20, 20, 32, 32);
    wheel->setLocks(true, true, false, false);
    mProgressWheel1 = addControl(std::move(wheel));
    auto label = std::make_unique<kx::ui::Label>();
    label->setName(QStringLiteral("message"));
    label->setFrame(64, 20, 316, 32);
    label->setLocks(true, true, false, false);
    label->setSelectable(false);
    label->setText(QStringLiteral("Untitled"));
    mmessage = addControl(std::move(label));
}
