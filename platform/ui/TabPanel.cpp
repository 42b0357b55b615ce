/*
 * Puts a row of tabs over the pages that PagePanel manages. The caption list is the lasting record
 * and the tab bar its display, so captions can be set before a widget exists. A tab the user picks
 * goes to userChosePage(), while the page hooks carry changes the other way, into the list and the
 * tabs. List, tabs and pages share one index and must stay in step.
 */
#include "platform/ui/TabPanel.h"

#include "platform/ui/ControlFont.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace kx::ui {

// The caption count sets the page count, so each page starts with its caption.
TabPanel::TabPanel(const QStringList& captions) : PagePanel(int(captions.size())), m_captions(captions)
{
}

QWidget* TabPanel::createWidget(QWidget* parent)
{
    // The tabs sit centred on the top edge of a frame around the pages.
    auto* made = new QWidget(parent);
    auto* column = new QVBoxLayout(made);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(made);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFont(controlFont(QString(), 0));
    row->addStretch(1);
    row->addWidget(m_tabs);
    row->addStretch(1);
    column->addLayout(row);
    auto* frame = new QFrame(made);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // The stretch of 1 gives the frame all the height that the tab row leaves.
    column->addWidget(frame, 1);
    auto* inside = new QVBoxLayout(frame);
    // One pixel on each side keeps the pages from covering the frame's line.
    inside->setContentsMargins(1, 1, 1, 1);
    auto* area = new QWidget(frame);
    inside->addWidget(area);
    setPageArea(area);
    QObject::connect(m_tabs, &QTabBar::currentChanged, made, [this](int index) { fromUser([this, index] { userChosePage(index); }); });
    return made;
}

QString TabPanel::nativeClassName() const
{
    return QStringLiteral("NSTabView");
}

void TabPanel::widgetCreated()
{
    // Tabs are added before the base class runs, so a pageShown() call from there finds the tab it
    // selects. QTabBar selects the first tab added and signals it, hence updateWidget: this is not
    // the user's choice.
    updateWidget([this] {
        for (const QString& caption : std::as_const(m_captions))
            m_tabs->addTab(caption);
    });
    PagePanel::widgetCreated();
    // The layout places the page area now, so controls placed next find
    // its offset in the panel.
    if (widget()) {
        // The size must be set before activate(), which lays out for the size the widget has at
        // that moment.
        widget()->resize(width(), height());
        if (QLayout* layout = widget()->layout())
            layout->activate();
    }
}

void TabPanel::Append(const QString& caption)
{
    // With 3 pages the new one gets index 3, one past the last.
    Insert(PanelCount(), caption);
}

void TabPanel::Insert(int index, const QString& caption)
{
    // The page comes first: pageInserted() makes room with an empty caption, which setCaption()
    // then fills.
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
    // Checked before the list is indexed, since operator[] needs an existing entry.
    checkPage(page);
    m_captions[page] = caption;
    if (m_tabs)
        m_tabs->setTabText(page, caption);
}

void TabPanel::pageInserted(int index)
{
    // The list is updated even without a tab bar, because widgetCreated() later builds the tabs
    // from it.
    m_captions.insert(index, QString());
    if (m_tabs)
        updateWidget([&] { m_tabs->insertTab(index, QString()); });
}

void TabPanel::pageRemoved(int index)
{
    m_captions.removeAt(index);
    if (m_tabs)
        updateWidget([&] { m_tabs->removeTab(index); });
}

void TabPanel::pageShown(int index)
{
    // A negative index means that no page is shown, and the tabs are left as they are.
    if (m_tabs && index >= 0)
        updateWidget([&] { m_tabs->setCurrentIndex(index); });
}

void TabPanel::copyDesignFrom(const Control& other)
{
    PagePanel::copyDesignFrom(other);
    // Runs after the base copy so that the source's captions replace whatever the list held by
    // then.
    if (const auto* panel = dynamic_cast<const TabPanel*>(&other))
        m_captions = panel->m_captions;
}

} // namespace kx::ui
