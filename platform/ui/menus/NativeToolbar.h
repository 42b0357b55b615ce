// The native side of a window's toolbar ("NSToolbar"): the items it shows, in
// order, each made by identifier through the toolbar's delegate. Inserting by
// identifier asks the delegate's toolbar:itemForItemIdentifier:
// willBeInsertedIntoToolbar: and, when an item comes back, tells the delegate
// toolbarWillAddItem: before adding it; both go through the delegate's class's
// method table, so code may replace them. The delegate is not retained (a
// delegate that has gone reads as none and makes no items).
//
// Display and size modes are kept here and honoured by the band that draws
// the toolbar, which hears every change through the change handler.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QList>
#include <QString>

#include <functional>

namespace kx::ui {

class NativeToolbar : public kx::ns::NativeObject {
public:
    enum DisplayMode { DisplayModeDefault = 0, IconAndLabel = 1, IconOnly = 2, LabelOnly = 3 };
    enum SizeMode { SizeModeDefault = 0, Regular = 1, Small = 2 };

    // The "NSToolbar" class, with its native methods installed.
    static const kx::ns::Class* nativeClass();
    static kx::ns::Ref<NativeToolbar> make(const QString& identifier);
    static NativeToolbar* fromHandle(kx::ns::Handle handle);

    QString identifier() const { return m_identifier; }
    kx::ns::Handle delegate() const { return m_delegate; }
    void setDelegate(kx::ns::Handle delegate) { m_delegate = delegate; }

    const QList<kx::ns::Ref<ToolbarItem>>& items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }
    ToolbarItem* itemAt(int index) const;
    int indexOf(const ToolbarItem* item) const;

    // Makes the item through the delegate and inserts it at index (0 to the
    // number of items). Answers the item; nil when the index is out of range,
    // the delegate made none, or the item is in the toolbar already.
    ToolbarItem* insertItemWithItemIdentifier(const QString& identifier, int index);
    // Out of range does nothing.
    void removeItemAtIndex(int index);

    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    int sizeMode() const { return m_sizeMode; }
    void setSizeMode(int mode);
    bool showsBaselineSeparator() const { return m_showsBaselineSeparator; }
    void setShowsBaselineSeparator(bool shows);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // Told after every change of the items, of an item or of a mode.
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

protected:
    explicit NativeToolbar(const QString& identifier);
    ~NativeToolbar() override;

private:
    friend class ToolbarItem;
    void itemChanged(ToolbarItem* item);
    void changed();

    QString m_identifier;
    kx::ns::Handle m_delegate = 0;
    QList<kx::ns::Ref<ToolbarItem>> m_items;
    int m_displayMode = DisplayModeDefault;
    int m_sizeMode = SizeModeDefault;
    bool m_showsBaselineSeparator = true;
    bool m_visible = true;
    std::function<void()> m_changeHandler;
};

} // namespace kx::ui
