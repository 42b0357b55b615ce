// The framework's toolbar button: a caption, an icon, a help tag, enabled, a
// style (push, toggle, drop-down menu, or one of the spaces), a pressed state
// for toggles and a drop-down menu. On the native side each button is a
// toolbar item that the toolbar's delegate makes for the button's identifier;
// the button keeps the item it made last in step with its properties.
// Pressing it raises the button's Action, then its toolbar's.
#pragma once

#include "platform/ui/kernel/Event.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QIcon>
#include <QPointer>
#include <QString>

class QMenu;

namespace kx::ui {

class Toolbar;

class ToolbarButton : public EventSource {
public:
    enum class Style {
        PushButton = 0,
        Separator = 1,
        ToggleButton = 2,
        DropDown = 3,
        SeparateDropDown = 4,
        Space = 5,
        FlexibleSpace = 6,
    };

    ToolbarButton();
    explicit ToolbarButton(const QString& caption, Style style = Style::PushButton);
    ~ToolbarButton() override;

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    QString helpTag() const { return m_helpTag; }
    void setHelpTag(const QString& text);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    Style style() const { return m_style; }
    void setStyle(Style style) { m_style = style; }
    // A toggle's state; setting it by code raises nothing.
    bool pushed() const { return m_pushed; }
    void setPushed(bool pushed);
    // The menu a drop-down button shows; the button does not own it.
    QMenu* dropDownMenu() const;
    void setDropDownMenu(QMenu* menu);

    // The identifier its items are made for: a standard space identifier for
    // the space styles, else one of its own, unique in the program.
    QString itemIdentifier() const;
    // The item made for it last (nil before its toolbar made one).
    ToolbarItem* item() const { return m_item.get(); }
    Toolbar* toolbar() const { return m_toolbar; }

    // Presses it as the user does (disabled: nothing); a toggle flips first.
    void Push();

    Event<void(ToolbarButton&)> Action{this, "Action"};

private:
    friend class Toolbar;
    // The framework delegate's item for this button, configured from it.
    kx::ns::Ref<ToolbarItem> makeItem();
    void applyToItem();

    QString m_name;
    QString m_caption;
    QIcon m_icon;
    QString m_helpTag;
    bool m_enabled = true;
    bool m_visible = true;
    Style m_style = Style::PushButton;
    bool m_pushed = false;
    QPointer<QMenu> m_menu;
    QString m_identifier;
    kx::ns::Ref<ToolbarItem> m_item;
    Toolbar* m_toolbar = nullptr;
};

} // namespace kx::ui
