// A list box that never scrolls by itself: it stays as tall as its rows, so
// the TWScrollView whose document it is moves it and does all scrolling.
// Row changes ask for a height update; many of them in one pass of the event
// loop are coalesced into one resize by a 1 ms single-shot timer. Keys its
// owner leaves unhandled go on to the scroll view, because the scroll view
// cannot attach its own key handler to a class that handles its keys itself.
//
// The link back to the scroll view is weak: once the scroll view is gone the
// list still resizes, but updates no scroll bars and forwards no keys.
#pragma once

#include "shared/bridge/FoundationStructures.h"

#include "platform/ui/listbox/ListBox.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

namespace kx {
class Timer;
}

class TWScrollView;

class ListBoxForScrollView : public kx::ui::ListBox {
public:
    ListBoxForScrollView();
    ~ListBoxForScrollView() override;

    // The scroll view whose document the list is; nullptr while there is none
    // or once it is gone. Setting always stores the new (weak) link, nullptr
    // included, then raises scrollViewSet.
    TWScrollView* scrollview() const;
    void setScrollview(TWScrollView* view);

    // While true every height update is refused.
    bool updateHeightDenied = false;

    // Whether a deferred height update is pending.
    bool heightUpdatePending() const { return maTimer != nullptr; }

    // Brings the row's centre to the centre of the scroll view (no animation).
    virtual void scrollToRow(int row);
    // At once when immediately (a pending deferred update is cancelled), else
    // deferred and coalesced with every other request of this event-loop pass.
    virtual void updateHeight(bool immediately);
    // The row's rectangle in the list's own coordinates (left, top, width,
    // height); no range check.
    virtual QRectF rowAsRadoRect(int row) const;
    virtual Foundation::NSRect rowAsNSRect(int row) const;
    // The scroll view's selection style changed: raises scrollViewStyleChanged.
    virtual void scrollViewStyleChanged();

    // Row operations: the list box's own, then a deferred height update.
    void AddRow(const QStringList& texts) override;
    using kx::ui::ListBox::AddRow;
    void AddFolder(const QString& text) override;
    void InsertRow(int row, const QString& text, int depth = 0) override;
    void InsertFolder(int row, const QString& text, int depth = 0) override;
    void RemoveRow(int row) override;
    void DeleteAllRows() override;
    void addrow(const QStringList& texts) { AddRow(texts); }
    template <typename... Texts>
    void addRow(const QString& first, const Texts&... rest) { AddRow(QStringList{first, QString(rest)...}); }
    void addFolder(const QString& text) { AddFolder(text); }
    void insertRow(int row, const QString& text, int depth = 0) { InsertRow(row, text, depth); }
    void insertFolder(int row, const QString& text, int depth = 0) { InsertFolder(row, text, depth); }

    // ---- events raised to the owner ----
    // At the end of the list's own Close handling.
    kx::ui::Event<void(ListBoxForScrollView&)> Closing{this, "Close"};
    // A folder row is expanding or collapsing; before the height update is asked for.
    kx::ui::Event<void(ListBoxForScrollView&, int row)> expandRow{this, "expandRow"};
    // First for every key; true = handled, the scroll view does not see it.
    kx::ui::Event<bool(ListBoxForScrollView&, const QString& key)> keyDown{this, "keyDown"};
    kx::ui::Event<void(ListBoxForScrollView&, int row)> collapseRow{this, "collapseRow"};
    kx::ui::Event<void(ListBoxForScrollView&)> scrollViewSet{this, "scrollViewSet"};
    kx::ui::Event<void(ListBoxForScrollView&)> scrollViewStyleChangedEvent{this, "scrollViewStyleChanged"};

    // A subclass that handles one of the last two itself overrides these.
    virtual void Event_scrollViewSet() { scrollViewSet.raise(*this); }
    virtual void Event_scrollViewStyleChanged() { scrollViewStyleChangedEvent.raise(*this); }

    // The list box's own events, handled here.
    void Event_Close() override;
    void Event_ExpandRow(int row) override;
    void Event_CollapseRow(int row) override;
    bool Event_KeyDown(const QString& key) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<ListBoxForScrollView>(); }

    // The header height in force: HeaderHeight while the list shows a heading, else 0.
    int headingHeight() const;

private:
    // The timer's action and the immediate path: one height update.
    void mUpdateHeight();
    // Switches the pending timer off and lets it go.
    void releaseTimer();

    std::weak_ptr<kx::ui::Control> mscrollview;
    TWScrollView* mscrollviewRaw = nullptr;
    kx::Timer* maTimer = nullptr;
};
