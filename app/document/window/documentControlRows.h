// The document window's control table in sections, each made beside the part
// that owns its controls, and what their rows share: the window's handler
// maker, the small system font, the stack views' settings and the Process
// pull-down's press watcher. Each section gives its rows with their creation
// numbers; the window's controlTable() (scriptEditorControls.cpp) joins them in
// that order. Internal to the window's folder.
#pragma once

#include "app/document/window/documentMenus.h"
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/controls/views/TWStackView.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/TextStyle.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace documentRows {

using W = scriptEditorV4RG2;
using Rows = std::vector<W::controlRow>;

// ---- the sections, each in its part's folder neighbour ----
// The help button, the title band with the Process pull-down and the title,
// the toolbar's slot and the wallpaper concealer that tints the band
// (scriptEditorToolbarControls.cpp).
Rows toolbar();
// The sidebar, its refresh timer, the identity selector with the options
// button, the labels, the security switches and the application box
// (documentSidebarControls.cpp).
Rows sidebar();
// The busy display in the sidebar, the progress list, the wheel beside
// "Results" and the busy counter (documentProgressPaneControls.cpp).
Rows progress();
// The page list with its scroll view, the page panel and the settings stack
// (documentPageStackControls.cpp).
Rows pageStack();
// The notes field on the page panel's notes page (documentNotesControls.cpp).
Rows notes();

// ---- what the rows share ----
// The window's handlers of a control of the row's class.
template <typename T>
std::function<void(W&, kx::ui::Control&)> on(std::function<void(W&, T&)> attach)
{
    return [attach](W& window, kx::ui::Control& control) { attach(window, static_cast<T&>(control)); };
}

inline kx::ui::TextStyle smallSystemFont(bool bold = false)
{
    kx::ui::TextStyle style;
    style.fontSize = 11;
    style.bold = bold;
    return style;
}

// A stack view of the page panel: transparent, borderless, animated.
inline std::function<void(kx::ui::Control&)> stackView(std::int64_t rowHeight, std::int64_t style)
{
    return kx::ui::table::set<TWStackView>([rowHeight, style](auto& view) {
        view.setTransparent(true);
        view.defaultRowHeight = rowHeight;
        view.setBackgroundStyle(style);
        view.animationShouldUse = true;
        view.setScrollingLineStep(20);
        view.setDrawsBorder(false);
    });
}

// The pull-down asks the menus for its rows at every press, before the
// menu opens (the framework's pop-up raises no MouseDown of its own).
class pressWatcher : public QObject {
public:
    pressWatcher(W& window, QObject* parent) : QObject(parent), m_window(window.guard()), m_owner(&window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !m_window.expired() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (m_owner->menus().processPressed())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<kx::ui::Window> m_window;
    W* m_owner;
};

} // namespace documentRows
