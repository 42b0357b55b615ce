// What the visual-effect view and sidebar tests share: the GUI fixture with
// the AppKit layer and the kit started at an emulated system version, the
// notification bus on a manual clock, and a window with a white background.
#pragma once

#include "tests/app/controls/ControlsKit.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSColor.h"

#include <QColor>

#include <cmath>
#include <cstdlib>

namespace kxtest {

class EffectViewTest : public KitWindowTest {
protected:
    EffectViewTest() : KitWindowTest(400, 300) {}

    void forgetKitState() override { kx::ui::appkit::setCurrentDrawingAppearanceName({}); }

    QList<kx::ns::Handle> subviews(kx::ns::Handle view)
    {
        QList<kx::ns::Handle> handles;
        for (const QVariant& value : kx::ns::sendMessage(view, "subviews").toList())
            handles << kx::ns::handleFromValue(value);
        return handles;
    }

    static QColor over(const QColor& top, const QColor& below)
    {
        const double a = top.alphaF();
        auto mix = [&](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
        return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
    }
    // The separator colour as it lands on white.
    static QColor separatorOnWhite()
    {
        auto* color = dynamic_cast<kx::ui::appkit::NSColor*>(AppKit::NSColor_seperatorColorToUse());
        return color ? over(color->resolved(), Qt::white) : QColor();
    }
    static bool near(const QColor& a, const QColor& b, int tolerance = 2)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

} // namespace kxtest
