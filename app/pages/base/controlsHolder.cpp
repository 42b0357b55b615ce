#include "app/pages/base/controlsHolder.h"

#include "app/core/kit/ShellDocumentWindow.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/windows/Window.h"

controlsHolder::controlsHolder() = default;

controlsHolder::~controlsHolder() = default;

void controlsHolder::updateRequiredFields(bool animate)
{
    Event_updateRequiredFields(animate);
}

ShellDocumentWindow* controlsHolder::scriptEditor() const
{
    return dynamic_cast<ShellDocumentWindow*>(trueWindow());
}

std::shared_ptr<kestrixDocument> controlsHolder::document() const
{
    ShellDocumentWindow* window = scriptEditor();
    return window ? window->document() : nullptr;
}

void controlsHolder::displayData(const std::shared_ptr<kestrixDocument>& document)
{
    updating = true;
    Event_displayData(document);
    Event_updateRequiredFields(false);
    updating = false;
}

void controlsHolder::updateLayout()
{
    Event_updateLayout();
}

void controlsHolder::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    Q_UNUSED(name)
    Q_UNUSED(value)
    Q_UNUSED(sender)
}

void controlsHolder::Event_Open()
{
    TWStackViewItem::Event_Open();
    Event_updateLayout();
}

void controlsHolder::Event_Close()
{
    twNotificationCenter::stopListening(this);
    TWStackViewItem::Event_Close();
}

void controlsHolder::Event_Resized()
{
    TWStackViewItem::Event_Resized();
    Event_updateLayout();
}

void controlsHolder::Event_Resizing()
{
    TWStackViewItem::Event_Resizing();
    Event_updateLayout();
}
