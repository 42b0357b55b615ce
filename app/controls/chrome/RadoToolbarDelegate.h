// Native toolbar items that the framework cannot make. hack() patches the
// framework's toolbar delegate class once, so that item requests and
// will-add notices of every toolbar it serves come here; a toolbar whose
// window carries this control (registered from Open to Close) answers them
// through itemForIdentifier and willAddItem, every other toolbar keeps the
// framework's own answer, kept reachable under
// "oldtoolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:".
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"

#include <QString>

#include <cstdint>

class RadoToolbarDelegate : public kx::ui::NonVisualControl {
public:
    RadoToolbarDelegate();

    // Installs the patch; later calls do nothing.
    static void hack();
    static NSObjectToRadoMap* forwardingMap();

    bool Ready() const { return mReady; }
    std::int64_t toolbarHandle() const { return mToolbarHandle; }

    // Asks the window's toolbar to insert the item of that identifier at index;
    // the toolbar then asks its delegate for the item.
    virtual void insertItemWithItemIdentifier(const QString& identifier, std::int64_t index);

    // The item for an identifier as a native toolbar item handle, 0 for none.
    kx::ui::Event<std::int64_t(RadoToolbarDelegate&, const QString& identifier, bool willBeInserted)> itemForIdentifier{this, "itemForIdentifier"};
    kx::ui::Event<void(RadoToolbarDelegate&, std::int64_t item)> willAddItem{this, "willAddItem"};

    void Event_Open() override;
    void Event_Close() override;

    // The patched delegate methods (receiver, selector, arguments).
    static QVariant handleItemForIdentifier(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments);
    static QVariant handleToolbarWillAddItem(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments);

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<RadoToolbarDelegate>(); }

private:
    static RadoToolbarDelegate* controlOfToolbar(std::int64_t toolbar);
    std::int64_t itemFor(const QString& identifier, bool willBeInserted);
    void itemWillBeAdded(std::int64_t item);

    std::int64_t mToolbarHandle = 0;
    bool mReady = false;
};
