// What the user chose for the application-icon template: fore and back
// colour, colour mode (0 solid, 1 linear, 2 radial gradient), angle and
// template clamping, with a ready gradient of the two colours for the
// gradient modes. One object per icon editor, shared by reference with the
// template layer and the option controls.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/JSONItem.h"

#include <QString>

class appIconSettings {
public:
    // Opaque generic-RGB white, one colour object held as both colours.
    appIconSettings();

    CoreGraphics::Color* foreColor() const { return mforeColor.get(); }
    void setForeColor(kx::ns::Ref<CoreGraphics::Color> color);
    CoreGraphics::Color* backColor() const { return mbackColor.get(); }
    void setBackColor(kx::ns::Ref<CoreGraphics::Color> color);
    int mode() const { return mmode; }
    void setMode(int mode);
    CoreGraphics::Gradient* gradient() const { return mgradient.get(); }
    void setGradient(kx::ns::Ref<CoreGraphics::Gradient> gradient) { mgradient = std::move(gradient); }
    bool clampingDisabled() const { return mclampingDisabled; }
    void setClampingDisabled(bool disabled) { mclampingDisabled = disabled; }

    double angle = 0;

    // Back colour at 0.1, fore colour at 0.9, in sRGB.
    void updateGradient();

    // Keys only where they differ from a new object's defaults (colours always).
    kx::JSONItem JSONValue() const;
    // Applies what the stored form holds over the present state; absent keys
    // leave their property. A none item raises kx::NilObjectException.
    void setJSONValue(const kx::JSONItem& value);

    static QString CGColorAsString(const CoreGraphics::Color* color);
    static kx::ns::Ref<CoreGraphics::Color> CGColorCreateFromString(const QString& text);

private:
    kx::ns::Ref<CoreGraphics::Color> mforeColor;
    kx::ns::Ref<CoreGraphics::Color> mbackColor;
    int mmode = 0;
    kx::ns::Ref<CoreGraphics::Gradient> mgradient;
    bool mclampingDisabled = false;
};
