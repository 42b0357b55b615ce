/*
 * Checks how the icon settings keep two colours, a mode, an angle and a clamping switch, and how
 * these turn into JSON and back. Several tests change a settings object and compare its whole
 * stored text, so an unexpected key fails as surely as a wrong value. The gradient is derived from
 * the colours and is followed by its pointer to see when it is replaced. The last tests take the
 * colour texts alone, with random values and odd spacing.
 */
#include "app/tools/template-icons/appIconSettings.h"

#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/core/RuntimeException.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using CoreGraphics::Color;

QString stored(const appIconSettings& settings)
{
    auto item = settings.JSONValue();
    // Compact, so the expected texts can be written without whitespace.
    item.setCompact(true);
    return item.toString();
}

kx::ns::Ref<Color> rgb(double r, double g, double b, double a = 1.0)
{
    return CoreGraphics::CGColorCreateGenericRGB(r, g, b, a);
}

TEST(appIconSettings, aNewObjectHoldsOneWhiteColourTwiceAndNoGradient)
{
    appIconSettings settings;
    ASSERT_NE(settings.foreColor(), nullptr);
    EXPECT_EQ(settings.foreColor(), settings.backColor());
    // One colour object is held by both fields and foreColor() hands it out without retaining it,
    // hence 2.
    EXPECT_EQ(settings.foreColor()->retainCount(), 2);
    EXPECT_EQ(settings.gradient(), nullptr);
    EXPECT_EQ(stored(settings), QStringLiteral(R"({"foreColor":"1 1 1 1","backColor":"1 1 1 1"})"));
}

TEST(appIconSettings, storedFormWritesOnlyWhatDiffersFromTheDefaults)
{
    appIconSettings settings;
    settings.setBackColor(rgb(0.25, 0.5, 0.75, 0.5));
    settings.setMode(2);
    settings.angle = 12.5;
    settings.setClampingDisabled(true);
    // The fore colour is written even at its default, while mode, angle and clampingDisabled were
    // absent from a new object's text.
    EXPECT_EQ(stored(settings),
              QStringLiteral(R"({"foreColor":"1 1 1 1","backColor":"0.25 0.5 0.75 0.5","mode":2,"angle":12.5,)"
                             R"("clampingDisabled":true})"));
}

TEST(appIconSettings, gradientIsRebuiltOnlyInAGradientMode)
{
    appIconSettings settings;
    settings.setForeColor(rgb(1, 0, 0));
    EXPECT_EQ(settings.gradient(), nullptr);   // mode 0: nothing rebuilt
    settings.setMode(1);
    auto* built = settings.gradient();
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->colors().size(), 2);
    // The gradient runs from the back colour at 0.1 to the fore colour at 0.9, not the other way
    // round.
    EXPECT_EQ(built->colors()[0].get(), settings.backColor());
    EXPECT_EQ(built->colors()[1].get(), settings.foreColor());
    EXPECT_EQ(built->locations(), (QList<double>{0.1, 0.9}));
    // In a gradient mode a new colour replaces the gradient object, so a pointer taken from
    // gradient() must be fetched again after a colour change.
    settings.setBackColor(rgb(0, 0, 1));
    EXPECT_NE(settings.gradient(), built);
    built = settings.gradient();
    settings.setMode(0);   // keeps the old gradient, unused while solid
    EXPECT_EQ(settings.gradient(), built);
    settings.angle = 45;   // the angle rebuilds nothing
    EXPECT_EQ(settings.gradient(), built);
}

struct StoredFormCase {
    const char* name;
    const char* before;   // applied first to a new object (may be empty)
    const char* assigned;
    const char* expected;
};

TEST(appIconSettings, takingAStoredFormAppliesOnlyThePresentKeys)
{
    const StoredFormCase cases[] = {
        {"clamping false still switches clamping off", "", R"({"clampingDisabled":false})",
         R"({"foreColor":"1 1 1 1","backColor":"1 1 1 1","clampingDisabled":true})"},
        {"no mode keeps mode 2", R"({"mode":2,"angle":30})", R"({"foreColor":"1 0 0 1"})",
         R"({"foreColor":"1 0 0 1","backColor":"1 1 1 1","mode":2,"angle":30})"},
        {"blank colour leaves the colour", R"({"foreColor":"0 1 0 1"})", R"({"foreColor":"   ","backColor":""})",
         R"({"foreColor":"0 1 0 1","backColor":"1 1 1 1"})"},
        {"a text that is no colour gives opaque black", "", R"({"backColor":"teal"})",
         R"({"foreColor":"1 1 1 1","backColor":"0 0 0 1"})"},
        {"three numbers give an opaque colour", "", R"({"backColor":"0.5 0.25 1"})",
         R"({"foreColor":"1 1 1 1","backColor":"0.5 0.25 1 1"})"},
        {"mode 0 and angle 0 read back as absent", R"({"mode":1,"angle":5})", R"({"mode":0,"angle":0})",
         R"({"foreColor":"1 1 1 1","backColor":"1 1 1 1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        appIconSettings settings;
        // An empty text is no JSON to parse; such a row starts from a new object's defaults.
        if (*c.before)
            settings.setJSONValue(kx::JSONItem::parse(QString::fromUtf8(c.before)));
        // In the first row the presence of clampingDisabled counts, not its value: false is given
        // and true is stored.
        settings.setJSONValue(kx::JSONItem::parse(QString::fromUtf8(c.assigned)));
        EXPECT_EQ(stored(settings), QString::fromUtf8(c.expected));
    }
}

TEST(appIconSettings, takingAStoredFormWithAGradientModeRebuildsFromTheNewColours)
{
    appIconSettings settings;
    settings.setMode(2);
    auto* old = settings.gradient();
    // The text has no mode, so mode 2 stays in force and the new colour alone has to cause the
    // rebuild. Index 1 is the fore colour.
    settings.setJSONValue(kx::JSONItem::parse(QStringLiteral(R"({"foreColor":"0 0 1 1"})")));
    ASSERT_NE(settings.gradient(), old);
    EXPECT_EQ(settings.gradient()->colors()[1]->blue(), 1.0);
    EXPECT_EQ(settings.gradient()->colors()[1]->red(), 0.0);
}

TEST(appIconSettings, takingNothingRaisesNilObject)
{
    appIconSettings settings;
    EXPECT_THROW(settings.setJSONValue(kx::JSONItem(nullptr)), kx::NilObjectException);
}

TEST(appIconSettings, colourTextsRoundTripExactly)
{
    // The fixed seed repeats the same colours on every run. Doubles like these can need 17
    // significant digits, so the exact comparisons fail if the text is rounded to fewer than a
    // value needs.
    std::mt19937_64 random(74);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        const auto color = rgb(unit(random), unit(random), unit(random), unit(random));
        const QString text = appIconSettings::CGColorAsString(color.get());
        // Three spaces mean four numbers: alpha is written too.
        EXPECT_EQ(text.count(QLatin1Char(' ')), 3) << text.toStdString();
        const auto back = appIconSettings::CGColorCreateFromString(text);
        EXPECT_EQ(back->red(), color->red());
        EXPECT_EQ(back->green(), color->green());
        EXPECT_EQ(back->blue(), color->blue());
        EXPECT_EQ(back->alpha(), color->alpha());
    }
}

TEST(appIconSettings, readsTextsWithOtherSpacing)
{
    // Splitting at single spaces would yield empty parts here and shift the numbers.
    const auto color = appIconSettings::CGColorCreateFromString(QStringLiteral("  0.1\t0.2  0.3 0.4 "));
    EXPECT_EQ(color->red(), 0.1);
    EXPECT_EQ(color->green(), 0.2);
    EXPECT_EQ(color->blue(), 0.3);
    EXPECT_EQ(color->alpha(), 0.4);
}

} // namespace
