// Drives the program's shared preview panel: gives it a data source, shows
// and hides it, and asks it to reload its items.
//
// The panel gets its items from a native data-source object and asks the
// focused native windows and views whether they take control of it, so
// hack() registers the data-source class ("TWQLPreviewPanelDataSource") and
// adds the panel-control methods to the framework's five native window and
// view classes. Every such native call is routed through forwardingMap to
// the program object registered for the receiver. Only data-source controls
// enter the map: no window or view does, so the added control methods answer
// NO and do nothing, and the panel is driven through dataSource, reloadData
// and visible.
//
// Failures are debug lines in the system log, never shown to the user.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/foundation/Class.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"

#include <QVariant>

#include <cstdint>

namespace TWQLPreviewController {

// Program objects that take control of the panel.
class TWQLPreviewControllerDelegate {
public:
    virtual ~TWQLPreviewControllerDelegate() = default;
    virtual bool Quicklook_acceptsPanelControl(std::int64_t panel) = 0;
    virtual void Quicklook_beginPanelControl(std::int64_t panel) = 0;
    virtual void Quicklook_endPanelControl(std::int64_t panel) = 0;
};

// A non-visual control that owns one native data-source instance and asks
// its owner for the items when the panel wants them. Whether made in code or
// by a window's layout it gets exactly one instance, once hack() has run.
class TWQLPreviewPanelDataSource : public kx::ui::NonVisualControl {
public:
    TWQLPreviewPanelDataSource();
    ~TWQLPreviewPanelDataSource() override;

    // The owner's answers: the number of items, and the native object (a file
    // URL) of the item at an index, 0 for none.
    kx::ui::Event<std::int64_t(TWQLPreviewPanelDataSource&, std::int64_t panel)> numberOfItems{this, "numberOfItems"};
    kx::ui::Event<std::int64_t(TWQLPreviewPanelDataSource&, std::int64_t index, std::int64_t panel)> itemAtIndex{this, "itemAtIndex"};

    std::int64_t dataSourceHandle() const { return m_dataSourceHandle; }

    virtual void Constructor();
    virtual void Destructor();
    void Event_Open() override;
    void Event_Close() override;
    virtual std::int64_t handleNumberOfItems(std::int64_t panel);
    virtual std::int64_t handleItemAtIndex(std::int64_t index, std::int64_t panel);

    void create();
    void destroy();


protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWQLPreviewPanelDataSource>(); }

private:
    std::int64_t m_dataSourceHandle = 0;
};

// Installs the native methods and the data-source class; once per run.
void hack();
bool mHacked();
NSObjectToRadoMap* forwardingMap();
const kx::ns::Class* TWQLPreviewPanelDataSourceClass();

// Makes the control the panel's data source; nullptr clears it.
void dataSource(TWQLPreviewPanelDataSource* source);
void reloadData();
bool visible();
void visible(bool value);
// The shared panel, asked of the panel class on every use.
std::int64_t sharedPreviewPanel();

// The native entry points hack() installs: receiver, selector, arguments.
QVariant redirectAcceptsPreviewPanelControl(std::uint64_t receiver, const QByteArray& selector, const QVariantList& arguments);
QVariant redirectBeginPanelControl(std::uint64_t receiver, const QByteArray& selector, const QVariantList& arguments);
QVariant redirectEndPanelControl(std::uint64_t receiver, const QByteArray& selector, const QVariantList& arguments);
QVariant redirectNumberOfItems(std::uint64_t receiver, const QByteArray& selector, const QVariantList& arguments);
QVariant redirectItemAtIndex(std::uint64_t receiver, const QByteArray& selector, const QVariantList& arguments);

} // namespace TWQLPreviewController
