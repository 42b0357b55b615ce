// The base of every layer of a template icon: where the layer sits in the
// icon rectangle (centre as fractions, size as a factor), how it composites,
// its names, its laid-out rectangle, hit tests and its JSON record. What a
// layer draws and its own record keys come from the subclass through the four
// event virtuals, which do nothing here.
#pragma once

#include "app/tools/template-icons/LROptions.h"

#include "shared/bridge/FoundationStructures.h"

#include "platform/core/JSONItem.h"
#include "platform/foundation/Class.h"

#include <QString>

#include <cstdint>
#include <memory>

class LRLayer {
public:
    virtual ~LRLayer() = default;

    // Laid-out rectangle in points of the drawing surface, top-down.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double scale = 1.0;
    double centerX = 0.5;
    double centerY = 0.5;
    QString displayName;
    QString identifier;
    // A compositing operation by AppKit's number: 2 source over, 5 source atop, 14 multiply.
    std::int64_t blending = 2;

    // The context is borrowed for the call.
    void draw(kx::ns::Handle context, LROptions& options);
    kx::JSONItem JSONItem();
    // `rect` is the icon rectangle (top-down); `surfaceHeight` turns a
    // rectangle into the context's bottom-up coordinates.
    void layoutUpdated(const Foundation::NSRect& rect, double surfaceHeight);
    // Reads the common keys: "centerX", "centerY" and "scale" are required
    // (kx::KeyNotFoundException naming the key; those read before it stay),
    // the names and blending optional. Does not lay the layer out.
    void setJSONItem(const kx::JSONItem& record);
    Foundation::NSPoint actualCenter() const;
    // A layer of the class the record's "_class" tag names ("LRLCGImage",
    // "LRLNSImage", "LRLBSApp", letter case ignored), restored from the
    // record; none for another tag. No "_class" raises kx::KeyNotFoundException,
    // a none record kx::NilObjectException.
    static std::shared_ptr<LRLayer> createFromJSONItem(const kx::JSONItem& record);
    // All four edges count as inside.
    bool isWithin(double x, double y) const;

protected:
    LRLayer() = default;

    virtual void onStoreInJSON(kx::JSONItem& record) { (void)record; }
    virtual void onLayoutUpdated(const Foundation::NSRect& rect, double surfaceHeight) { (void)rect; (void)surfaceHeight; }
    virtual void onPaint(kx::ns::Handle context, LROptions& options) { (void)context; (void)options; }
    virtual void onRestore(const kx::JSONItem& record) { (void)record; }
};
