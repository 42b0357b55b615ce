// NSCursor: an image and a hot spot. The system cursors the class answers
// ("arrowCursor", "contextualMenuCursor", "operationNotAllowedCursor",
// "dragCopyCursor", "dragLinkCursor" and the framework's other kinds) are one
// object each, drawn by the framework's cursor art at 1 and 2 pixels per
// point; initWithImage:hotSpot: makes one of an image. set, push and pop
// change the framework's cursor for the system kinds.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/ui/art/Cursors.h"

#include <QPointF>

#include <optional>

namespace kx::ui::appkit {

class NSImage;

class NSCursor : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static NSCursor* system(kx::ui::CursorKind kind);
    static kx::ns::Ref<NSCursor> make(NSImage* image, QPointF hotSpot);

    NSImage* image() const;
    void setImage(NSImage* image, QPointF hotSpot);
    QPointF hotSpot() const { return m_hotSpot; }
    std::optional<kx::ui::CursorKind> kind() const { return m_kind; }

private:
    NSCursor();
    kx::ns::Ref<kx::ns::Object> m_image;
    QPointF m_hotSpot;
    std::optional<kx::ui::CursorKind> m_kind;
};

void installCursorMessages();

} // namespace kx::ui::appkit
