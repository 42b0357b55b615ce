// The open document windows made through the window registry.
#include "app/shell/ShellWindows.h"

#include "platform/ui/windows/Window.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

namespace ShellWindows {

namespace {

QList<std::shared_ptr<ShellDocumentWindow>>& adopted()
{
    // Never taken down at the end of the process: the windows it still holds
    // then have closed, Qt has deleted their widgets, and the statics of their
    // parts may be gone before this one; taking them down there used freed
    // memory (a crash on quitting).
    static auto* windows = new QList<std::shared_ptr<ShellDocumentWindow>>;
    return *windows;
}

// Drops the windows that have closed since.
void prune()
{
    adopted().removeIf([](const std::shared_ptr<ShellDocumentWindow>& window) { return window->window().isClosed(); });
}

} // namespace

void reset()
{
    adopted().clear();
}

void adopt(std::shared_ptr<ShellDocumentWindow> window)
{
    prune();
    if (!window || adopted().contains(window))
        return;
    // Let go once it has closed, not at the next look: a closed window kept
    // here keeps its document, and with it the holds on the document's
    // package and its application, which keep their volume busy. Its widget
    // goes after the close is done, so the window is not taken down inside
    // its own closing code.
    if (QWidget* widget = window->window().widget())
        QObject::connect(widget, &QObject::destroyed, QCoreApplication::instance(), [] { prune(); }, Qt::QueuedConnection);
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
