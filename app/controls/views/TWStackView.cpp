/*
 * Builds the list's child controls and ties the framework's events to the view's own handlers,
 * some of which pass them on to the owner. Drags reach either the view or its content canvas, and
 * both routes end in the same three handlers, which keep the drop ring in step with the owner's
 * answer. Construction only sets up the children; opening applies the background, lets the owner
 * configure the view and then requests the first layout. That pass waits in m_awaitingLayoutUpdate
 * until the content paints in a visible window.
 */
#include "app/controls/views/TWStackView.h"

#include "app/controls/views/ItemViewChildren.h"
#include "app/controls/lists/NSScroller.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitModule.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/windows/Window.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

TWStackView::TWStackView()
{
    // The view's design as a view made in code has it.
    setFrame(0, 0, 300, 600);
    setLocks(true, true, false, false);
    setTransparent(true);
    // The view raises its own drag events and runs its own wheel handling.
    DragEnter.seal();
    DragExit.seal();
    DropObject.seal();
    MouseWheel.seal();
    Resized.seal();
    Resizing.seal();
    Paint.seal();
    // Comes after setFrame because the children's fixed frames are measured against 300 x 600: the
    // content at 1, 1 with 283 x 598 leaves one point above and below, and 16 points at the right
    // for the scroller and the border.
    makeChildren();
}

TWStackView::~TWStackView() = default;

void TWStackView::makeChildren()
{
    auto content = std::make_unique<kx::ui::Canvas>();
    content->setName(QStringLiteral("content"));
    content->setFrame(1, 1, 283, 598);
    content->setLocks(true, true, true, true);
    content->setTransparent(true);
    m_content = addControl(std::move(content));
    m_content->DropObject.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { dropped(item, action); });
    m_content->DragExit.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { dragExited(item, action); });
    m_content->DragEnter.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { return dragEntered(item, action); });
    m_content->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) { contentPaint(); });
    m_content->Open.attach([](kx::ui::Control& canvas) { kx::ns::sendMessage(canvas.handle(), "setWantsLayer:", {true}); });
    // A press on the empty content area is left to the framework.
    m_content->MouseDown.attach([](kx::ui::Control&, int, int) { return false; });

    auto pre = std::make_unique<kx::ui::Canvas>();
    pre->setName(QStringLiteral("altRowFillerPre"));
    pre->setFrame(1, 1, 283, 300);
    pre->setLocks(true, true, true, false);
    pre->setTransparent(false);
    m_altRowFillerPre = m_content->addControl(std::move(pre));
    m_altRowFillerPre->Open.attach([this](kx::ui::Control&) { altRowFillerPreOpen(); });

    auto post = std::make_unique<kx::ui::Canvas>();
    post->setName(QStringLiteral("altRowFillerPost"));
    post->setFrame(1, 313, 283, 32);
    post->setLocks(true, true, true, false);
    post->setTransparent(false);
    m_altRowFillerPost = m_content->addControl(std::move(post));
    m_altRowFillerPost->Open.attach([this](kx::ui::Control&) { altRowFillerPostOpen(); });

    m_vScrollbar = addControl(ItemViewChildren::makeVerticalScroller(598));
    m_vScrollbar->styleChanged.attach([this](NSScroller&) { vScrollbarStyleChanged(); });
    m_vScrollbar->ValueChanged.attach([this](kx::ui::Control&) { vScrollbarValueChanged(); });
    // Needs both the content and the scroller, so it follows their creation.
    m_scrolling.attach(m_content, m_vScrollbar);

    m_dropRing = addControl(ItemViewChildren::makeDropRing());

    auto thief = std::make_unique<kx::ui::Canvas>();
    thief->setName(QStringLiteral("scrollThief"));
    // Parked out of sight until opening: a top of -141 and a height of 100 put its lower edge at
    // -41, above the view.
    thief->setFrame(0, -141, 100, 100);
    thief->setLocks(true, true, false, false);
    thief->setTransparent(true);
    thief->setVisible(false);
    m_scrollThief = addControl(std::move(thief));
    // Draws nothing: it only takes the wheel events of a gesture.
    m_scrollThief->Paint.attach([](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {});
    m_scrollThief->MouseWheel.attach(
        [this](kx::ui::Control&, int x, int y, int dx, int dy) { return handleMouseWheel(x, y, dx, dy); });
}

// What is set before Open is raised is a default the owner's handler can replace, such as the
// bottom inset of 20; an inset given before opening is overwritten. What follows the raise works
// with the sizes and settings the handler left.
void TWStackView::Event_Open()
{
    setTransparent(true);
    // A record given before opening is replaced; owners give theirs in Open.
    m_collapsed = kx::JSONItem::newObject();
    kx::ns::sendMessage(handle(), "setWantsLayer:", {true});
    insets.bottom = 20.0;
    setBackgroundStyle(m_style);
    Open.raise(*this);
    // Still false while the owner's Open handler runs.
    m_isReady = true;
    m_altRowFillerPre->setWidth(m_content->width());
    m_altRowFillerPost->setWidth(m_content->width());
    m_scrollThief->setFrame(0, 0, width(), height());
    // Locked on all four sides only after it has the view's full size, so it keeps covering the
    // view through later resizes.
    m_scrollThief->setLocks(true, true, true, true);
    mUpdateBorder();
    updateLayout(QStringLiteral("TWStackView.Open"), false, false);
}

void TWStackView::Event_Close()
{
    // The view's reference to the colour is dropped before the owner hears Closing.
    m_backgroundColorUser = nullptr;
    Closing.raise(*this);
}

void TWStackView::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    Q_UNUSED(areas)
    if (!m_drawsBorder)
        return;
    // The colour is looked up at each paint instead of being kept. The content starts at 1, 1,
    // which leaves the outermost point free for this line.
    g.setDrawingColor(Tarnkit::radoColorFromNSColor(AppKit::NSColor_seperatorColorToUse()));
    g.setPenSize(1.0);
    g.DrawRectangle(0, 0, width(), height());
}

void TWStackView::contentPaint()
{
    kx::ui::Window* window = m_content->window();
    // While the canvas or its window is hidden the pending level stays set, so the request is not
    // lost and a later paint serves it. Level 2 runs animated and level 1 plain, with no row left
    // out.
    if (m_content->visible() && window && window->visible() && m_awaitingLayoutUpdate > 0)
        updateLayoutInternal(m_awaitingLayoutUpdate == 2, nullptr, QStringLiteral("TWStackView.content.Paint"));
}

void TWStackView::Event_Resized()
{
    resizedOrResizing();
}

void TWStackView::Event_Resizing()
{
    resizedOrResizing();
}

// Shared by the live and the final resize event. Only a pending 2 is lowered, to 1; 0 stays 0, so
// this step does not request a pass by itself.
void TWStackView::resizedOrResizing()
{
    // A layout that runs during or after a resize does not animate.
    if (m_awaitingLayoutUpdate == 2)
        m_awaitingLayoutUpdate = 1;
    m_scrolling.fitScroller();
    if (m_altRowFillerPost->visible())
        updatePostAltRowbackground();
}

bool TWStackView::Event_DragEnter(kx::ui::DragItem& item, int action)
{
    return dragEntered(item, action);
}

void TWStackView::Event_DragExit(kx::ui::DragItem& item, int action)
{
    dragExited(item, action);
}

void TWStackView::Event_DropObject(kx::ui::DragItem& item, int action)
{
    dropped(item, action);
}

// The owner is asked first: true refuses the drag and the ring never appears. Otherwise the ring
// is shown around the content, even when the drag arrived through the view itself.
bool TWStackView::dragEntered(kx::ui::DragItem& item, int action)
{
    if (dragEnter.raise(*this, item, action))
        return true;
    m_dropRing->showInControl(m_content);
    return false;
}

void TWStackView::dragExited(kx::ui::DragItem& item, int action)
{
    m_dropRing->hide();
    dragExit.raise(*this, item, action);
}

// Hides the ring itself instead of counting on an exit event, and does so before the owner's
// handler, which may change the rows.
void TWStackView::dropped(kx::ui::DragItem& item, int action)
{
    m_dropRing->hide();
    dropObject.raise(*this, item, action);
}

// The same handler serves the scrollThief canvas, so a gesture is treated alike whichever of the
// two receives its events.
bool TWStackView::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    return handleMouseWheel(x, y, deltaX, deltaY);
}

void TWStackView::AcceptFileDrop(const QString& typeName)
{
    // The content covers the rows, so it is the one that takes the drops.
    m_content->AcceptFileDrop(typeName);
}
