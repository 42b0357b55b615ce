// A layer that shows the largest image of an image file, fitted into its
// laid-out rectangle and centred there, drawn in the context's current blend
// mode. It closes a transparency layer that the layer below left open.
#pragma once

#include "app/tools/template-icons/LRLayer.h"

#include "shared/bridge/gui/CGImage.h"

#include "platform/core/FileItem.h"

#include <memory>

class LRLCGImage : public LRLayer {
public:
    LRLCGImage() = default;

    // Shared with whoever else shows it; none until a load succeeds.
    std::shared_ptr<Foundation::CGImage> image;
    kx::FileItem file;
    // Bottom-up coordinates of the drawing context.
    Foundation::NSRect dRect;

    // A file without a readable image leaves no image; `file` is set either way.
    virtual void loadImage(const kx::FileItem& file);

protected:
    void onLayoutUpdated(const Foundation::NSRect& rect, double surfaceHeight) override;
    void onPaint(kx::ns::Handle context, LROptions& options) override;
    void onStoreInJSON(kx::JSONItem& record) override;
    void onRestore(const kx::JSONItem& record) override;
};
