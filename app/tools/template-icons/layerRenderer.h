// The canvas a template icon is composed on: it owns the layer stack (index 0
// at the bottom), lays it out over a square icon rectangle centred in the
// canvas, paints it bottom first, lets the user select a layer and move it or
// change its scale with the mouse while the pointer hovers, gives and takes
// the stack as JSON, and renders it off screen into a square image for each
// size of an icon file.
//
// Coordinates are whole points of the canvas, top-down. The hover marks (the
// icon rectangle's outline, the selected layer's position label, dot, outline
// and scale control) show only while hovering; the scale control's box is the
// one last painted and answers presses even after the marks went away.
#pragma once

#include "app/tools/template-icons/LRLayer.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CGImage.h"

#include "platform/core/JSONItem.h"
#include "platform/ui/controls/Canvas.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class layerRenderer : public kx::ui::Canvas {
public:
    layerRenderer();

    // The stack, bottom first; the editor reads and changes it directly.
    std::vector<std::shared_ptr<LRLayer>> item;
    std::int64_t miconSize = 512;
    // The icon rectangle: on screen an iconSize square centred in the canvas,
    // (0, 0, size, size) during an off-screen render.
    Foundation::NSRect dRect;
    bool mmouseIN = false;
    std::shared_ptr<LRLayer> selectedLayer;
    // Press point minus the pressed layer's centre.
    Foundation::NSSize dragOffSet;
    bool allowDrag = false;
    Foundation::NSPoint dragPreviousPos;
    Foundation::NSRect resizeBox;
    // 0 moves the selected layer, 1 changes its scale.
    int dragWhat = 0;

    std::int64_t iconSize() const { return miconSize; }
    // Lays out and requests a repaint.
    void setIconSize(std::int64_t size);
    bool mouseIN() const { return mmouseIN; }
    // Requests a repaint, also when the value stays.
    void setMouseIN(bool hovering);

    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    // True takes the press: on the scale control or on a layer now selected.
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    void Event_MouseUp(int x, int y) override;

    virtual void updateLayout();
    // The stack as a JSON array of the layers' records, bottom first; "{}"
    // (an empty object) when there are none.
    virtual kx::JSONItem data();
    virtual std::int64_t count() const { return std::int64_t(item.size()); }
    // Appends the layers the value's records describe (records of unknown
    // classes are skipped), then lays out and repaints. A broken record ends
    // it with its error; the layers appended before it stay.
    virtual void setData(const kx::JSONItem& value);
    // The lowest layer whose identifier matches, letter case ignored.
    virtual std::shared_ptr<LRLayer> findViaIdentifier(const QString& identifier) const;
    // Every occurrence of that very layer; neither lays out nor repaints.
    virtual void remove(const std::shared_ptr<LRLayer>& layer);
    // The stack in a new sRGB image of size × scale pixels a side, owned by
    // the caller. The on-screen layout is back when it returns, also when a
    // layer raises. Scales 1 and 2 place the stack in the bitmap (the
    // transform is the same for others).
    virtual std::unique_ptr<Foundation::CGImage> renderAsCGImage(std::int64_t size, double scale);
    virtual void deleteAllLayers();

    // "-###%": the value times 100, rounded half away from zero, with a percent sign.
    static QString percentText(double value);

private:
    bool inResizeBox(int x, int y) const;
    // The scale control's value at x, limited to lowest … 2.
    void scaleTo(int x, double lowest);
    void drawMarks(kx::ui::PaintContext& g);
};
