// Structure, properties, opening and closing, and hosting a document.
#include "app/controls/lists/TWScrollView.h"

#include "app/controls/lists/ListBoxForScrollView.h"

#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/listbox/ListBox.h"

#include <algorithm>
#include <cmath>

namespace {


} // namespace

// Builds a scrolling container from a clipping canvas, two scrollers and a canvas that takes wheel
// events, and hosts one document control inside the clip. The inner controls must exist before any
// property is used, because bar visibility, style and line step are kept in the scrollers
// themselves. setDocument does the central work: it releases the former document, parents and
// places the new one, adapts lists, attaches the wheel handler and then refreshes layout and bars.
// Code that uses the document asks document() and copes with null.
TWScrollView::TWScrollView()
{
    setFrame(0, 0, 300, 300);
    setTransparent(true);
    setEraseBackground(true);
    setHasBackgroundColor(false);
    setAcceptFocus(false);
    setUseFocusRing(false);
    buildInnerControls();
    // The class handles these itself; the owner is not called for them.
    Resized.seal();
    Resizing.seal();
    MouseWheel.seal();
    Closing.seal();
}

TWScrollView::~TWScrollView() = default;

void TWScrollView::buildInnerControls()
{
    auto clip = std::make_unique<kx::ui::Canvas>();
    clip->setName(QStringLiteral("clipView"));
    // The clip's 284 and the bars' 16 points together fill the 300 by 300 frame set in the
    // constructor; the locks keep that arrangement on resizing.
    clip->setFrame(0, 0, 284, 284);
    clip->setLocks(true, true, true, true);
    clip->setTransparent(true);
    clip->setAcceptFocus(false);
    clip->Paint.attach(this, &TWScrollView::clipView_Paint);
    m_clipView = addControl(std::move(clip));

    auto selection = std::make_unique<kx::ui::Canvas>();
    selection->setName(QStringLiteral("selectionRect"));
    selection->setFrame(0, 20, 284, 100);
    selection->setLocks(true, true, true, false);
    selection->setVisible(false);
    selection->setTransparent(true);
    selection->setAcceptFocus(false);
    selection->Paint.attach(this, &TWScrollView::selectionRect_Paint);
    selection->Open.attach(this, &TWScrollView::selectionRect_Open);
    // A child of the clip rather than of the scroll view, so its frame is relative to the clip.
    m_selectionRect = m_clipView->addControl(std::move(selection));

    // Sets all starting values before the caller attaches handlers, so none of them can reach this
    // view's handlers while the member pointers are still unset.
    const auto makeBar = [](const QString& name, int left, int top, int width, int height) {
        auto bar = std::make_unique<NSScroller>();
        bar->setName(name);
        bar->setFrame(left, top, width, height);
        bar->setMinimum(0);
        bar->setMaximum(100);
        bar->setValue(0);
        bar->setLineStep(1);
        bar->setPageStep(20);
        bar->setStyle(AppKit::NSScrollerStyleValue::legacy);
        bar->setLiveScroll(true);
        return bar;
    };
    auto vertical = makeBar(QStringLiteral("vScrollbar"), 284, 0, 16, 284);
    vertical->setLocks(false, true, true, true);
    vertical->ValueChanged.attach(this, &TWScrollView::vScrollbar_ValueChanged);
    vertical->styleChanged.attach(this, &TWScrollView::vScrollbar_styleChanged);
    m_vScrollbar = addControl(std::move(vertical));

    auto horizontal = makeBar(QStringLiteral("hScrollBar"), 0, 284, 284, 16);
    horizontal->setLocks(true, false, true, true);
    horizontal->styleChanged.attach(this, &TWScrollView::hScrollBar_styleChanged);
    horizontal->ValueChanged.attach(this, &TWScrollView::hScrollBar_ValueChanged);
    m_hScrollBar = addControl(std::move(horizontal));

    auto thief = std::make_unique<kx::ui::Canvas>();
    thief->setName(QStringLiteral("scrollThief"));
    // Starts wholly above the view, from -208 to -108; Event_Open stretches it over the full area.
    thief->setFrame(10, -208, 100, 100);
    thief->setLocks(true, true, false, false);
    thief->setVisible(false);
    thief->setTransparent(true);
    thief->setAcceptFocus(false);
    thief->MouseWheel.attach(this, &TWScrollView::scrollThief_MouseWheel);
    thief->Paint.attach(this, &TWScrollView::scrollThief_Paint);
    m_scrollThief = addControl(std::move(thief));
}

// ---- properties ----

bool TWScrollView::scrollbarVertically() const
{
    return m_vScrollbar->visible();
}

void TWScrollView::setScrollbarVertically(bool visible)
{
    m_vScrollbar->setVisible(visible);
    updateLayout();
}

bool TWScrollView::scrollbarHorizontally() const
{
    return m_hScrollBar->visible();
}

void TWScrollView::setScrollbarHorizontally(bool visible)
{
    m_hScrollBar->setVisible(visible);
    updateLayout();
}

AppKit::NSScrollerStyleValue TWScrollView::scrollbarStyle() const
{
    // The setter gives both bars the same style, so the vertical one answers for both.
    return m_vScrollbar->style();
}

// Asks for no layout itself: that is left to the bars' styleChanged handlers, which skip a hidden
// bar.
void TWScrollView::setScrollbarStyle(AppKit::NSScrollerStyleValue style)
{
    m_vScrollbar->setStyle(style);
    m_hScrollBar->setStyle(style);
}

int TWScrollView::scrollingLineStep() const
{
    return m_vScrollbar->lineStep();
}

void TWScrollView::setScrollingLineStep(int step)
{
    // A step of zero or less becomes 1, so a line step can neither stand still nor run backward.
    m_vScrollbar->setLineStep(std::max(step, 1));
    m_hScrollBar->setLineStep(std::max(step, 1));
}

// Counted in the coordinates the scroll view itself is placed in: a document at -40 in a view at
// 100 reads as 60. Without a document the answer is 0, which is also a possible position.
int TWScrollView::documentLeft() const
{
    const kx::ui::Control* doc = document();
    return doc ? doc->left() + left() : 0;
}

int TWScrollView::documentTop() const
{
    const kx::ui::Control* doc = document();
    return doc ? doc->top() + top() : 0;
}

// The inverse of documentLeft: 60 in a view at 100 puts the document at -40. Without a document
// nothing happens.
void TWScrollView::setDocumentLeft(double outerLeft)
{
    if (kx::ui::Control* doc = document())
        doc->setLeft(truncated(outerLeft) - left());
}

void TWScrollView::setDocumentTop(double outerTop)
{
    if (kx::ui::Control* doc = document())
        doc->setTop(truncated(outerTop) - top());
}

// ---- handlers of the inner controls and the container ----

void TWScrollView::clipView_Paint(kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {}

void TWScrollView::scrollThief_Paint(kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {}

void TWScrollView::vScrollbar_styleChanged(NSScroller& bar)
{
    if (bar.visible())
        updateLayout();
}

void TWScrollView::hScrollBar_styleChanged(NSScroller& bar)
{
    if (bar.visible())
        updateLayout();
}

void TWScrollView::Event_Open()
{
    m_scrollThief->setFrame(0, 0, width(), height());
    // The right and bottom locks are set only after the full-size frame, so they hold from that
    // size and not from the small starting one.
    m_scrollThief->setLockRight(true);
    m_scrollThief->setLockBottom(true);
    ContainerControl::Event_Open();
}

void TWScrollView::Event_Close()
{
    // Otherwise the document would keep handlers that point to this view after it has closed.
    if (document())
        detachDocumentHandlers();
}

void TWScrollView::Event_Resized()
{
    updateScrollBars();
}

void TWScrollView::Event_Resizing()
{
    updateScrollBars();
}

// ---- hosting ----

void TWScrollView::detachDocumentHandlers()
{
    kx::ui::Control* doc = document();
    if (!doc)
        return;
    // The flags tell which handlers this class attached, so one set by the document's owner is
    // left alone. Clearing them makes a second call harmless.
    if (registeredKeyEvents) {
        doc->KeyDown.detach();
        registeredKeyEvents = false;
    }
    if (registeredMouseWheelEvent) {
        doc->MouseWheel.detach();
        registeredMouseWheelEvent = false;
    }
}

void TWScrollView::setDocument(kx::ui::Control* control)
{
    // Must run before mDocument is replaced, since it works on whatever document() returns.
    detachDocumentHandlers();
    mDocument = control;
    mDocumentGuard = control ? control->guard() : std::weak_ptr<kx::ui::Control>();
    // Thrown only after the former document has been let go, so a null argument leaves the view
    // with no document as well as raising the exception.
    if (!control)
        throw kx::NilObjectException(QStringLiteral("TWScrollView.document: no control to host"));

    kx::ns::sendMessage(control->handle(), "setWantsLayer:", {true});
    control->setParent(m_clipView);
    // setDocumentLeft subtracts left() again, so the document lands at the clip's left plus the
    // inset: with the view at 100, the clip at 0 and an inset of 5, 105 goes in and 5 comes out.
    setDocumentLeft(double(m_clipView->left()) + double(left()) + insets.left);
    setDocumentTop(double(m_clipView->top()) + double(top()) + insets.top);
    // A document locked on both sides takes the clip's size in that direction; any other keeps its
    // own and may be larger than the clip.
    if (control->lockLeft() && control->lockRight())
        control->setWidth(m_clipView->width());
    if (control->lockTop() && control->lockBottom())
        control->setHeight(m_clipView->height());

    linkListDocument(*control);
    // A list starts at its first row and gives up its own vertical bar and border, as this view's
    // bar serves it; one page step is set to the list's row height.
    if (auto* list = dynamic_cast<kx::ui::ListBox*>(control)) {
        list->setScrollPosition(0);
        list->setHasVerticalScrollbar(false);
        m_vScrollbar->setPageStep(list->rowHeight());
        list->setHasBorder(false);
    }

    try {
        control->MouseWheel.attach(this, &TWScrollView::handleMouseWheel);
        // Set only once attach has succeeded. If the control already has a wheel handler, attach
        // throws, the flag stays false and detaching later leaves that handler in place; hosting
        // goes on without the wheel link.
        registeredMouseWheelEvent = true;
    } catch (const kx::RuntimeException&) {
        Tarnkit::log(QStringLiteral("TWScrollView.document.Set mouseWheel event already handled by the control."));
    }

    updateLayout();
    updateScrollBars();
}

void TWScrollView::linkListDocument(kx::ui::Control& control)
{
    if (auto* list = dynamic_cast<ListBoxForScrollView*>(&control))
        list->setScrollview(this);
}

void TWScrollView::listDocumentStyleChanged()
{
    // The cast gives null both for no document and for other kinds of control, so those cases do
    // nothing.
    if (auto* list = dynamic_cast<ListBoxForScrollView*>(document()))
        list->scrollViewStyleChanged();
}
