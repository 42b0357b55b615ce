// The visual-effect canvas: material clean-up per system version, values
// stored before Open and applied after, the border's inset and frame line,
// the controls moved into the effect view and back in their order, and an
// owner's Paint never reached.
#include "app/controls/wrappers/NSVisualEffectView.h"

#include "tests/app/controls/wrappers/EffectViewFixture.h"

#include "platform/ui/kernel/Event.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSVisualEffectView.h"
#include "platform/ui/appkit/NativeView.h"

namespace {

using AppKit::NSVisualEffectMaterialValue;
using Material = AppKit::NSVisualEffectMaterialValue;

// Controls go in while the window is still closed, the test sets their properties, and
// window->Show() then makes the native views. The wrapper's getters and the native view can give
// different answers, so the tests read both sides.
class NSVisualEffectViewTest : public kxtest::EffectViewTest {
protected:
    // The window owns the control, so the returned pointer is borrowed and must not be deleted.
    // The control has no native view until the window is shown, which leaves room to set
    // properties first.
    NSVisualEffectView* addView(int left, int top, int width, int height)
    {
        auto* view = window->addControl(std::make_unique<NSVisualEffectView>());
        view->setFrame(left, top, width, height);
        return view;
    }
    // Asks the native view rather than the wrapper's material(), because the two may differ:
    // content background on 10.13 reads 0 here while the property still says contentBackground. It
    // needs the handle, so call it after Show.
    static qlonglong nativeMaterial(const NSVisualEffectView& view)
    {
        return kx::ns::sendMessage(view.NSVisualEffectViewHandle, "material").toLongLong();
    }
};

TEST_F(NSVisualEffectViewTest, SanitizeMaterialFollowsTheSystemVersion)
{
    struct Row {
        int material;
        int at1010, at1011, at1013, at1014, at145;
    };
    // A row holds the number asked for, then the number expected at each version. For example, 10
    // at 10.13 falls back to 0 but at 10.14 stays 10. The 14 row is kept even at 10.10: numbers
    // are dropped for being known as too new, not for being unknown.
    const Row rows[] = {
        {7, 0, 7, 7, 7, 7},       // sidebar: from 10.11
        {6, 0, 6, 6, 6, 6},       // popover
        {9, 0, 9, 9, 9, 9},       // ultra dark
        {10, 0, 0, 0, 10, 10},    // header view: from 10.14
        {18, 0, 0, 0, 18, 18},    // content background
        {22, 0, 0, 0, 22, 22},    // under-page background
        {3, 3, 3, 3, 3, 3},       // title bar: always
        {0, 0, 0, 0, 0, 0},       // appearance-based
        {14, 14, 14, 14, 14, 14}, // a number AppKit has no name for passes
    };
    // Pairs a version with the Row member that holds its results, so row.*column below picks the
    // right one. A new version needs both a Row column and an entry here. 14.5 also checks that a
    // higher major number counts as later than 10.14.
    const std::pair<const char*, int Row::*> versions[] = {
        {"10.10", &Row::at1010}, {"10.11", &Row::at1011}, {"10.13", &Row::at1013}, {"10.14", &Row::at1014}, {"14.5", &Row::at145},
    };
    for (const auto& [version, column] : versions) {
        // The version is set before the rows run, because sanitizeMaterial takes no version
        // argument and gets it from the surroundings.
        startAt(QString::fromLatin1(version));
        for (const Row& row : rows)
            EXPECT_EQ(static_cast<int>(NSVisualEffectView::sanitizeMaterial(static_cast<Material>(row.material))), row.*column)
                << "material " << row.material << " at " << version;
    }
}

TEST_F(NSVisualEffectViewTest, ValuesAreStoredUntilOpenAndAppliedThere)
{
    // 10.13 lies before content background (10.14), so the stored material and the one applied
    // must come out different.
    startAt(QStringLiteral("10.13"));
    auto* view = addView(10, 10, 200, 40);
    view->setMaterial(Material::contentBackground);
    view->setBlending(AppKit::NSVisualEffectViewBlendingModeValue::withinWindow);
    view->setState(AppKit::NSVisualEffectViewStateValue::inactive);
    view->setEmphasized(true);
    view->setHasBorder(true);
    // Starts at 0 and is filled inside the handler. If Open came before the native view was made,
    // it would stay 0 and the comparison with the non-zero handle below would fail.
    kx::ns::Handle atOpen = 0;
    view->Open.attach([&](kx::ui::Control&) { atOpen = view->NSVisualEffectViewHandle; });
    EXPECT_EQ(view->NSVisualEffectViewHandle, 0u);
    EXPECT_TRUE(view->emphasized()) << "the stored value before Open";

    window->Show();
    // The remaining checks send messages to this handle, hence the ASSERT: without a native view
    // they would have nothing to ask.
    const kx::ns::Handle effect = view->NSVisualEffectViewHandle;
    ASSERT_NE(effect, 0u);
    EXPECT_EQ(atOpen, effect) << "the owner's Open comes after the native view";
    EXPECT_EQ(kx::ns::NativeHandles::classOf(effect)->name(), QStringLiteral("NSVisualEffectView"));
    EXPECT_EQ(nativeMaterial(*view), 0) << "content background is not there before 10.14";
    EXPECT_EQ(view->material(), Material::contentBackground) << "the property keeps what was asked";
    EXPECT_EQ(kx::ns::sendMessage(effect, "blendingMode").toInt(), 1);
    EXPECT_EQ(kx::ns::sendMessage(effect, "state").toInt(), 2);
    EXPECT_EQ(kx::ns::sendMessage(effect, "isEmphasized"), QVariant(true));
    // 18 is AppKit's width-sizable (2) plus height-sizable (16). It has nothing to do with
    // material 18, content background.
    EXPECT_EQ(kx::ns::sendMessage(effect, "autoresizingMask").toInt(), 18);
    EXPECT_EQ(kx::ns::sendMessage(effect, "wantsLayer"), QVariant(true));
    // The border takes one point on each side: origin (1, 1), width 200 - 2 = 198, height 40 - 2 =
    // 38. The frame is relative to the canvas, so the canvas's own 10, 10 does not appear in it.
    EXPECT_EQ(kx::ns::sendMessage(effect, "frame").toRectF(), QRectF(1, 1, 198, 38)) << "inset for the border";

    // After Open the setters reach the native view.
    view->setMaterial(Material::sidebar);
    EXPECT_EQ(nativeMaterial(*view), 7);
    // Goes past the wrapper on purpose. The stored value is still true, so a false from
    // emphasized() can only have been read from the native view.
    kx::ns::sendMessage(effect, "setEmphasized:", {false});
    EXPECT_FALSE(view->emphasized()) << "read from the native view";
    view->setHasBorder(false);
    EXPECT_EQ(kx::ns::sendMessage(effect, "frame").toRectF(), QRectF(0, 0, 200, 40));
    // The view follows the canvas's size.
    view->setWidth(260);
    EXPECT_EQ(kx::ns::sendMessage(effect, "frame").toRectF(), QRectF(0, 0, 260, 40));
}

TEST_F(NSVisualEffectViewTest, EmphasisIsOnlyKeptWhereTheSystemLacksIt)
{
    startAt(QStringLiteral("10.11"));
    auto* view = addView(10, 10, 100, 30);
    window->Show();
    ASSERT_NE(view->NSVisualEffectViewHandle, 0u);
    // Set after Show, with the native view known to exist. The native false below therefore comes
    // from the version check, not from a setter that was still waiting for Open.
    view->setEmphasized(true);
    EXPECT_TRUE(view->emphasized());
    EXPECT_EQ(kx::ns::sendMessage(view->NSVisualEffectViewHandle, "isEmphasized"), QVariant(false)) << "nothing sent";
}

TEST_F(NSVisualEffectViewTest, ControlsMoveIntoTheEffectViewAndBackInTheirOrder)
{
    auto* view = addView(10, 10, 300, 100);
    QList<kx::ns::Handle> controls;
    for (int i = 0; i < 3; ++i) {
        auto label = std::make_unique<kx::ui::Label>();
        label->setText(QStringLiteral("Label %1").arg(i));
        auto* placed = view->addControl(std::move(label));
        // Staggered frames, with lefts of 20, 100 and 180 and tops of 20, 30 and 40, so that
        // swapped or shifted controls cannot pass for one another.
        placed->setFrame(20 + 80 * i, 20 + 10 * i, 70, 20);
    }
    window->Show();
    for (kx::ui::Control* child : view->controls())
        controls << child->handle();
    const kx::ns::Handle canvas = view->handle();
    const kx::ns::Handle effect = view->NSVisualEffectViewHandle;
    // The baseline for both moves. This view has no border, so the effect view starts at the
    // canvas's origin and a control's frame reads the same in either parent.
    QList<QRectF> frames;
    for (kx::ns::Handle c : controls)
        frames << kx::ns::sendMessage(c, "frame").toRectF();
    // AppKit lists subviews from back to front, so coming first means lying at the bottom.
    EXPECT_EQ(subviews(canvas), (QList<kx::ns::Handle>{effect} + controls)) << "the effect view lies below them";

    view->setUseVibrancy(true);
    EXPECT_EQ(subviews(canvas), QList<kx::ns::Handle>{effect});
    EXPECT_EQ(subviews(effect), controls);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kx::ns::sendMessage(controls[i], "frame").toRectF(), frames[i]) << i;

    view->setUseVibrancy(false);
    EXPECT_EQ(subviews(canvas), (QList<kx::ns::Handle>{effect} + controls));
    EXPECT_TRUE(subviews(effect).isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kx::ns::sendMessage(controls[i], "frame").toRectF(), frames[i]) << i;
        // Qt hides a widget when its parent changes, so a move has to show it again. The frame
        // checks alone would not notice a control left hidden.
        EXPECT_TRUE(view->controls()[std::size_t(i)]->widget()->isVisible()) << i;
    }
    screenshot(window->widget(), QStringLiteral("effect-view-controls"));
}

TEST_F(NSVisualEffectViewTest, VibrancyAtOpenGivesOldLightSystemsTheVibrantLightAppearance)
{
    for (const char* version : {"10.13", "10.14"}) {
        SCOPED_TRACE(version);
        startAt(QString::fromLatin1(version));
        // A window per pass, since the appearance is settled at Open and both versions need an
        // Open of their own, after startAt.
        auto own = std::make_shared<kx::ui::Window>();
        own->setBounds(100, 100, 200, 100);
        auto* view = own->addControl(std::make_unique<NSVisualEffectView>());
        view->setFrame(10, 10, 120, 40);
        // Set before Show, so the label goes into the effect view as part of opening, unlike the
        // live switch in the test above.
        view->setUseVibrancy(true);
        auto label = std::make_unique<kx::ui::Label>();
        label->setFrame(10, 10, 60, 20);
        view->addControl(std::move(label));
        own->Show();
        EXPECT_EQ(subviews(view->NSVisualEffectViewHandle), QList<kx::ns::Handle>{view->controls().front()->handle()});
        const QString expected = QString::fromLatin1(version) == QLatin1String("10.13") ? QStringLiteral("NSAppearanceNameVibrantLight") : QString();
        EXPECT_EQ(kx::ui::Theme::appearance(view->widget()), expected);
        own->Close();
    }
}

TEST_F(NSVisualEffectViewTest, BorderIsASeparatorFrameAroundTheMaterial)
{
    // Both views use the same material and size, so the border is the one difference the probes
    // can see between them.
    auto* bordered = addView(10, 10, 100, 40);
    bordered->setMaterial(Material::headerView);
    bordered->setHasBorder(true);
    auto* plain = addView(10, 60, 100, 40);
    plain->setMaterial(Material::headerView);
    // The class paints itself and refuses an owner's Paint by throwing. The refused handler must
    // not be left attached either, which the next check confirms.
    EXPECT_THROW(plain->Paint.attach([](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {}),
                 kx::ui::EventHandlerException);
    EXPECT_FALSE(plain->IsEventImplemented(QStringLiteral("Paint")));
    window->Show();

    const QImage image = content();
    screenshot(window->contentWidget(), QStringLiteral("effect-view-border"));
    const QColor material = kx::ui::toQColor(kx::ui::appkit::NSVisualEffectViewWidget::materialColor(10));
    const QColor line = separatorOnWhite();
    ASSERT_TRUE(line.isValid());
    // If the two colours were equal, the edge probes would pass without any border being drawn.
    ASSERT_NE(line, material);
    struct Probe {
        const char* what;
        QPoint at;
        QColor expected;
    };
    // The bordered view covers x 10 to 109 (10 + 100 - 1) and y 10 to 49, so (11, 11) is the first
    // pixel inside the one-point inset. The plain view covers y 60 to 99, and y 55 falls in the
    // gap between them.
    const Probe probes[] = {
        {"left edge", QPoint(10, 30), line},     {"right edge", QPoint(109, 30), line},
        {"top edge", QPoint(60, 10), line},      {"bottom edge", QPoint(60, 49), line},
        {"inside the inset", QPoint(11, 11), material}, {"middle", QPoint(60, 30), material},
        {"no border: material to the edge", QPoint(10, 61), material}, {"no border: corner", QPoint(109, 99), material},
        {"outside", QPoint(60, 55), QColor(Qt::white)},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.pixelColor(p.at), p.expected)) << p.what << ": " << image.pixelColor(p.at).name().toStdString();
}

} // namespace
