// The document window's control table in sections, each made beside the part
// that owns its controls, and what their rows share: the binding of a row's
// handlers to one part of the window, the small system font, the stack views'
// settings and the Process pull-down's press watcher. Each section gives its
// rows with their creation numbers; the window's controlTable()
// (scriptEditorControls.cpp) joins them in that order. No handler goes
// through the window: one that does work binds to the part that does it, one
// that only ties a control to another binds to the control set, and one that
// needs the window's life takes its guard from its own control. Internal to
// the window's folder.
#pragma once

#include "app/document/window/documentControls.h"
#include "app/document/window/documentMenus.h"
#include "app/document/window/documentNotes.h"
#include "app/document/window/documentPageStack.h"
#include "app/document/window/documentProgressPane.h"
#include "app/document/window/documentSidebar.h"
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
#include <type_traits>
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
// The parts a section's handlers may bind to, found in the window the table
// builds into (the window's friend: its part accessors are its own).
struct windowParts {
    template <typename Part>
    static Part& of(W& window)
    {
        if constexpr (std::is_same_v<Part, documentControls>)
            return window.controls();
        else if constexpr (std::is_same_v<Part, documentSidebar>)
            return window.sidebarPart();
        else if constexpr (std::is_same_v<Part, documentMenus>)
            return window.menus();
        else if constexpr (std::is_same_v<Part, documentPageStack>)
            return window.pageStack();
        else if constexpr (std::is_same_v<Part, documentProgressPane>)
            return window.progressPane();
        else if constexpr (std::is_same_v<Part, documentNotes>)
            return window.notes();
        else
            static_assert(!sizeof(Part), "no such part of the document window");
    }
};

// A row's handlers, attached to its control (of the row's class T) with the
// part they go to.
template <typename Part, typename T>
W::controlRow::Handlers bind(std::function<void(Part&, T&)> attach)
{
    return [attach](W& window, kx::ui::Control& control) {
        attach(windowParts::of<Part>(window), static_cast<T&>(control));
    };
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
// menu opens (the framework's pop-up raises no MouseDown of its own), while
// the window it is on lives.
class pressWatcher : public QObject {
public:
    pressWatcher(documentMenus& menus, std::weak_ptr<kx::ui::Window> window, QObject* parent)
        : QObject(parent), m_window(std::move(window)), m_menus(menus)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !m_window.expired() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (m_menus.processPressed())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<kx::ui::Window> m_window;
    documentMenus& m_menus;
};

} // namespace documentRows
