#include "app/controls/small/macOSCursors.h"

#include "app/core/appkit/AppKitModule.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/MouseCursor.h"

namespace macOSCursors {

namespace {

// The system cursor the class answers to the selector, converted once.
std::shared_ptr<kx::ui::MouseCursor> systemCursor(const char* selector)
{
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("NSCursor"));
    const QVariant cursor = kx::ns::sendMessage(cls, "performSelector:", {QByteArray(selector)});
    kx::ns::Object* native = kx::ns::objectFromValue(cursor);
    return native ? AppKit::radoCursorFromNSCursor(native) : nullptr;
}

// Made at the first call that finds the system's cursor, then kept for the run.
std::shared_ptr<kx::ui::MouseCursor> cached(std::shared_ptr<kx::ui::MouseCursor>& slot, const char* selector)
{
    if (!slot)
        slot = systemCursor(selector);
    return slot;
}

} // namespace

std::shared_ptr<kx::ui::MouseCursor> arrowCursor()
{
    static std::shared_ptr<kx::ui::MouseCursor> cursor;
    return cached(cursor, "arrowCursor");
}

std::shared_ptr<kx::ui::MouseCursor> contextualMenuCursor()
{
    static std::shared_ptr<kx::ui::MouseCursor> cursor;
    return cached(cursor, "contextualMenuCursor");
}

std::shared_ptr<kx::ui::MouseCursor> operationNotAllowedCursor()
{
    static std::shared_ptr<kx::ui::MouseCursor> cursor;
    return cached(cursor, "operationNotAllowedCursor");
}

std::shared_ptr<kx::ui::MouseCursor> dragCopyCursor()
{
    static std::shared_ptr<kx::ui::MouseCursor> cursor;
    return cached(cursor, "dragCopyCursor");
}

} // namespace macOSCursors
