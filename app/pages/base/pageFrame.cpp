#include "app/pages/base/pageFrame.h"

#include "app/pages/base/controlsHolder.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

namespace {

constexpr int kCollapsedHeight = 44;

} // namespace

pageFrame::pageFrame(controlsHolder& page, const Design& design) : m_page(page)
{
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    using Row = kx::ui::table::Row<controlsHolder>;
    kx::ui::table::Builder<controlsHolder> frame(page, "pageFrame");
    // The title is placed on a page of the common width, then the page takes
    // its own size: the title, locked to the right, follows it.
    page.setFrame(0, 0, 578, 64);
    page.identifier = design.identifier;
    frame.build(Row{.name = "sectionTitle", .left = 72, .top = 20, .width = 486, .height = 24, .lockRight = true,
                    .make = make<kx::ui::Label>(),
                    .handlers = [this, title = design.title](controlsHolder&, Control& c) {
                        m_title = &as<kx::ui::Label>(c);
                        m_title->setFontName(QStringLiteral("System"));
                        m_title->setFontSize(15);
                        m_title->setBold(true);
                        m_title->setText(title);
                    }});
    page.setFrame(0, 0, design.width, design.height);

    std::vector<Row> rows;
    if (design.collapsible)
        rows.push_back({.name = "DisclosureTriangle1", .left = 20, .top = 22, .width = 18, .height = 18,
                        .make = make<TWDisclosureTriangle>(),
                        .settings = set<TWDisclosureTriangle>(
                            [open = !design.startCollapsed](TWDisclosureTriangle& triangle) { triangle.setValue(open); }),
                        .handlers = [this](controlsHolder&, Control& c) {
                            m_triangle = &as<TWDisclosureTriangle>(c);
                            m_triangle->Action.attach([this](Control&) {
                                if (!m_page.updating)
                                    m_page.setCollapsed(!m_triangle->value());
                            });
                        }});
    rows.push_back({.name = "sectionIcon", .left = 40, .top = 20, .width = 24, .height = 24,
                    .make = make<iconWell>(),
                    .handlers = [this, source = design.icon](controlsHolder&, Control& c) {
                        m_icon = &as<iconWell>(c);
                        if (source)
                            m_icon->Open.attach([source](iconWell& well) { well.setNSImage(source()); });
                    }});
    rows.push_back({.name = "body", .left = 20, .top = 46, .width = design.width - 40,
                    .height = std::max(0, design.height - 46), .lockRight = true, .lockBottom = true,
                    .make = make<TWGroupBox>(),
                    .handlers = [this](controlsHolder&, Control& c) { m_body = &as<TWGroupBox>(c); }});
    frame.buildAll(rows);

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
