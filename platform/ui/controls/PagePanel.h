// A panel of pages, one shown at a time: each control placed on a page shows
// with that page and hides with it (a control given no page shows on every
// page). Controls keep window (or enclosing container) coordinates, as on
// any control. Pages are numbered from 0; `value` (also SelectedPanelIndex)
// is the page shown, -1 while there is none.
//
// Change is raised whenever the page shown changes, by the user (a tab) or by
// code, also when adding or removing pages moves it. Removing a page closes
// the controls on it. A page number outside the pages throws
// OutOfBoundsException.
#pragma once

#include "platform/ui/controls/Control.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

namespace kx::ui {

class ContainerControl;

class PagePanel : public Control {
public:
    explicit PagePanel(int pages = 0);

    Event<void(Control&)> Change{this, "Change"};
    virtual void Event_Change() { Change.raise(*this); }

    int PanelCount() const { return m_count; }
    int value() const { return m_value; }
    void setValue(int page);
    int selectedPanelIndex() const { return m_value; }
    void setSelectedPanelIndex(int page) { setValue(page); }

    void Append();
    // index 0 … PanelCount(); pages from there on move up by one.
    void Insert(int index);
    void Remove(int index);

    // Places a child on a page (its frame in the panel's coordinate space).
    template <typename T>
    T* addControlToPage(std::unique_ptr<T> child, int page)
    {
        checkPage(page);
        T* raw = child.get();
        m_pageOf.emplace_back(raw->guard(), page);
        addControl(std::move(child));
        return raw;
    }
    // The page a child lies on, -1 for a child on every page (or none of ours).
    int panelIndexOf(const Control& child) const;
    // Moves a child of the panel to a page (-1: every page).
    void setPanelIndex(Control& child, int page);
    // Embeds a container on a page at that frame (the panel's coordinate space).
    void EmbedWithinPanel(ContainerControl& container, int page, double left, double top, double width, double height);

    // The widget of a page (while placed), for tests and subclasses.
    QWidget* pageWidget(int page) const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    QWidget* childArea() const override { return m_area; }
    QWidget* childAreaFor(const Control& child) const override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<PagePanel>(); }
    void copyDesignFrom(const Control& other) override;

    void frameChanged() override;
    // Sets the widget pages lie in; a subclass's createWidget calls it.
    void setPageArea(QWidget* area);
    // Sizes the pages to the area (after the area changed).
    void layoutPages();
    // Hooks for a panel with tabs: a page was inserted or removed (with or
    // without a widget); the page shown is set on the widget.
    virtual void pageInserted(int index) { Q_UNUSED(index) }
    virtual void pageRemoved(int index) { Q_UNUSED(index) }
    virtual void pageShown(int index) { Q_UNUSED(index) }
    // A page the user chose (a tab): shows it and raises Change.
    void userChosePage(int page);
    void checkPage(int page) const;

private:
    QWidget* makePageWidget();
    void showCurrentPage();
    void forgetGoneChildren();

    int m_count = 0;
    int m_value = -1;
    QPointer<QWidget> m_area;
    QList<QPointer<QWidget>> m_pages;
    std::vector<std::pair<std::weak_ptr<Control>, int>> m_pageOf;
};

} // namespace kx::ui
