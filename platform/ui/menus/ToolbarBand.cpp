#include "platform/ui/menus/ToolbarBand.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>


namespace kx::ui {

namespace {

// A fixed space is as wide as a regular item.
constexpr int SpaceWidth = 32;

int iconExtent(int sizeMode)
{
    return sizeMode == NativeToolbar::Small ? 16 : 24;
}

bool showsLabels(int displayMode)
{
    return displayMode != NativeToolbar::IconOnly;
}

} // namespace

ToolbarBand::ToolbarBand(NativeToolbar* toolbar, ButtonOfItem buttonOfItem, Inset inset, QWidget* parent)
    : QToolBar(parent), m_toolbar(toolbar), m_buttonOfItem(std::move(buttonOfItem)), m_insetOf(std::move(inset))
{
    setObjectName(QStringLiteral("toolbarBand"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    rebuild();
}

ToolbarBand::~ToolbarBand()
{
    // The views belong to their controls: take them out before the band's
    // children are deleted.
    releaseViews();
}

void ToolbarBand::releaseViews()
{
    for (const BorrowedView& borrowed : std::as_const(m_borrowed)) {
        QWidget* view = borrowed.view;
        if (!view)
            continue;
        view->setParent(borrowed.parent);
        view->setGeometry(borrowed.geometry);
        view->setVisible(borrowed.visible && borrowed.parent);
    }
    m_borrowed.clear();
}

void ToolbarBand::scheduleRebuild()
{
    if (m_dirty)
        return;
    m_dirty = true;
    // One layout for a burst of changes, and never while a button of the
    // band is still delivering its click.
    QMetaObject::invokeMethod(this, [this] {
        if (m_dirty)
            rebuild();
    }, Qt::QueuedConnection);
}

QWidget* ToolbarBand::widgetOfItem(const ToolbarItem* item)
{
    if (m_dirty && !m_inUserAction)
        rebuild();
    return m_itemWidgets.value(item);
}

void ToolbarBand::rebuild()
{
    if (m_rebuilding)
        return;
    // The clicked button must outlive its own signal.
    if (m_inUserAction) {
        scheduleRebuild();
        return;
    }
    m_rebuilding = true;
    setUpdatesEnabled(false);
    m_dirty = false;
    // Views go back to their owners first, so what is recorded below is
    // always the owner's parent and frame.
    releaseViews();
    clear();
    m_itemWidgets.clear();
    m_insetWidget = new QWidget(this);
    m_insetWidget->setObjectName(QStringLiteral("toolbarInset"));
    m_inset = m_insetOf ? m_insetOf() : 0;
    m_insetWidget->setFixedSize(m_inset, 1);
    addWidget(m_insetWidget);

    setVisible(m_toolbar->isVisible());
    const int icon = iconExtent(m_toolbar->sizeMode());
    setIconSize(QSize(icon, icon));
    for (const auto& ref : m_toolbar->items()) {
        ToolbarItem& item = *ref;
        if (!item.isVisible())
            continue;
        const QString id = item.itemIdentifier();
        if (id == ToolbarItem::SeparatorIdentifier) {
            addSeparator();
            continue;
        }
        QWidget* widget = nullptr;
        if (id == ToolbarItem::FlexibleSpaceIdentifier || id == ToolbarItem::SpaceIdentifier) {
            widget = new QWidget(this);
            if (id == ToolbarItem::FlexibleSpaceIdentifier)
                widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                widget->setFixedWidth(SpaceWidth);
        } else if (QWidget* view = item.view()) {
            m_borrowed.append(BorrowedView{view, view->parentWidget(), view->geometry(),
                                           view->parentWidget() ? view->isVisibleTo(view->parentWidget()) : false});
            widget = makeViewCell(item);
        } else {
            widget = makeButton(item);
        }
        widget->setProperty("itemIdentifier", id);
        m_itemWidgets.insert(&item, widget);
        addWidget(widget);
    }
    setUpdatesEnabled(true);
    // Places the new widgets now, so their frames can be read at once.
    if (QLayout* bandLayout = layout())
        bandLayout->activate();
    m_rebuilding = false;
}

QWidget* ToolbarBand::makeViewCell(ToolbarItem& item)
{
    QWidget* view = item.view();
    auto* cell = new QWidget(this);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);

    // The item's sizes bound the area the view gets; the view keeps its own
    // size inside it, centred.
    // A view nobody sized yet has the default size of a new widget; it gets
    // the size it asks for instead.
    QSize size = view->testAttribute(Qt::WA_Resized) && !view->size().isEmpty() ? view->size() : view->sizeHint();
    const QSize minSize = item.minSize().toSize();
    const QSize maxSize = item.maxSize().toSize();
    if (minSize.isValid() && !minSize.isEmpty())
        size = size.expandedTo(minSize);
    if (maxSize.isValid() && !maxSize.isEmpty())
        size = size.boundedTo(maxSize);
    auto* area = new QWidget(cell);
    area->setFixedSize(size);
    view->setParent(area);
    const QSize viewSize = (view->testAttribute(Qt::WA_Resized) ? view->size() : view->sizeHint()).boundedTo(size);
    view->setGeometry((size.width() - viewSize.width()) / 2, (size.height() - viewSize.height()) / 2,
                      viewSize.width(), viewSize.height());
    view->setEnabled(item.isEnabled());
    view->show();
    layout->addWidget(area, 0, Qt::AlignHCenter);
    if (showsLabels(m_toolbar->displayMode()) && !item.label().isEmpty()) {
        auto* label = new QLabel(item.label(), cell);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(Theme::font(FontRole::SmallSystem));
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    cell->setToolTip(item.toolTip());
    return cell;
}

QToolButton* ToolbarBand::makeButton(ToolbarItem& item)
{
    auto* button = new QToolButton(this);
    button->setText(item.label());
    button->setIcon(item.image());
    button->setToolTip(item.toolTip());
    button->setEnabled(item.isEnabled());
    button->setAutoRaise(true);
    switch (m_toolbar->displayMode()) {
    case NativeToolbar::IconOnly:
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case NativeToolbar::LabelOnly:
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    default:
        button->setToolButtonStyle(item.image().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        break;
    }
    ToolbarButton* owner = m_buttonOfItem ? m_buttonOfItem(&item) : nullptr;
    if (owner && owner->style() == ToolbarButton::Style::ToggleButton) {
        button->setCheckable(true);
        button->setChecked(owner->pushed());
    }
    if (owner && owner->dropDownMenu()
        && (owner->style() == ToolbarButton::Style::DropDown || owner->style() == ToolbarButton::Style::SeparateDropDown)) {
        button->setMenu(owner->dropDownMenu());
        button->setPopupMode(owner->style() == ToolbarButton::Style::DropDown ? QToolButton::InstantPopup
                                                                              : QToolButton::MenuButtonPopup);
    }
    // The item is looked up again on click: the band may have been rebuilt.
    const kx::ns::Handle handle = item.handle();
    connect(button, &QToolButton::clicked, this, [this, handle] {
        m_inUserAction = true;
        // A click comes from the event loop: a failure goes to the application.
        Application::atBoundary([handle] {
            if (ToolbarItem* clicked = ToolbarItem::fromHandle(handle))
                clicked->performAction();
        });
        m_inUserAction = false;
    });
    return button;
}

void ToolbarBand::applyInset()
{
    const int inset = m_insetOf ? m_insetOf() : 0;
    if (inset != m_inset)
        scheduleRebuild();
}

void ToolbarBand::paintEvent(QPaintEvent* event)
{
    // The window's style mask may change at any time; the band follows it
    // when it next draws.
    applyInset();
    QToolBar::paintEvent(event);
}

} // namespace kx::ui
