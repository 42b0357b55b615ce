/*
 * Draws a row of tabs over a framed page area and keeps one caption per page. The caption list
 * holds with or without a widget; the tab bar is filled from it once the widget exists, then
 * changed alongside it. A click goes through fromUser to the page panel, while the control's own
 * tab changes run inside updateWidget.
 */
#include "platform/ui/controls/TabPanel.h"

#include "platform/ui/controls/ControlFont.h"

#include <QFrame>
#include <QTabBar>

#include <algorithm>

namespace kx::ui {

TabPanel::TabPanel(const QStringList& captions) : PagePanel(int(captions.size())), m_captions(captions)
{
}

QWidget* TabPanel::createWidget(QWidget* parent)
{
    // The tabs sit centred on the top edge of a frame around the pages; the
    // parts are placed by hand (layoutParts), so the page area's place is
    // known before the panel first shows.
    auto* made = new QWidget(parent);
    m_frame = new QFrame(made);
    m_frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* area = new QWidget(made);
    m_tabs = new QTabBar(made);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFont(controlFont(QString(), 0));
    setPageArea(area);
    QObject::connect(m_tabs, &QTabBar::currentChanged, made, [this](int index) { fromUser([this, index] { userChosePage(index); }); });
    return made;
}

void TabPanel::layoutParts()
{
    QWidget* outer = widget();
    if (!outer || !m_tabs)
        return;
    const QSize size = outer->size();
    const QSize tabs = m_tabs->sizeHint();
    const int tabsWidth = std::min(tabs.width(), size.width());
    m_tabs->setGeometry((size.width() - tabsWidth) / 2, 0, tabsWidth, tabs.height());
    // The frame's top edge runs behind the middle of the tabs. In a 300 by 200 panel with tabs 24
    // high, the frame starts at 12 and is 188 high; the page area starts at 24, 298 by 175, one
    // pixel inside the frame.
    m_frame->setGeometry(0, tabs.height() / 2, size.width(), std::max(0, size.height() - tabs.height() / 2));
    if (QWidget* area = childArea())
        area->setGeometry(1, tabs.height(), std::max(0, size.width() - 2), std::max(0, size.height() - tabs.height() - 1));
    m_tabs->raise();
    layoutPages();
}

void TabPanel::frameChanged()
{
    layoutParts();
}

QString TabPanel::nativeClassName() const
{
    return QStringLiteral("NSTabView");
}

void TabPanel::widgetCreated()
{
    updateWidget([this] {
        for (const QString& caption : std::as_const(m_captions))
            m_tabs->addTab(caption);
    });
    layoutParts();
    PagePanel::widgetCreated();
}

void TabPanel::Append(const QString& caption)
{
    Insert(PanelCount(), caption);
}

void TabPanel::Insert(int index, const QString& caption)
{
    // The page comes first: setCaption checks the index and writes into the slot pageInserted
    // opens.
    PagePanel::Insert(index);
    setCaption(index, caption);
}

QString TabPanel::Caption(int page) const
{
    checkPage(page);
    return m_captions.value(page);
}

void TabPanel::setCaption(int page, const QString& caption)
{
    checkPage(page);
    m_captions[page] = caption;
    if (m_tabs) {
        m_tabs->setTabText(page, caption);
        // A new caption can change the bar's width, so it is centred again.
        layoutParts();
    }
}

void TabPanel::pageInserted(int index)
{
    m_captions.insert(index, QString());
    if (m_tabs) {
        updateWidget([&] { m_tabs->insertTab(index, QString()); });
        layoutParts();
    }
}

void TabPanel::pageRemoved(int index)
{
    m_captions.removeAt(index);
    if (m_tabs) {
        // Removing the current tab makes Qt choose another and emit currentChanged, hence
        // updateWidget.
        updateWidget([&] { m_tabs->removeTab(index); });
        layoutParts();
    }
}

void TabPanel::pageShown(int index)
{
    // A negative index, no page, leaves the current tab alone.
    if (m_tabs && index >= 0)
        updateWidget([&] { m_tabs->setCurrentIndex(index); });
}

void TabPanel::copyDesignFrom(const Control& other)
{
    PagePanel::copyDesignFrom(other);
    if (const auto* panel = dynamic_cast<const TabPanel*>(&other))
        m_captions = panel->m_captions;
}

} // namespace kx::ui
