// The application-icon template layer: the program's application-icon
// artwork with its shadow, its shape filled with the settings' colour or
// gradient inside a transparency layer that stays open for the layer above,
// so that layer's image can be clamped to the shape.
#pragma once

#include "app/tools/template-icons/LRLayer.h"

#include "platform/foundation/Object.h"

#include <memory>

class appIconSettings;

class LRLBigSurApplication2 : public LRLayer {
public:
    // Loads both artworks from the program's resources.
    LRLBigSurApplication2();

    kx::ns::Ref<kx::ns::Object> bigSurIconWithShadow;
    kx::ns::Ref<kx::ns::Object> bigSurMask;
    // Bottom-up coordinates of the drawing context.
    Foundation::NSRect dRect;
    Foundation::NSRect sRect;
    // Shared with the editor and the option controls; none until set.
    std::shared_ptr<appIconSettings> settings;

    double radius() const { return m_radius; }
    Foundation::NSPoint center() const { return m_center; }

protected:
    void onLayoutUpdated(const Foundation::NSRect& rect, double surfaceHeight) override;
    void onPaint(kx::ns::Handle context, LROptions& options) override;
    void onStoreInJSON(kx::JSONItem& record) override;

private:
    double m_radius = 0;
    Foundation::NSPoint m_center;
};
