// Helpers of the AppKit tests: messages by name, views made by code, a shown
// window whose content view is a known size.
#pragma once

#include "platform/foundation/Runtime.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QRectF>

#include <memory>

namespace appkittest {

using kx::ns::Handle;

inline const kx::ns::Class* cls(const char* name)
{
    return kx::ns::Class::named(QLatin1String(name));
}

inline QVariant send(Handle receiver, const char* selector, const QVariantList& arguments = {})
{
    return kx::ns::sendMessage(receiver, selector, arguments);
}

inline QVariant send(const char* className, const char* selector, const QVariantList& arguments = {})
{
    return kx::ns::sendMessage(cls(className), selector, arguments);
}

// To the object in a value (a Ref or a live object's handle).
inline QVariant sendTo(const QVariant& object, const char* selector, const QVariantList& arguments = {})
{
    return kx::ns::sendMessage(kx::ns::objectFromValue(object), selector, arguments);
}

inline Handle handle(const QVariant& value)
{
    return kx::ns::handleFromValue(value);
}

// [[NSClass alloc] initWithFrame:frame]
inline Handle makeView(const char* className, const QRectF& frame)
{
    const Handle made = handle(send(className, "alloc"));
    return handle(send(made, "initWithFrame:", {frame}));
}

// A shown window with a content view of the size given.
struct ShownWindow {
    explicit ShownWindow(int width = 400, int height = 300)
    {
        kx::ui::appkit::install();
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, width, height);
        window->Show();
        QApplication::processEvents();
        content = handle(send(window->handle(), "contentView"));
    }
    ~ShownWindow()
    {
        if (window)
            window->Close();
    }
    std::shared_ptr<kx::ui::Window> window;
    Handle content = 0;
};

} // namespace appkittest
