// A page panel with a row of tabs above its pages, one caption per page; a
// click on a tab shows its page (and raises Change). Its native view is
// "NSTabView".
#pragma once

#include "platform/ui/controls/PagePanel.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QTabBar>

namespace kx::ui {

class TabPanel : public PagePanel {
public:
    explicit TabPanel(const QStringList& captions = {});

    using PagePanel::Append;
    using PagePanel::Insert;
    void Append(const QString& caption);
    void Insert(int index, const QString& caption);

    // A page's tab caption; a page outside the pages throws OutOfBoundsException.
    QString Caption(int page) const;
    void setCaption(int page, const QString& caption);

    QTabBar* tabBar() const { return m_tabs; }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void frameChanged() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<TabPanel>(); }
    void copyDesignFrom(const Control& other) override;
    void pageInserted(int index) override;
    void pageRemoved(int index) override;
    void pageShown(int index) override;

private:
    void layoutParts();

    QStringList m_captions;
    QPointer<QTabBar> m_tabs;
    QPointer<QFrame> m_frame;
};

} // namespace kx::ui
