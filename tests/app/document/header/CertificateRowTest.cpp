// The certificate row: caption, glyph and badge colour by status and by the
// two display switches (one table), no certificate, summaries with and
// without their team, the words the badge adds when colour may not be told
// apart, the widths that keep the badge on the right edge, and the label's
// colour by window activity and selection.
#include "tests/app/controls/views/ItemViewFixture.h"

#include "app/document/header/identitySelectorv13Row.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"
#include "shared/signing/certificateProxy.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"

#include <QFontMetrics>
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Label.h"

#include <cmath>

namespace {

kx::Color systemColour(const char* selector)
{
    // Asks NSColor for the colour by its selector name, so the expected values are resolved in the
    // same appearance as the row's instead of being fixed numbers.
    return Tarnkit::radoColorFromNSColor(kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSColorClass(), selector)));
}

// The heavy check mark followed by the variation selector that asks for text instead of emoji
// style. A caption with the bare mark would not compare equal.
const QString kTick = QStringLiteral("\u2714\uFE0E");

// The rows live in the fixture's window and get certificates made in memory, so status, summary
// and team can be chosen freely without a keychain.
class CertificateRowTest : public kxtest::ItemViewTest {
protected:
    void TearDown() override
    {
        // The preference and the theme outlive a single test, so the switch is turned off again
        // here even for tests that did not touch it.
        differentiate(false);
        ItemViewTest::TearDown();
    }
    identitySelectorv13Row& makeRow(bool showFullnames, bool shrink)
    {
        // The row is set up before it is moved into the window, which owns it from then on. The
        // reference handed back is good as long as the window keeps the row.
        auto row = std::make_unique<identitySelectorv13Row>();
        row->setFrame(10, 10, 304, 24);
        row->setLocks(true, true, true, false);
        row->defaultLabel = QStringLiteral("Installer signing identity");
        row->showFullnames = showFullnames;
        identitySelectorv13Row* made = window->addControl(std::move(row));
        made->setShrinkStatus(shrink);
        window->Show();
        QApplication::processEvents();
        return *made;
    }
    static std::shared_ptr<certificateProxy> certificate(qint64 status, const QString& summary = QStringLiteral(
                                                                            "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)"))
    {
        // Starts as a placeholder for a certificate that is not installed and then gets the fields
        // the row reads. The default summary ends with the same team identifier as teamID, which
        // lets the row remove it.
        auto proxy = certificateProxy::notInstalled(QStringLiteral("Installer"));
        proxy->subjectSummary = summary;
        proxy->teamID = QStringLiteral("A1B2C3D4E5");
        proxy->helpTag = QStringLiteral("The installer certificate");
        proxy->setStatus(status);
        // Status 99 stands for one the row does not know. Its message is written after
        // setStatus(), so nothing that call leaves there can replace it.
        if (status == 99)
            proxy->statusMessage = QStringLiteral("Unknown state");
        return proxy;
    }
    static void differentiate(bool on)
    {
        // Writes the accessibility preference and refreshes the theme. A row already on screen is
        // not told by this; a test has to send it the notification.
        auto access = kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"));
        access->setObject(kx::ns::Number::withBool(on), QStringLiteral("differentiateWithoutColor"));
        kx::ui::Theme::instance().refresh();
    }
    static int measured(const QString& text)
    {
        // The picture serves only to measure text in the small system font. The badge is the
        // text's width plus 12 with the fraction cut off: 30.7 + 12 gives 42.
        auto picture = std::make_shared<kx::ui::Picture>(1, 1);
        picture->Graphics().setTextFont(QStringLiteral("SmallSystem"));
        return int(std::trunc(picture->Graphics().TextWidth(text) + 12));
    }
};

TEST_F(CertificateRowTest, CaptionGlyphAndColourByStatusAndSwitches)
{
    for (qint64 status : {0, 1, 2, 3, 4, 5, 99})
        for (bool full : {false, true})
            for (bool shrink : {false, true}) {
                SCOPED_TRACE(testing::Message() << "status " << status << " full " << full << " shrink " << shrink);
                auto& row = makeRow(full, shrink);
                const auto proxy = certificate(status);
                row.setIdentity(proxy);
                // Status 0 and 1 both count as passing and share the tick; their colours, green
                // and orange, tell them apart.
                const bool passes = status == 0 || status == 1;
                // The glyph needs both switches. With just one of them on, or none, the badge
                // keeps the words of the status.
                const QString caption = full && shrink ? (passes ? kTick : QStringLiteral("X")) : proxy->statusMessage;
                EXPECT_EQ(row.rowStatus().text(), caption);
                EXPECT_TRUE(row.rowStatus().visible());
                EXPECT_EQ(row.badgeColour(), systemColour(status == 0   ? "systemGreenColor"
                                                          : status == 1 ? "systemOrangeColor"
                                                                        : "systemRedColor"));
                // With full names the label is the summary without its " (A1B2C3D4E5)" ending;
                // otherwise it is the row's own default label, whatever the certificate.
                EXPECT_EQ(row.labelText(), full ? QStringLiteral("3rd Party Mac Developer Installer: Sample Dev Ltd")
                                                : QStringLiteral("Installer signing identity"));
                EXPECT_EQ(row.helpTag(), QStringLiteral("The installer certificate"));
                // Each of the 28 combinations adds its own row, so it is closed before the next
                // one takes the same place.
                row.Close();
            }
}

TEST_F(CertificateRowTest, SummariesPlaceholdersAndNoCertificate)
{
    auto& row = makeRow(true, false);
    // The identifier set on the proxy does not occur in this summary, so only the spaces around it
    // may go.
    row.setIdentity(certificate(0, QStringLiteral("  Developer ID Installer: Someone Else  ")));
    EXPECT_EQ(row.rowLabel().text(), QStringLiteral("Developer ID Installer: Someone Else")) << "no team to remove, trimmed";

    auto placeholder = certificateProxy::notInstalled(QStringLiteral("Installer"));
    row.setIdentity(placeholder);
    EXPECT_EQ(row.rowLabel().text(), QStringLiteral("Installer signing identity")) << "an empty summary";
    EXPECT_EQ(row.rowStatus().text(), placeholder->statusMessage);
    EXPECT_EQ(row.badgeColour(), systemColour("systemRedColor"));

    const QString lastCaption = row.rowStatus().text();
    row.setIdentity(nullptr);
    EXPECT_FALSE(row.rowStatus().visible());
    EXPECT_EQ(row.rowStatus().text(), lastCaption) << "the hidden badge keeps its text";
    EXPECT_EQ(row.rowLabel().text(), QStringLiteral("Installer signing identity"));
    EXPECT_TRUE(row.helpTag().isEmpty());
    // The hidden badge still holds its place: the label ends 8 before it and does not spread over
    // the free room.
    EXPECT_EQ(row.rowLabel().width(), row.rowStatus().left() - row.rowLabel().left() - 8);
}

TEST_F(CertificateRowTest, WithoutColourTheBadgeSaysItInWords)
{
    auto& row = makeRow(true, false);
    const auto expired = certificate(2);
    row.setIdentity(expired);
    EXPECT_EQ(row.rowStatus().text(), expired->statusMessage);
    differentiate(true);
    // The notification is handed to the row directly. It must redo the badge for the certificate
    // it already has, without a new setIdentity().
    row.notificationReceived(identitySelectorv13Row::kAccessibilityChanged, {}, {});
    EXPECT_EQ(row.rowStatus().text(), QStringLiteral("X ") + expired->statusMessage);
    row.setShrinkStatus(true);
    EXPECT_EQ(row.rowStatus().text(), QStringLiteral("X")) << "a glyph is not doubled";
    // Status 1 passes, so with shrinking still on the badge becomes the tick, again with no second
    // mark before it.
    row.setIdentity(certificate(1));
    EXPECT_EQ(row.rowStatus().text(), kTick);
}

TEST_F(CertificateRowTest, TheBadgeKeepsTheRightEdgeAndTheLabelTheRest)
{
    auto& row = makeRow(true, false);
    // Taken before a certificate is set, as the edge the badge must keep while its width changes
    // with the text.
    const int right = row.rowStatus().left() + row.rowStatus().width();
    row.setIdentity(certificate(2));
    EXPECT_EQ(row.rowStatus().width(), measured(row.rowStatus().text()));
    EXPECT_EQ(row.rowStatus().left() + row.rowStatus().width(), right);
    // The label starts 10 into the row and leaves a gap of 8 before the badge, so a narrower badge
    // gives it more room.
    EXPECT_EQ(row.rowLabel().width(), row.rowStatus().left() - 10 - 8);
    screenshot(window->widget(), QStringLiteral("certificate-row"));

    row.setShrinkStatus(true);
    EXPECT_EQ(row.rowStatus().width(), measured(QStringLiteral("X")));
    EXPECT_EQ(row.rowStatus().left() + row.rowStatus().width(), right);

    row.setWidth(404);
    EXPECT_EQ(row.rowStatus().left() + row.rowStatus().width(), right + 100) << "the badge follows the right edge";
    // Recalculates the label, which should then take up the 100 gained by the wider row.
    row.update();
    EXPECT_EQ(row.rowLabel().width(), row.rowStatus().left() - 10 - 8);
}

// A whole certificate name that does not fit beside a date badge loses its
// middle, never its end under the badge, and the help tag holds it whole; with
// room enough it is shown as it is.
TEST_F(CertificateRowTest, ALongNameBesideTheBadgeIsShortenedInTheMiddle)
{
    auto& row = makeRow(true, false);
    // 100 narrower than the row makeRow() gives, to leave too little room for the name.
    row.setWidth(204);
    row.setIdentity(certificate(0, QStringLiteral("Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)")));
    const QString whole = QStringLiteral("Developer ID Installer: Sample Dev Ltd");
    // Uses the label's own font, so the widths measured here are those the label has to fit.
    const QFontMetrics metrics(row.rowLabel().widget()->font());
    ASSERT_GT(metrics.horizontalAdvance(whole), row.rowLabel().width()) << "the case needs a name too long for its room";
    const QString shown = row.rowLabel().text();
    // labelText() keeps the whole name while the label's text() holds what is shown, so the name
    // can come back when the row grows.
    EXPECT_EQ(row.labelText(), whole);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Dev"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Ltd"))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), row.rowLabel().width());
    EXPECT_EQ(row.rowLabel().helpTag(), whole);
    screenshot(window->widget(), QStringLiteral("certificate-row-long-name"));

    // Only the width changes here; the row has to restore the name on its own, and the help tag
    // goes because nothing is cut any more.
    row.setWidth(604);
    QApplication::processEvents();
    EXPECT_EQ(row.rowLabel().text(), whole) << "room enough after a resize";
    EXPECT_TRUE(row.rowLabel().helpTag().isEmpty());
}

// Where the whole name comes first (the Packing page's row), a name the date
// badge would cut keeps its room: the badge shows its glyph and says its
// date in its help tag; with room enough for both, the date is back on the
// badge. The row is made just wide enough for the name beside the glyph,
// whatever the font's widths.
TEST_F(CertificateRowTest, WhereTheNameComesFirstTheBadgeGivesWay)
{
    auto& row = makeRow(true, false);
    row.nameFirst = true;
    auto identity = certificate(0, QStringLiteral("Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)"));
    identity->statusMessage = QStringLiteral("1 Jan 2028");
    const QString whole = QStringLiteral("Developer ID Installer: Sample Dev Ltd");
    const QFontMetrics metrics(row.rowLabel().widget()->font());
    // The label starts 10 in, ends 8 before the badge, which ends 6 before the row's edge.
    const int width = 10 + metrics.horizontalAdvance(whole) + 8 + measured(kTick) + 6 + 1;
    // The case works only if the glyph takes less room than the date; otherwise giving way would
    // gain nothing for the name.
    ASSERT_LT(measured(kTick), measured(identity->statusMessage));
    row.setWidth(width);
    row.setIdentity(identity);
    EXPECT_EQ(row.rowLabel().text(), whole);
    EXPECT_TRUE(row.rowLabel().helpTag().isEmpty());
    EXPECT_EQ(row.rowStatus().text(), kTick);
    EXPECT_EQ(row.rowStatus().helpTag(), identity->statusMessage);
    screenshot(window->widget(), QStringLiteral("certificate-row-name-first"));

    // Adding the date's full width is more than enough, since the room of the glyph becomes free
    // as well.
    row.setWidth(width + measured(identity->statusMessage));
    QApplication::processEvents();
    EXPECT_EQ(row.rowLabel().text(), whole);
    EXPECT_EQ(row.rowStatus().text(), identity->statusMessage);
    EXPECT_TRUE(row.rowStatus().helpTag().isEmpty());

    // The same width as at first, now without the priority. Setting the field does not lay the row
    // out, so update() is called after it; this time the name is shortened and not the badge.
    row.nameFirst = false;
    row.setWidth(width);
    row.update();
    EXPECT_EQ(row.rowStatus().text(), identity->statusMessage) << "elsewhere the badge keeps its words";
    EXPECT_NE(row.rowLabel().text(), whole);
}

TEST_F(CertificateRowTest, TheLabelColourFollowsActivityAndSelection)
{
    auto& row = makeRow(true, false);
    // The label's colour is read after a paint, because painting is what brings it up to date. The
    // small picture just gives the paint event something to draw on.
    const auto paint = [&row] {
        auto picture = std::make_shared<kx::ui::Picture>(10, 10);
        kx::ui::PaintContext& g = picture->Graphics();
        row.Event_Paint(g, {});
    };
    row.setIdentity(certificate(0));
    paint();
    // Whether the window is active depends on where the test runs, so the state is read from the
    // label and the expected colours follow it.
    const bool active = row.rowLabel().active();
    EXPECT_EQ(row.labelColour(), active ? systemColour("textColor") : systemColour("disabledControlTextColor"));
    row.setSelected(true);
    paint();
    EXPECT_EQ(row.labelColour(), active ? macOSThemeColors::listSelectedTextColor : systemColour("disabledControlTextColor"))
        << "an inactive window greys the label even when selected";
    // The row is still selected here, so this shows that being disabled outweighs the selection.
    row.setEnabled(false);
    paint();
    EXPECT_EQ(row.labelColour(), systemColour("disabledControlTextColor"));

    // The row is still disabled and selected, yet it takes the selected colour: without a
    // certificate neither activity nor the enabled state counts.
    row.setIdentity(nullptr);
    paint();
    EXPECT_EQ(row.labelColour(), systemColour("alternateSelectedControlTextColor")) << "without a certificate, selection alone";
    row.setSelected(false);
    paint();
    EXPECT_EQ(row.labelColour(), systemColour("disabledControlTextColor"));
}

} // namespace
