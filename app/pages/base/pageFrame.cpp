#include "app/pages/base/pageFrame.h"

#include "app/pages/base/controlsHolder.h"
#include "app/pages/base/sectionTitle.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/controls/Label.h"

namespace {

constexpr int kCollapsedHeight = 44;

} // namespace

pageFrame::pageFrame(controlsHolder& page, const Design& design) : m_page(page)
{
    m_title = sectionTitle::add(page, design.identifier, design.title);
    page.setFrame(0, 0, design.width, design.height);

    if (design.collapsible) {
        auto triangle = std::make_unique<TWDisclosureTriangle>();
        triangle->setName(QStringLiteral("DisclosureTriangle1"));
        triangle->setFrame(20, 22, 18, 18);
        triangle->setValue(!design.startCollapsed);
        m_triangle = page.addControl(std::move(triangle));
        m_triangle->Action.attach([this](kx::ui::Control&) {
            if (!m_page.updating)
                m_page.setCollapsed(!m_triangle->value());
        });
    }

    auto icon = std::make_unique<iconWell>();
    icon->setName(QStringLiteral("sectionIcon"));
    icon->setFrame(40, 20, 24, 24);
    m_icon = page.addControl(std::move(icon));
    if (design.icon) {
        const std::function<kx::ns::Object*()> source = design.icon;
        m_icon->Open.attach([source](iconWell& well) { well.setNSImage(source()); });
    }

    auto body = std::make_unique<TWGroupBox>();
    body->setName(QStringLiteral("body"));
    body->setFrame(20, 46, design.width - 40, std::max(0, design.height - 46));
    body->setLocks(true, true, true, true);
    m_body = page.addControl(std::move(body));

    if (design.startCollapsed && design.collapsible) {
        page.setDefaultCollapsed(true);
        page.expandedHeight = design.height;
        page.setHeight(kCollapsedHeight);
        m_body->setVisible(false);
    }
}

void pageFrame::addHeaderControl(kx::ui::Control* control, HeaderLook look)
{
    if (!control)
        return;
    m_header.emplace_back(control, look);
    if (m_page.collapsed()) {
        if (look == HeaderLook::Hidden)
            control->setVisible(false);
        else
            Tarnkit::alphaValue(*control, 0);
    }
}

void pageFrame::collapsedChanged(bool collapsed)
{
    // A page without a triangle has no handler for this: a collapsed state
    // recorded under its identifier elsewhere changes nothing.
    if (!m_triangle)
        return;
    // The page has set updating, so the triangle's Action does nothing here.
    m_triangle->setValue(!collapsed);
    for (const auto& [control, look] : m_header) {
        if (look == HeaderLook::Hidden)
            control->setVisible(!collapsed);
        else
            Tarnkit::alphaValueAnimates(*control, collapsed ? 0.0 : 1.0);
    }
    m_body->visible(!collapsed);
    m_page.setHeight(collapsed ? kCollapsedHeight : double(m_page.expandedHeight), true);
}
