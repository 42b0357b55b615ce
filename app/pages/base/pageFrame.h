// The frame every settings page shares: the header row (disclosure triangle
// 18 by 18 at 20, 22; section icon 24 by 24 at 40, 20; bold 15-point title)
// and the captionless body box at 20, 46, 538 wide, which follows the page's
// width and holds everything else. Collapsing hides the body and the header
// controls the page names, and sets the page's height, animated, to 44 (the
// header alone) or back to its expanded height. A page that never collapses
// has no triangle. A faded header control goes to alpha 0 or 1 through its
// native view's animator, so it fades with the system's default animation.
#pragma once

#include "platform/foundation/Object.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class controlsHolder;
class iconWell;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class Control;
class Label;
}

class pageFrame {
public:
    struct Design {
        QString title{};
        // The section icon, asked for when the icon well opens; nil: none.
        std::function<kx::ns::Object*()> icon{};
        // The page's key in the stack view's collapse record.
        QString identifier{};
        int width = 578;
        int height = 44;
        // Pages that start collapsed: no event, the full height kept as the
        // expanded height, the page 44 high at once.
        bool startCollapsed = false;
        // False: no triangle; the page always stays expanded.
        bool collapsible = true;
    };
    // How a header control goes while the page is collapsed.
    enum class HeaderLook { Hidden, Faded };

    pageFrame(controlsHolder& page, const Design& design);

    // None on a page that never collapses.
    TWDisclosureTriangle* triangle() const { return m_triangle; }
    iconWell* sectionIcon() const { return m_icon; }
    kx::ui::Label* sectionTitle() const { return m_title; }
    TWGroupBox* body() const { return m_body; }

    // A control of the header row (Auto-Pack, a help button) that follows
    // the collapsed state.
    void addHeaderControl(kx::ui::Control* control, HeaderLook look);

    // The page's collapsedChanged: triangle, body, header controls, height.
    void collapsedChanged(bool collapsed);

private:
    controlsHolder& m_page;
    TWDisclosureTriangle* m_triangle = nullptr;
    iconWell* m_icon = nullptr;
    kx::ui::Label* m_title = nullptr;
    TWGroupBox* m_body = nullptr;
    std::vector<std::pair<kx::ui::Control*, HeaderLook>> m_header;
};
