// NSBezierPath as far as the program draws with it: rectangles and rounded
// rectangles (platform coordinates, y up) filled on the current graphics
// context with its fill colour.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QPainterPath>

namespace kx::ui::appkit {

class NSBezierPath : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSBezierPath> withPath(const QPainterPath& path);
    const QPainterPath& path() const { return m_path; }

private:
    explicit NSBezierPath(const QPainterPath& path);
    QPainterPath m_path;
};

// Class messages bezierPathWithRect: and bezierPathWithRoundedRect:xRadius:yRadius:,
// instance message fill (once).
void installBezierPathMessages();

} // namespace kx::ui::appkit
