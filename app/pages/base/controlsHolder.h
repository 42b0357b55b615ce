// The base of every settings page of the document window: a stack view row
// that is filled from a document in one call (displayData), during which the
// page writes nothing back, and that turns the row's open, close and resize
// into the page's own open, layout and close. A page finds its document
// through the window that holds it, on every use; the class stores nothing.
//
// The page's events are slots under their own names ("displayData",
// "updateRequiredFields", "updateLayout"; the members carry an Event suffix,
// as the operations have those names) raised by the Event_ methods, beside
// the row's Open and Close. An event nobody handles is skipped and the other
// steps still run.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "shared/kit/NotificationBus.h"

#include <memory>

class kestrixDocument;
class ShellDocumentWindow;

class controlsHolder : public TWStackViewItem, public twNotificationListener {
public:
    controlsHolder();
    ~controlsHolder() override;

    // Raises the page's updateRequiredFields event; pages call it with true
    // after a user change that can move a required-field mark.
    virtual void updateRequiredFields(bool animate);
    // The document window that holds the page; none outside one.
    virtual ShellDocumentWindow* scriptEditor() const;
    // That window's document; none outside a document window or before one
    // is bound.
    virtual std::shared_ptr<kestrixDocument> document() const;
    // Fills the page: updating on, the displayData event, the
    // updateRequiredFields event with false, updating off (off, not back to
    // what it was). An exception from a handler passes through with updating
    // still on.
    virtual void displayData(const std::shared_ptr<kestrixDocument>& document);
    // Raises the page's updateLayout event.
    virtual void updateLayout();
    // The page listens for nothing itself.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // The page's events.
    kx::ui::Event<void(controlsHolder&, bool animate)> updateRequiredFieldsEvent{this, "updateRequiredFields"};
    kx::ui::Event<void(controlsHolder&)> updateLayoutEvent{this, "updateLayout"};
    kx::ui::Event<void(controlsHolder&, const std::shared_ptr<kestrixDocument>& document)> displayDataEvent{
        this, "displayData"};

    virtual void Event_updateRequiredFields(bool animate) { updateRequiredFieldsEvent.raise(*this, animate); }
    virtual void Event_updateLayout() { updateLayoutEvent.raise(*this); }
    virtual void Event_displayData(const std::shared_ptr<kestrixDocument>& document)
    {
        displayDataEvent.raise(*this, document);
    }

    // The row's open raises the page's Open, then updateLayout; its close
    // stops the page listening on the bus, then raises the page's Close;
    // every resize lays the page out.
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Resizing() override;
};
