// The registry of window makers and the open document windows made through it.
#include "app/shell/ShellWindows.h"

#include "platform/ui/windows/Window.h"

#include <QList>

namespace ShellWindows {

namespace {

Makers& registered()
{
    static Makers makers;
    return makers;
}

QList<std::shared_ptr<ShellDocumentWindow>>& adopted()
{
    static QList<std::shared_ptr<ShellDocumentWindow>> windows;
    return windows;
}

// Drops the windows that have closed since.
void prune()
{
    adopted().removeIf([](const std::shared_ptr<ShellDocumentWindow>& window) { return window->window().isClosed(); });
}

} // namespace

void setMakers(Makers makers)
{
    registered() = std::move(makers);
    adopted().clear();
}

const Makers& makers()
{
    return registered();
}

void adopt(std::shared_ptr<ShellDocumentWindow> window)
{
    prune();
    if (window && !adopted().contains(window))
        adopted().append(std::move(window));
}

std::shared_ptr<ShellDocumentWindow> documentWindowFor(const kx::ui::Window* window)
{
    prune();
    for (const auto& candidate : adopted())
        if (&candidate->window() == window)
            return candidate;
    return nullptr;
}

std::shared_ptr<ShellDocumentWindow> frontDocumentWindow()
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        if (auto found = documentWindowFor(window))
            return found;
    return nullptr;
}

} // namespace ShellWindows
