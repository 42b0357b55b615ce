/*
 * Checks the layer base class through a small subclass that notes the hooks it receives. Setting
 * scale or centre changes nothing by itself: layoutUpdated turns them into a rectangle, and hit
 * tests and the centre point then read that rectangle. Storing and restoring handle the common
 * keys in the base class and hand the same record to the subclass for its own.
 */
#include "app/tools/template-icons/LRLayer.h"

#include "platform/core/RuntimeException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A layer that records the events the base class raises.
class ProbeLayer : public LRLayer {
public:
    int layouts = 0;
    double lastSurfaceHeight = 0;
    int paints = 0;
    QString restoredExtra;

protected:
    // The base has already written its own keys when this runs, so these two land at the end of
    // the record.
    void onStoreInJSON(kx::JSONItem& record) override
    {
        record.setValue(QStringLiteral("_class"), QStringLiteral("Probe"));
        record.setValue(QStringLiteral("extra"), QStringLiteral("x"));
    }
    void onLayoutUpdated(const Foundation::NSRect&, double surfaceHeight) override
    {
        ++layouts;
        lastSurfaceHeight = surfaceHeight;
    }
    void onPaint(kx::ns::Handle, LROptions& options) override
    {
        ++paints;
        options.hasTransparencyLayer = true;
    }
    void onRestore(const kx::JSONItem& record) override
    {
        restoredExtra = record.lookup(QStringLiteral("extra"), QString()).toString();
    }
};

// The size is scale times the given rectangle's size, and the centre is a fraction of that
// rectangle measured from its origin. For the second row the size is 0.5 * 100 = 50, left is 10 +
// 0.25 * 100 - 25 = 10 and top is 20 + 0.75 * 100 - 25 = 70.
TEST(LRLayer, layoutPlacesTheLayerByCentreAndScale)
{
    struct Case {
        double scale, centerX, centerY;
        double left, top, width, height;
    } cases[] = {
        {1.0, 0.5, 0.5, 10, 20, 100, 100},
        {0.5, 0.25, 0.75, 10, 70, 50, 50},
        {2.0, 0.5, 0.5, -40, -30, 200, 200},     // nothing limits a large scale
        {1.0, -0.5, 1.5, -90, 120, 100, 100},    // nor a centre outside 0 to 1
    };
    for (const auto& c : cases) {
        ProbeLayer layer;
        layer.scale = c.scale;
        layer.centerX = c.centerX;
        layer.centerY = c.centerY;
        layer.layoutUpdated(Foundation::NSMakeRect(10, 20, 100, 100), 300);
        EXPECT_DOUBLE_EQ(layer.left, c.left);
        EXPECT_DOUBLE_EQ(layer.top, c.top);
        EXPECT_DOUBLE_EQ(layer.width, c.width);
        EXPECT_DOUBLE_EQ(layer.height, c.height);
        EXPECT_EQ(layer.layouts, 1);
        EXPECT_EQ(layer.lastSurfaceHeight, 300);
    }
}

TEST(LRLayer, hitTestCountsEveryEdgeAsInside)
{
    ProbeLayer layer;
    layer.scale = 0.5;
    layer.centerX = 0.25;
    layer.centerY = 0.75;
    layer.layoutUpdated(Foundation::NSMakeRect(10, 20, 100, 100), 300);   // (10, 70, 50, 50)
    // The right edge lies at 10 + 50 = 60 and the bottom at 70 + 50 = 120. A point exactly on
    // either is inside, one a hundredth beyond is not.
    const struct {
        double x, y;
        bool inside;
    } points[] = {
        {10, 70, true}, {60, 120, true}, {60, 95, true}, {35, 120, true},
        {60.01, 95, false}, {35, 120.01, false}, {9.99, 95, false}, {35, 69.99, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(layer.isWithin(p.x, p.y), p.inside) << p.x << ", " << p.y;
    EXPECT_EQ(layer.actualCenter(), (Foundation::NSPoint{35, 95}));
}

TEST(LRLayer, beforeAnyLayoutTheRectangleIsEmpty)
{
    // Without layoutUpdated the rectangle stays at zero size at the origin despite the scale, and
    // because edges count, the origin itself still hits.
    ProbeLayer layer;
    layer.scale = 0.5;
    EXPECT_EQ(layer.actualCenter(), (Foundation::NSPoint{0, 0}));
    EXPECT_TRUE(layer.isWithin(0, 0));
    EXPECT_FALSE(layer.isWithin(0.01, 0));
}

TEST(LRLayer, drawRaisesPaintWithTheOptions)
{
    ProbeLayer layer;
    LROptions options;
    EXPECT_FALSE(options.hasTransparencyLayer);
    // The options travel by reference, so the flag the probe sets in onPaint is visible to the
    // caller.
    layer.draw(0, options);
    EXPECT_EQ(layer.paints, 1);
    EXPECT_TRUE(options.hasTransparencyLayer);
}

TEST(LRLayer, recordHoldsTheCommonKeysInOrderThenTheSubclasss)
{
    ProbeLayer layer;
    layer.centerX = 0.1;
    // A third has no finite decimal form, so the equality checks below fail if the text drops
    // digits.
    layer.centerY = 1.0 / 3.0;
    layer.scale = 0.7;
    layer.identifier = QStringLiteral("mainImage");
    layer.blending = 5;
    auto record = layer.JSONItem();
    EXPECT_EQ(record.keys(), (QStringList{"centerX", "centerY", "scale", "displayName", "identifier", "blending",
                                          "_class", "extra"}));
    // Compact text has no space after the colon, which the search for the empty displayName
    // depends on.
    record.setCompact(true);
    const QString text = record.toString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("displayName":"")"))) << text.toStdString();

    ProbeLayer back;
    back.setJSONItem(kx::JSONItem::parse(text));   // through text, so doubles must read back equal
    EXPECT_EQ(back.centerX, layer.centerX);
    EXPECT_EQ(back.centerY, layer.centerY);
    EXPECT_EQ(back.scale, layer.scale);
    EXPECT_EQ(back.identifier, layer.identifier);
    EXPECT_EQ(back.displayName, QString());
    EXPECT_EQ(back.blending, 5);
    EXPECT_EQ(back.restoredExtra, QStringLiteral("x"));
    EXPECT_EQ(back.layouts, 0);   // restoring does not lay out
}

TEST(LRLayer, restoringKeepsOptionalFieldsThatAreAbsent)
{
    ProbeLayer layer;
    layer.displayName = QStringLiteral("Shown");
    layer.identifier = QStringLiteral("template");
    layer.blending = 14;
    // The record leaves out the three optional keys, which must not put those fields back to their
    // defaults.
    layer.setJSONItem(kx::JSONItem::parse(QStringLiteral(R"({"centerX":0.2,"centerY":0.3,"scale":2})")));
    EXPECT_EQ(layer.displayName, QStringLiteral("Shown"));
    EXPECT_EQ(layer.identifier, QStringLiteral("template"));
    EXPECT_EQ(layer.blending, 14);
    EXPECT_EQ(layer.scale, 2.0);
}

TEST(LRLayer, aMissingRequiredKeyRaisesNamingItAndKeepsWhatWasRead)
{
    ProbeLayer layer;
    try {
        // centerX is read first and stays at 0.9. The missing centerY stops the restore, so scale
        // keeps its default 1.0 although the record holds 0.2.
        layer.setJSONItem(kx::JSONItem::parse(QStringLiteral(R"({"centerX":0.9,"scale":0.2})")));
        FAIL() << "no exception";
    } catch (const kx::KeyNotFoundException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("centerY"))) << e.message().toStdString();
    }
    EXPECT_EQ(layer.centerX, 0.9);
    EXPECT_EQ(layer.centerY, 0.5);
    EXPECT_EQ(layer.scale, 1.0);
}

} // namespace
