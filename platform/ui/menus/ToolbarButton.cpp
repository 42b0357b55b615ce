/*
 * Holds a button's properties and keeps the item made last for it in step with them. The setters
 * here store a value and call applyToItem, which copies what the item models and then tells the
 * toolbar; until makeItem has run, values are just stored. A press travels the other way, from the
 * item's action into Push.
 */
#include "platform/ui/menus/ToolbarButton.h"

#include "platform/ui/menus/Toolbar.h"

#include <QMenu>

#include <atomic>

namespace kx::ui {

namespace {

QString newIdentifier()
{
    // Pre-increment makes the first identifier end in 1, and the atomic keeps two threads from
    // drawing the same number.
    static std::atomic<int> serial{0};
    return QStringLiteral("RDOToolbarButton.%1").arg(++serial);
}

} // namespace

ToolbarButton::ToolbarButton() : m_identifier(newIdentifier())
{
}

ToolbarButton::ToolbarButton(const QString& caption, Style style) : m_caption(caption), m_style(style), m_identifier(newIdentifier())
{
}

ToolbarButton::~ToolbarButton()
{
    // An item still shown outlives its button; it no longer acts for it.
    if (m_item)
        m_item->setAction({});
}

QString ToolbarButton::itemIdentifier() const
{
    switch (m_style) {
    case Style::Separator:
        return ToolbarItem::SeparatorIdentifier;
    case Style::Space:
        return ToolbarItem::SpaceIdentifier;
    case Style::FlexibleSpace:
        return ToolbarItem::FlexibleSpaceIdentifier;
    default:
        return m_identifier;
    }
}

void ToolbarButton::setCaption(const QString& caption)
{
    m_caption = caption;
    applyToItem();
}

void ToolbarButton::setIcon(const QIcon& icon)
{
    m_icon = icon;
    applyToItem();
}

void ToolbarButton::setHelpTag(const QString& text)
{
    m_helpTag = text;
    applyToItem();
}

void ToolbarButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    applyToItem();
}

void ToolbarButton::setVisible(bool visible)
{
    m_visible = visible;
    applyToItem();
}

void ToolbarButton::setPushed(bool pushed)
{
    m_pushed = pushed;
    applyToItem();
}

QMenu* ToolbarButton::dropDownMenu() const
{
    return m_menu.data();
}

void ToolbarButton::setDropDownMenu(QMenu* menu)
{
    m_menu = menu;
    applyToItem();
}

void ToolbarButton::Push()
{
    // The check comes before the flip, so a disabled toggle keeps its state; handlers of Action
    // already see the new one.
    if (!m_enabled)
        return;
    if (m_style == Style::ToggleButton)
        setPushed(!m_pushed);
    Action.raise(*this);
    if (m_toolbar)
        m_toolbar->Event_Action(*this);
}

kx::ns::Ref<ToolbarItem> ToolbarButton::makeItem()
{
    // The earlier item may still be held elsewhere, and its action captures this button, so it is
    // cleared before a new item takes over.
    if (m_item)
        m_item->setAction({});
    m_item = ToolbarItem::make(itemIdentifier());
    applyToItem();
    m_item->setAction([this](ToolbarItem&) { Push(); });
    return m_item;
}

void ToolbarButton::applyToItem()
{
    if (!m_item)
        return;
    m_item->setLabel(m_caption);
    m_item->setPaletteLabel(m_caption);
    m_item->setImage(m_icon);
    m_item->setToolTip(m_helpTag);
    m_item->setEnabled(m_enabled);
    m_item->setVisible(m_visible);
    // The pushed state and the menu have no counterpart on the item; this call is how the toolbar
    // hears of them.
    if (m_toolbar)
        m_toolbar->buttonChanged(*this);
}

} // namespace kx::ui
