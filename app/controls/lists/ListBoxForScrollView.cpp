#include "app/controls/lists/ListBoxForScrollView.h"

#include "app/controls/lists/TWScrollView.h"

#include "platform/core/Timer.h"

ListBoxForScrollView::ListBoxForScrollView()
{
    // The list handles these itself; its owner sees them through the list's
    // own events. A sealed KeyDown is also what keeps the scroll view's key
    // capture off this list: the list forwards its keys instead.
    kx::ui::Control::Closing.seal();
    kx::ui::ListBox::ExpandRow.seal();
    kx::ui::ListBox::CollapseRow.seal();
    kx::ui::Control::KeyDown.seal();
    // Never scrolls itself: it is as tall as its rows, the scroll view moves it.
    setHasVerticalScrollbar(false);
}

ListBoxForScrollView::~ListBoxForScrollView()
{
    releaseTimer();
}

TWScrollView* ListBoxForScrollView::scrollview() const
{
    return mscrollview.expired() ? nullptr : mscrollviewRaw;
}

void ListBoxForScrollView::setScrollview(TWScrollView* view)
{
    mscrollview = view ? view->guard() : std::weak_ptr<kx::ui::Control>();
    mscrollviewRaw = view;
    Event_scrollViewSet();
}

int ListBoxForScrollView::headingHeight() const
{
    return hasHeading() ? headerHeight() : 0;
}

void ListBoxForScrollView::mUpdateHeight()
{
    if (updateHeightDenied) {
        // Let the timer go all the same: a stale one would swallow every
        // later deferred request until an immediate update ran.
        releaseTimer();
        return;
    }
    setHeight(listCount() * rowHeight() + headingHeight());
    setScrollPosition(0);
    setScrollPositionX(0);
    if (TWScrollView* view = scrollview())
        view->updateScrollBars();
    releaseTimer();
}

void ListBoxForScrollView::releaseTimer()
{
    if (!maTimer)
        return;
    kx::Timer* timer = maTimer;
    maTimer = nullptr;
    timer->setMode(kx::Timer::Mode::Off);
    timer->setAction(nullptr);
    // The timer may be the one firing right now: it goes once its call is over.
    timer->deleteLater();
}

void ListBoxForScrollView::updateHeight(bool immediately)
{
    if (updateHeightDenied)
        return;
    if (immediately) {
        mUpdateHeight();
        return;
    }
    if (maTimer)
        return;
    maTimer = new kx::Timer();
    maTimer->setPeriod(1);
    maTimer->setAction([this] { mUpdateHeight(); });
    maTimer->setMode(kx::Timer::Mode::Single);
}

QRectF ListBoxForScrollView::rowAsRadoRect(int row) const
{
    const double top = double((row - scrollPosition()) * rowHeight() + headingHeight());
    return QRectF(0.0, top, double(width()), double(rowHeight()));
}

Foundation::NSRect ListBoxForScrollView::rowAsNSRect(int row) const
{
    const QRectF rect = rowAsRadoRect(row);
    return Foundation::NSMakeRect(rect.left(), rect.top(), rect.width(), rect.height());
}

void ListBoxForScrollView::scrollToRow(int row)
{
    TWScrollView* view = scrollview();
    if (!view)
        return;
    const QRectF rect = rowAsRadoRect(row);
    view->scrollToRect(rect.left(), rect.top(), rect.width(), rect.height(), false);
}

void ListBoxForScrollView::scrollViewStyleChanged()
{
    Event_scrollViewStyleChanged();
}

void ListBoxForScrollView::AddRow(const QStringList& texts)
{
    kx::ui::ListBox::AddRow(texts);
    updateHeight(false);
}

void ListBoxForScrollView::AddFolder(const QString& text)
{
    kx::ui::ListBox::AddFolder(text);
    updateHeight(false);
}

void ListBoxForScrollView::InsertRow(int row, const QString& text, int depth)
{
    kx::ui::ListBox::InsertRow(row, text, depth);
    updateHeight(false);
}

void ListBoxForScrollView::InsertFolder(int row, const QString& text, int depth)
{
    kx::ui::ListBox::InsertFolder(row, text, depth);
    updateHeight(false);
}

void ListBoxForScrollView::RemoveRow(int row)
{
    kx::ui::ListBox::RemoveRow(row);
    updateHeight(false);
}

void ListBoxForScrollView::DeleteAllRows()
{
    kx::ui::ListBox::DeleteAllRows();
    updateHeight(false);
}

void ListBoxForScrollView::Event_Close()
{
    releaseTimer();
    Closing.raise(*this);
}

void ListBoxForScrollView::Event_ExpandRow(int row)
{
    expandRow.raise(*this, row);
    updateHeight(false);
}

void ListBoxForScrollView::Event_CollapseRow(int row)
{
    collapseRow.raise(*this, row);
    updateHeight(false);
}

bool ListBoxForScrollView::Event_KeyDown(const QString& key)
{
    if (keyDown.raise(*this, key))
        return true;
    if (TWScrollView* view = scrollview())
        return view->handleKeyDown(*this, key);
    return false;
}
