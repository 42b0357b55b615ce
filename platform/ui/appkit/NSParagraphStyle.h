// NSParagraphStyle as labels use it: the alignment only (AppKit's values on
// this platform: 0 left, 1 right, 2 centre, 3 justified, 4 natural).
// defaultParagraphStyle is one shared object; mutableCopy makes an
// NSMutableParagraphStyle, which answers setAlignment:.
#pragma once

#include "platform/foundation/NativeObject.h"

namespace kx::ui::appkit {

class NSParagraphStyle : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static const kx::ns::Class* mutableClass();
    static NSParagraphStyle* defaultStyle();
    static kx::ns::Ref<NSParagraphStyle> make(bool isMutable, int alignment = 4);

    int alignment() const { return m_alignment; }
    void setAlignment(int alignment) { m_alignment = alignment; }

private:
    NSParagraphStyle(const kx::ns::Class* cls, int alignment);
    int m_alignment;
};

// A paragraph style argument; nil otherwise.
NSParagraphStyle* paragraphStyleFromValue(const QVariant& value);

void installParagraphStyleMessages();

} // namespace kx::ui::appkit
