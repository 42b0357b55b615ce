/*
 * Stacks page widgets in one area and shows the one whose index is m_value. The count, the value
 * and the child-to-page list m_pageOf exist without widgets; widgetCreated() builds m_pages from
 * the count, and widgetDestroying() empties it. Insert() and Remove() must therefore shift
 * m_pageOf, m_value and m_pages together, or controls end up on the wrong page. Changes of page go
 * through showCurrentPage(), which also calls the pageShown() hook, and Event_Change() follows
 * once the state is consistent.
 */
#include "platform/ui/controls/PagePanel.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QWidget>

namespace kx::ui {

// A negative count becomes 0, and a panel without pages starts at value -1.
PagePanel::PagePanel(int pages) : m_count(std::max(0, pages)), m_value(pages > 0 ? 0 : -1)
{
    setFrame(0, 0, 300, 200);
}

QWidget* PagePanel::createWidget(QWidget* parent)
{
    auto* made = new QWidget(parent);
    setPageArea(made);
    return made;
}

QString PagePanel::nativeClassName() const
{
    return QStringLiteral("NSView");
}

void PagePanel::setPageArea(QWidget* area)
{
    // Held in a QPointer, so it reads as null once the area widget is deleted; layoutPages() and
    // Insert() test for that.
    m_area = area;
}

QWidget* PagePanel::makePageWidget()
{
    auto* page = new QWidget(m_area);
    page->setGeometry(m_area->rect());
    // Controls that show on every page lie above the pages.
    page->lower();
    page->hide();
    return page;
}

void PagePanel::layoutPages()
{
    // Every page fills the area; they lie on one another and one shows.
    if (!m_area)
        return;
    for (const QPointer<QWidget>& page : std::as_const(m_pages))
        if (page)
            page->setGeometry(m_area->rect());
}

void PagePanel::frameChanged()
{
    layoutPages();
}

void PagePanel::widgetCreated()
{
    // Entries left from an earlier widget would shift the new pages away from their indexes.
    m_pages.clear();
    if (!m_area)
        return;
    for (int i = 0; i < m_count; ++i)
        m_pages << makePageWidget();
    updateWidget([this] { showCurrentPage(); });
}

void PagePanel::widgetDestroying()
{
    m_pages.clear();
}

QWidget* PagePanel::pageWidget(int page) const
{
    // Gives nullptr for -1 and while m_pages is empty; childAreaFor() then falls back to the whole
    // area.
    return page >= 0 && page < m_pages.size() ? m_pages[page].data() : nullptr;
}

QWidget* PagePanel::childAreaFor(const Control& child) const
{
    if (QWidget* page = pageWidget(panelIndexOf(child)))
        return page;
    return childArea();
}

void PagePanel::checkPage(int page) const
{
    if (page < 0 || page >= m_count)
        throw kx::OutOfBoundsException(QStringLiteral("Page %1 is outside the %2 pages of the panel.").arg(page).arg(m_count));
}

void PagePanel::forgetGoneChildren()
{
    // Drops children that died or moved to another parent. Until then their entries stay in the
    // list, so the methods that renumber or extend it prune first.
    std::erase_if(m_pageOf, [this](const auto& entry) {
        const std::shared_ptr<Control> child = entry.first.lock();
        return !child || child->parent() != this;
    });
}

int PagePanel::panelIndexOf(const Control& child) const
{
    for (const auto& [guard, page] : m_pageOf)
        if (guard.lock().get() == &child)
            return page;
    return -1;
}

void PagePanel::setPanelIndex(Control& child, int page)
{
    if (page != -1)
        checkPage(page);
    forgetGoneChildren();
    // The old entry goes before the new one is added, because panelIndexOf() answers the first
    // match. For page -1 no entry is added, which is how "every page" is stored.
    std::erase_if(m_pageOf, [&child](const auto& entry) { return entry.first.lock().get() == &child; });
    if (page >= 0)
        m_pageOf.emplace_back(child.guard(), page);
    if (child.parent() != this || !child.widget())
        return;
    // Every page lies at the area's origin: the widget keeps its place.
    QWidget* target = childAreaFor(child);
    if (child.widget()->parentWidget() != target) {
        // setParent() hides the widget and moves it to (0, 0), so its geometry is saved first and
        // its visibility set again afterwards.
        const QRect geometry = child.widget()->geometry();
        child.widget()->setParent(target);
        child.widget()->setGeometry(geometry);
        child.widget()->setVisible(child.visible());
    }
}

void PagePanel::EmbedWithinPanel(ContainerControl& container, int page, double left, double top, double width, double height)
{
    checkPage(page);
    if (container.parent() == this) {
        container.setFrame(left, top, width, height);
        setPanelIndex(container, page);
        return;
    }
    // The container is not a child here, so pruning also removes an entry it may have left behind.
    // Its page is recorded before embedding, so that childAreaFor() can find it during placement.
    forgetGoneChildren();
    m_pageOf.emplace_back(container.guard(), page);
    container.EmbedWithin(*this, left, top, width, height);
}

// ---- pages ----

void PagePanel::showCurrentPage()
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i])
            m_pages[i]->setVisible(i == m_value);
    pageShown(m_value);
}

void PagePanel::setValue(int page)
{
    checkPage(page);
    if (!changeValue(m_value, page))
        return;
    updateWidget([this] { showCurrentPage(); });
    Event_Change();
}

void PagePanel::userChosePage(int page)
{
    // A page out of range is ignored here, whereas setValue() throws for it.
    if (page < 0 || page >= m_count || !changeValue(m_value, page))
        return;
    updateWidget([this] { showCurrentPage(); });
    Event_Change();
}

void PagePanel::Append()
{
    Insert(m_count);
}

void PagePanel::Insert(int index)
{
    if (index < 0 || index > m_count)
        throw kx::OutOfBoundsException(QStringLiteral("Page %1 is outside the %2 pages of the panel.").arg(index).arg(m_count));
    forgetGoneChildren();
    ++m_count;
    // With value 1, Insert(1) moves controls on pages 1 and 2 to 2 and 3 and the value to 2, so
    // the same page stays in view. Change is still raised, since its number moved.
    for (auto& entry : m_pageOf)
        if (entry.second >= index)
            ++entry.second;
    const int before = m_value;
    if (m_value < 0)
        m_value = 0;
    else if (m_value >= index)
        ++m_value;
    pageInserted(index);
    if (m_area) {
        updateWidget([&] {
            m_pages.insert(index, makePageWidget());
            showCurrentPage();
        });
    }
    if (m_value != before)
        Event_Change();
}

void PagePanel::Remove(int index)
{
    checkPage(index);
    forgetGoneChildren();
    // The controls on the page go with it.
    std::vector<Control*> onPage;
    for (const auto& [guard, page] : m_pageOf)
        if (page == index)
            if (auto child = guard.lock())
                onPage.push_back(child.get());
    // The entries are removed and renumbered before the children close, so code run by Close()
    // finds the list already in its new numbering.
    std::erase_if(m_pageOf, [index](const auto& entry) { return entry.second == index; });
    for (auto& entry : m_pageOf)
        if (entry.second > index)
            --entry.second;
    for (Control* child : onPage)
        child->Close();
    --m_count;
    const int before = m_value;
    // Removing page 1 of 3 while it shows leaves the value at 1, now the former page 2; comparing
    // values alone would miss that change. Removing the last page while it shows steps the value
    // back, from 2 to 1.
    const bool shownGoes = m_value == index;
    if (m_count == 0)
        m_value = -1;
    else if (m_value > index || m_value >= m_count)
        --m_value;
    pageRemoved(index);
    // Without a widget m_pages is empty, so this also skips a panel that has not been placed.
    if (index < m_pages.size()) {
        updateWidget([&] {
            QPointer<QWidget> page = m_pages.takeAt(index);
            delete page.data();
            showCurrentPage();
        });
    }
    // The page shown changed when it was the one removed, or moved.
    if (shownGoes || m_value != before)
        Event_Change();
}

void PagePanel::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* panel = dynamic_cast<const PagePanel*>(&other)) {
        m_count = panel->m_count;
        m_value = panel->m_value;
    }
}

} // namespace kx::ui
