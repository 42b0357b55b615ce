// A toolbar item as the native side models it ("NSToolbarItem"): an
// identifier, a label and a palette label, a view or a plain button (image and
// label), minimum and maximum sizes for a view, the navigational flag, the
// menu-form representation shown when the item does not fit, enabled, and the
// action run when the user presses it. Items are reference counted; a toolbar
// holds a reference to each item it shows, and code that makes one by
// identifier hands it over by its handle. Every change is reported to the
// toolbar holding the item, which lays its band out again.
//
// The standard identifiers name spaces the toolbar draws itself.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QIcon>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;

namespace kx::ui {

class NativeToolbar;

class ToolbarItem : public kx::ns::NativeObject {
public:
    static const QString FlexibleSpaceIdentifier; // "NSToolbarFlexibleSpaceItem"
    static const QString SpaceIdentifier;         // "NSToolbarSpaceItem"
    static const QString SeparatorIdentifier;     // "NSToolbarSeparatorItem"

    // The "NSToolbarItem" class, with its native methods installed.
    static const kx::ns::Class* nativeClass();
    static kx::ns::Ref<ToolbarItem> make(const QString& identifier);
    // The item behind a handle, or nil when the handle is not a live item.
    static ToolbarItem* fromHandle(kx::ns::Handle handle);

    QString itemIdentifier() const { return m_identifier; }
    // Gives an item made by alloc its identifier; an item keeps its first one.
    void initWithItemIdentifier(const QString& identifier);
    bool isSpace() const;

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    // The label in the customisation palette; the label while none is set.
    QString paletteLabel() const { return m_paletteLabel.isNull() ? m_label : m_paletteLabel; }
    void setPaletteLabel(const QString& label);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& text);
    QIcon image() const { return m_image; }
    void setImage(const QIcon& image);

    // The view shown in place of a button; it stays owned by whoever made it
    // (the toolbar only borrows it while it shows it). Nil: a button.
    QWidget* view() const { return m_view; }
    void setView(QWidget* view);
    // A view by its native handle (a control's); a handle that is no live
    // widget clears the view.
    void setViewHandle(kx::ns::Handle handle);

    // Sizes of the view in points; empty sizes leave the view's own size.
    QSizeF minSize() const { return m_minSize; }
    QSizeF maxSize() const { return m_maxSize; }
    void setMinSize(const QSizeF& size);
    void setMaxSize(const QSizeF& size);

    bool isNavigational() const { return m_navigational; }
    void setNavigational(bool navigational);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // The menu item that stands for the item when it does not fit; made on
    // first use, with the label as its text. Hiding it leaves the item out of
    // the overflow menu.
    QAction* menuFormRepresentation();

    // Run when the user presses the item (a button, or a view's own action
    // where the view reports one).
    void setAction(std::function<void(ToolbarItem&)> action) { m_action = std::move(action); }
    bool hasAction() const { return static_cast<bool>(m_action); }
    void performAction();

    // The toolbar that holds it, nil before it is added and after removal.
    NativeToolbar* toolbar() const { return m_toolbar; }

protected:
    explicit ToolbarItem(const QString& identifier);
    // An item of a subclass of the item class.
    ToolbarItem(const QString& identifier, const kx::ns::Class* cls);
    ~ToolbarItem() override;

private:
    friend class NativeToolbar;
    void changed();

    QString m_identifier;
    QString m_label;
    QString m_paletteLabel;
    QString m_toolTip;
    QIcon m_image;
    QPointer<QWidget> m_view;
    QSizeF m_minSize;
    QSizeF m_maxSize;
    bool m_navigational = false;
    bool m_enabled = true;
    bool m_visible = true;
    std::unique_ptr<QAction> m_menuForm;
    std::function<void(ToolbarItem&)> m_action;
    NativeToolbar* m_toolbar = nullptr;
};

} // namespace kx::ui
