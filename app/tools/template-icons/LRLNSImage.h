// A layer that shows an AppKit image found by a name: an absolute file path,
// a path inside the program's resources, a named image, the icon of a file
// type (".pdf") or of a four-character type code. It composites with its
// blending and closes a transparency layer that the layer below left open.
#pragma once

#include "app/tools/template-icons/LRLayer.h"

#include "platform/core/DateTime.h"
#include "platform/foundation/Object.h"

#include <optional>

class LRLNSImage : public LRLayer {
public:
    LRLNSImage() = default;

    // Shared with the image lookup; the layer holds its own reference.
    kx::ns::Ref<kx::ns::Object> image;
    QString path;
    // Bottom-up coordinates of the drawing context.
    Foundation::NSRect dRect;
    Foundation::NSRect sRect;
    // Modification date of the file read at the last load from a file.
    std::optional<kx::DateTime> lastReadDate;

    // A name that finds nothing leaves no image; `path`, `sRect` and `dRect`
    // then keep their values. A resources path naming no file shows the error box.
    virtual void loadImage(const QString& name);
    virtual void reload() { loadImage(path); }

protected:
    void onLayoutUpdated(const Foundation::NSRect& rect, double surfaceHeight) override;
    void onPaint(kx::ns::Handle context, LROptions& options) override;
    void onStoreInJSON(kx::JSONItem& record) override;
    void onRestore(const kx::JSONItem& record) override;
};
