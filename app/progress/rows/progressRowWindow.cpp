#include "app/progress/rows/progressRowWindow.h"

#include <QHash>

namespace progressRowWindows {

namespace {

// Keyed by address: a window removes its entry as it closes.
QHash<const kx::ui::Window*, std::shared_ptr<progressRowWindow>>& hosts()
{
    static QHash<const kx::ui::Window*, std::shared_ptr<progressRowWindow>> table;
    return table;
}

} // namespace

void setHost(const kx::ui::Window* window, std::shared_ptr<progressRowWindow> host)
{
    if (host)
        hosts().insert(window, std::move(host));
    else
        hosts().remove(window);
}

std::shared_ptr<progressRowWindow> host(const kx::ui::Window* window)
{
    return window ? hosts().value(window) : nullptr;
}

} // namespace progressRowWindows
