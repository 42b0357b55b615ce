// The rows of the identity selector's certificate list: the section header
// (title, icon, the two grid lines at any width, the title's colour across
// an appearance change), the team title row (badge captions, the badge's
// size and place, the background seen through its letters, the centred icon)
// and the certificate row (filling from keychain certificates, the missing
// row and its button, forced errors, frames collapsed and expanded).
#include "tests/app/controls/views/StackViewFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SigningKeychain.h"

#include "app/core/services/ShellSettings.h"
#include "app/controls/wrappers/TWImageView.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/services/icons.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "app/document/identity/ncdCertificateRow.h"
#include "app/document/identity/ncdHeaderRow.h"
#include "app/document/identity/ncdTitleRow.h"

#include "platform/core/LocalizedText.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "shared/kit/DateFormatting.h"
#include "platform/security/Certificate.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/TrustSettings.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/certificateProxy.h"

#include <QDateTime>
#include <QFontInfo>
#include <QFontMetrics>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QProcess>

#include <array>
#include <cmath>
#include <vector>

namespace kxtest {
namespace {

// Gives each case a stack view of 500 by 400 in a window slightly larger. NcdCertificateRowTest
// builds on the same setup and adds the keychain.
class RowsTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        window->setBounds(100, 100, 520, 420);
        makeView(500, 400);
    }
    void TearDown() override
    {
        // The badge caption case switches the current language, which is not tied to one test.
        // Setting it back here works even when a case ends early.
        kx::LocalizedText::setCurrentLanguage({});
        StackViewTest::TearDown();
    }
    static QImage grabbed(kx::ui::Control& control) { return control.widget()->grab().toImage(); }
    // Takes a position in points and reads the pixel there. On a screen with a ratio of 2 the grab
    // has twice as many pixels each way, so point (20, 27) is pixel (40, 54). The product is cut,
    // not rounded.
    static QColor at(const QImage& image, double x, double y)
    {
        const qreal scale = image.devicePixelRatio();
        return image.pixelColor(int(x * scale), int(y * scale));
    }
};

TEST_F(RowsTest, HeaderDrawsOnePointGridLinesAlongTopAndBottomAtAnyWidth)
{
    auto* header = new ncdHeaderRow(QStringLiteral("Developer ID"), icons::checkmarkGreen());
    view->append(header, false);
    show();
    // Brings the shared colours up to date before one is read, so that the expected colour and the
    // drawn line belong to the same appearance.
    macOSThemeColors::updateColors();
    const QColor grid = kx::ui::toQColor(macOSThemeColors::gridColor);
    // The widths go down and then up beyond the first one, so a line drawn once at a fixed length
    // would miss the last column in some pass.
    for (int width : {500, 300, 180, 640}) {
        view->setWidth(width);
        settle();
        // The row has taken its new width by now. Only then is the overlay repainted and grabbed,
        // so the picture is not one of the width before.
        header->overdraw()->Refresh();
        settle();
        SCOPED_TRACE(width);
        EXPECT_EQ(header->height(), 28);
        const QImage image = grabbed(*header->overdraw());
        const int rowWidth = header->width();
        // The row is 28 high, so its lines are at 0 and 27. The points just inside, at 1 and 26,
        // must have another colour, which limits each line to one point. Both ends and the middle
        // are tried.
        for (int x : {0, rowWidth / 2, rowWidth - 1}) {
            EXPECT_EQ(at(image, x, 0).rgb(), grid.rgb()) << x;
            EXPECT_EQ(at(image, x, 27).rgb(), grid.rgb()) << x;
            EXPECT_NE(at(image, x, 1).rgb(), grid.rgb()) << x;
            EXPECT_NE(at(image, x, 26).rgb(), grid.rgb()) << x;
        }
    }
    EXPECT_EQ(header->Label1()->text(), QStringLiteral("Developer ID"));
    EXPECT_TRUE(header->Label1()->bold());
    EXPECT_TRUE(header->hasBackgroundColor());
}

TEST_F(RowsTest, HeaderIconIsHeldOnceAndShownBeforeAndAfterOpening)
{
    kx::ns::Ref<kx::ns::Object> first(icons::caution());
    kx::ns::Ref<kx::ns::Object> second(icons::note());
    settle();
    // The counts include the two references above, which also keep the pictures alive to the end.
    // Each later check expects exactly this number again, so one retain too many by the row or its
    // well would show.
    const int firstCount = first->retainCount();
    const int secondCount = second->retainCount();

    auto* none = new ncdHeaderRow(QStringLiteral("Without icon"), nullptr);
    // Given before its well has a view: shown once the well opens.
    auto* header = new ncdHeaderRow(QStringLiteral("App Store"), first.get());
    view->append(none, false);
    view->append(header, false);
    show();
    // A row without a picture is allowed: nothing is held, the well stays empty, and the title is
    // shown all the same.
    EXPECT_EQ(none->icon(), nullptr);
    EXPECT_EQ(none->iconDisplay()->NSImage(), nullptr);
    EXPECT_EQ(none->Label1()->text(), QStringLiteral("Without icon"));
    EXPECT_EQ(header->iconDisplay()->NSImage(), first.get());

    // Replaced while shown: at once, and the first one let go.
    header->setIcon(second.get());
    EXPECT_EQ(header->icon(), second.get());
    EXPECT_EQ(header->iconDisplay()->NSImage(), second.get());
    // Counted only after settling, so that a release left to the event loop has taken place.
    settle();
    EXPECT_EQ(first->retainCount(), firstCount);
    header->setIcon(nullptr);
    EXPECT_EQ(header->iconDisplay()->NSImage(), nullptr);
    settle();
    EXPECT_EQ(second->retainCount(), secondCount);

    // Closing lets go of the image it holds.
    header->setIcon(first.get());
    settle();
    // Shows that the picture is held before the window closes. Without this, the equal count at
    // the end would say nothing about the closing.
    EXPECT_GT(first->retainCount(), firstCount);
    window->Close();
    settle();
    // Qt destroys objects given to deleteLater only when their DeferredDelete event is handled.
    // Sending those events now makes sure that a row waiting for deletion no longer holds the
    // picture when it is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(first->retainCount(), firstCount);
}

TEST_F(RowsTest, HeaderTitleTakesTheHeaderTextColourOfTheCurrentAppearance)
{
    auto* header = new ncdHeaderRow(QStringLiteral("Mac App Store"), nullptr);
    view->append(header, false);
    show();
    // The title's colour is set in the course of a refresh, which also raises updateColors.
    // Reading the palette without refreshing could still give the colour of the appearance before.
    auto titleColour = [&] {
        header->Refresh();
        settle();
        return header->Label1()->widget()->palette().color(QPalette::WindowText).rgb();
    };
    int raised = 0;
    header->updateColors.attach([&](TWStackViewItem&) { ++raised; });
    const QRgb light = titleColour();
    EXPECT_GT(raised, 0);
    window->setAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    settle();
    const QRgb dark = titleColour();
    EXPECT_NE(light, dark);
    // A difference alone would allow any colour. On a dark background the text has to become
    // lighter, so the grey level must rise.
    EXPECT_GT(qGray(dark), qGray(light));
}

TEST_F(RowsTest, TitleSubtitleTakesTheSecondaryLabelColourAfterTheSystemsAppearanceChanges)
{
    // Changes the appearance for the whole system, where the header's case changes only its
    // window. The order matters: the preference is written first, the theme then reads it, and
    // last the shared colours are marked as out of date.
    auto setDark = [](bool dark) {
        auto globals = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        if (dark)
            ASSERT_TRUE(globals->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
        else
            ASSERT_TRUE(globals->removeObjectForKey(QStringLiteral("AppleInterfaceStyle")));
        kx::ui::Theme::instance().refresh();
        // What the application's handling of an appearance change does.
        macOSThemeColors::needsUpdating = true;
    };
    auto* title = new ncdTitleRow();
    title->setTitle(QStringLiteral("Sample Dev Ltd"));
    title->setSubTitle(QStringLiteral("TeamID: A1B2C3D4E5"));
    title->setHeight(116);
    view->append(title, false);
    show();
    auto subtitleColour = [&] {
        title->Refresh();
        settle();
        return title->subTitleLabel()->widget()->palette().color(QPalette::WindowText);
    };
    const QColor light = subtitleColour();
    EXPECT_EQ(light.rgba(), kx::ui::toQColor(macOSThemeColors::labelSecondaryColor).rgba());
    setDark(true);
    // As the window gives it, in the appearance now in force.
    title->background_setNSColor(alternating(0));
    title->setHasBackgroundColor(true);
    const QColor dark = subtitleColour();
    EXPECT_EQ(dark.rgba(), kx::ui::toQColor(macOSThemeColors::labelSecondaryColor).rgba());
    EXPECT_GT(qGray(dark.rgb()), qGray(light.rgb()));
    screenshot(window->widget(), QStringLiteral("identity-title-row-dark"));
    // Light is the absence of the key, so going back removes it, which also keeps the dark setting
    // from the tests that follow. The colour has to return to exactly the first one.
    setDark(false);
    EXPECT_EQ(subtitleColour().rgba(), light.rgba());
}

TEST_F(RowsTest, BadgeCaptionFollowsTheCount)
{
    // A count of 0 has an empty caption and 1 the singular. The plural serves 2 and 12, and -3 as
    // well, which keeps its sign.
    const struct {
        std::int64_t count;
        const char* caption;
    } cases[] = {{0, ""}, {1, "1 Warning"}, {2, "2 Warnings"}, {12, "12 Warnings"}, {-3, "-3 Warnings"}};
    for (const auto& c : cases)
        EXPECT_EQ(ncdTitleRow::badgeCaption(c.count), QString::fromUtf8(c.caption)) << c.count;

    // A translation whose plural lacks the placeholder shows it without a number.
    kx::LocalizedText::addTranslations(QStringLiteral("xx"), {{QStringLiteral("ncdTitleRow.kCaptionWarnings"),
                                                               QStringLiteral("Several warnings")}});
    kx::LocalizedText::setCurrentLanguage(QStringLiteral("xx"));
    EXPECT_EQ(ncdTitleRow::badgeCaption(5), QStringLiteral("Several warnings"));
}

TEST_F(RowsTest, BadgeIsTextWidthPlus16ByAscentPlus12AndItsLettersShowTheRowBackground)
{
    auto* title = new ncdTitleRow();
    title->setHeight(116);
    title->setTitle(QStringLiteral("Sample Dev Ltd"));
    title->setSubTitle(QStringLiteral("TeamID: A1B2C3D4E5"));
    title->setBackgroundColor(kx::Color(0x30, 0x60, 0xC0));
    title->setHasBackgroundColor(true);
    view->append(title, false);
    show();
    macOSThemeColors::updateColors();
    const QColor red = kx::ui::toQColor(macOSThemeColors::systemRedColor);

    for (std::int64_t count : {0, 1, 12}) {
        SCOPED_TRACE(count);
        title->setErrorCount(count);
        settle();
        EXPECT_EQ(title->errorCount(), count);
        const QImage image = grabbed(*title);
        // The row's background as it was really drawn, taken near the corner and clear of the
        // badge. The holes in the letters are compared with it exactly.
        const QColor background = at(image, 5, 5);
        if (count == 0) {
            // Without a count there must be no red in the strip where a badge would lie, from x 20
            // to 116.
            for (int x = 20; x < 120; x += 4)
                EXPECT_NE(at(image, x, 20).rgb(), red.rgb()) << x;
            continue;
        }
        // A scratch picture measures the caption in the badge's font, so the expected size follows
        // the font in use instead of being a fixed number.
        kx::ui::Picture scratch(1, 1);
        kx::ui::Graphics& g = scratch.Graphics();
        g.setBold(true);
        g.setTextFont(QStringLiteral("SmallSystem"));
        const double w = g.TextWidth(ncdTitleRow::badgeCaption(count));
        const double a = g.TextAscent();
        // The badge's red reaches exactly w + 16 by a + 12 from (20, 12).
        const double midY = 12 + (a + 12) / 2;
        // Each far edge is probed just inside and just outside. With a caption 60 wide, the red
        // runs from x 20 to 96, so 94.5 is red and 97 is not. The vertical probes are at x 24,
        // left of the text, which starts at 28.
        EXPECT_EQ(at(image, 20 + 1, midY).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + w + 16 - 1.5, midY).rgb(), red.rgb());
        EXPECT_NE(at(image, 20 + w + 16 + 1, midY).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + 4, 12 + 1).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + 4, 12 + a + 12 - 1.5).rgb(), red.rgb());
        EXPECT_NE(at(image, 20 + 4, 12 + a + 12 + 1).rgb(), red.rgb());
        // Inside the text some pixels are holes showing the row's background.
        int holes = 0;
        // From here on the positions are pixels, not points. The area searched is the text's own:
        // 8 in from the badge's left edge, 4 down from its top, as wide as the caption and as high
        // as the ascent.
        const qreal scale = image.devicePixelRatio();
        for (int y = int((12 + 4) * scale); y < int((12 + 4 + a) * scale); ++y)
            for (int x = int((20 + 8) * scale); x < int((20 + 8 + w) * scale); ++x)
                holes += image.pixelColor(x, y).rgb() == background.rgb();
        // Only a lower limit, because the smoothed edges of the letters mix red with the
        // background and match neither. Pixels wholly inside a stroke are the ones counted.
        EXPECT_GT(holes, 10);
    }
    screenshot(window->widget(), QStringLiteral("identity-title-row-badge"));
}

TEST_F(RowsTest, TitleIconStaysCentredAfterResizesAndShowsWhenSetBeforePlacing)
{
    auto* title = new ncdTitleRow();
    kx::ns::Object* picture = icons::checkmarkGreen();
    ASSERT_NE(picture, nullptr);
    title->setIcon(kx::ns::handleOf(picture));
    view->append(title, false);
    show();
    EXPECT_EQ(kx::ns::objectOfHandle(title->iconWell()->NSImage()), picture);
    // The title: the system font at medium weight, at the label's 15 points.
    const QFont titleFont = title->titleLabel()->widget()->font();
    EXPECT_EQ(QFontInfo(titleFont).family(), QString::fromLatin1(kx::ui::Theme::kFontFamily));
    EXPECT_EQ(titleFont.weight(), QFont::Medium);
    EXPECT_EQ(titleFont.pixelSize(), 15);
    // Among the widths is an odd one. In a row 181 wide, (181 - 48) / 2 is 66.5, and the icon's
    // left edge is cut to 66.
    for (int width : {300, 500, 181, 420}) {
        view->setWidth(width);
        settle();
        SCOPED_TRACE(width);
        EXPECT_EQ(title->iconWell()->left(), int(std::trunc((title->width() - 48) / 2.0)));
        EXPECT_EQ(title->problemCountDisplay()->left(), 20);
        EXPECT_EQ(title->titleLabel()->width(), title->width() - 40);
    }
}

TEST_F(RowsTest, HeaderAndTitleRowsRenderInAList)
{
    auto* title = new ncdTitleRow();
    title->setTitle(QStringLiteral("Sample Dev Ltd"));
    title->setSubTitle(QStringLiteral("TeamID: A1B2C3D4E5"));
    // The keychain pictures belong to the security interface's images, so these are installed
    // before the first one is asked for.
    SecurityInterfaceImages::install();
    ASSERT_NE(icons::keychainCertificateStackLarge(), nullptr);
    title->setIcon(kx::ns::handleOf(icons::keychainCertificateStackLarge()));
    title->setHeight(116);
    title->setBackgroundColor(Tarnkit::radoColorFromNSColor(alternating(0)));
    title->setHasBackgroundColor(true);
    view->append(title, false);
    view->append(new ncdHeaderRow(QStringLiteral("Developer ID"), icons::checkmarkGreen()), false);
    view->append(new ncdHeaderRow(QStringLiteral("Mac App Store"), nullptr), false);
    show();
    // Set when the row is already on screen, so the badge has to appear without the row being
    // built again.
    title->setErrorCount(2);
    settle();
    const QImage image = screenshot(window->widget(), QStringLiteral("identity-title-and-header-rows"));
    EXPECT_TRUE(hasContent(image));
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

// Adds what the certificate rows need: a clock set to today, a login keychain made from the kit,
// and a record of the pages a row opens. The rows come from add, and their certificates either
// from the keychain through find or straight from the kit's files.
class NcdCertificateRowTest : public RowsTest {
protected:
    void SetUp() override
    {
        RowsTest::SetUp();
        // The kit's certificates were made today: the clock reads today too.
        clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - clock.wallMilliseconds());
        SecurityInterfaceImages::install();
        // Names the file that opened() reads. It has to be set before a row's button is pushed.
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_sandbox.path(QStringLiteral("workspace.jsonl")).toUtf8());
    }
    void TearDown() override
    {
        (void)kx::ns::UserDefaults::standard().removeObjectForKey(QStringLiteral("Tarnkit.fullColorIconsUse"));
        RowsTest::TearDown();
    }
    void keychain(const QStringList& identities, const QStringList& certificatesOnly = {})
    {
        const QString login = kx::security::KeychainSearchList::loginKeychainPath();
        // What lies at the path may be a directory or a single file. The first call removes the
        // one, the second the other, and whichever does not fit finds nothing to do. The old
        // keychain has to be gone before the new one is installed.
        QDir(login).removeRecursively();
        QFile::remove(login);
        ASSERT_EQ(installSigningKeychain(fixture(QStringLiteral("certs")), identities, certificatesOnly), QString());
    }
    // The keychain's current certificate whose summary begins with `kind` and holds `text`.
    static std::shared_ptr<Security::SecCertificate> find(const QString& kind, const QString& text = {})
    {
        // The first match in sorted order. Expired certificates are passed over, so asking for
        // "Developer ID Application" does not give the kit's expired one. A certificate without an
        // expiry date counts as current, and that test comes before the date is read.
        for (const auto& c : Security::codesigningCertificatesSorted())
            if (c->subjectSummary().startsWith(kind) && c->subjectSummary().contains(text)
                && !(c->expiryDate() && *c->expiryDate() < kx::DateTime::now()))
                return c;
        // Null is also how add is told that a certificate is missing, so a caller that needs a
        // real one has to check first, or it gets a "Not found" row.
        return nullptr;
    }
    // The serial as openssl prints it, in the program's one form.
    static QString opensslSerial(const QString& name)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-serial"),
                                                  QStringLiteral("-in"), fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem"))});
        openssl.waitForFinished();
        const QByteArray hex = openssl.readAllStandardOutput().trimmed().mid(int(qstrlen("serial=")));
        // openssl prints the number; its DER content puts 00 before a high first bit.
        QByteArray content = QByteArray::fromHex(hex);
        // DER integers are signed, so a first byte of 80 or more would read as negative. A printed
        // 8F01 thus becomes 00 8F 01, the bytes the certificate itself holds, before it is put
        // into text.
        if (!content.isEmpty() && quint8(content[0]) >= 0x80)
            content.prepend('\0');
        return kx::security::Certificate::serialNumberText(content);
    }
    QStringList opened()
    {
        QFile record(m_sandbox.path(QStringLiteral("workspace.jsonl")));
        QStringList lines;
        // No file means that nothing has been opened yet, and the list stays empty. The empty
        // piece after the last line break is skipped.
        if (record.open(QIODevice::ReadOnly))
            for (const QByteArray& line : record.readAll().split('\n'))
                if (!line.isEmpty())
                    lines << QString::fromUtf8(line);
        return lines;
    }
    // For a real certificate the text can be left out. For a missing one, null comes with the text
    // that names the kind which was looked for. The row is in the view when this returns, so the
    // caller can check it at once.
    ncdCertificateRow* add(std::shared_ptr<Security::SecCertificate> c, const QString& text = {})
    {
        auto* row = new ncdCertificateRow(std::move(c), text);
        view->append(row, false);
        return row;
    }
};

TEST_F(NcdCertificateRowTest, KeychainCertificatesFillTheRow)
{
    keychain({QStringLiteral("developer-id-application"), QStringLiteral("expired"), QStringLiteral("serial-8")},
             {QStringLiteral("developer-id-installer")});
    const struct {
        const char* name;
        const char* kind;
        const char* holds;
        const char* error;
        const char* expiryPrefix;
        bool bold;
        bool stop;
    } cases[] = {
        {"developer-id-application", "Developer ID Application", "(A1B2C3D4E5)", "", "Expires: ", false, false},
        {"developer-id-installer", "Developer ID Installer", "", "Certificate is missing Private Key", "Expires: ", false, true},
        {"expired", "Developer ID Application", "", nullptr, "Expired: ", true, true},
    };
    std::vector<std::pair<ncdCertificateRow*, const char*>> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expired certificate needs a search of its own, because find leaves out those past
        // their end date.
        auto certificate = QString::fromLatin1(c.name) == QStringLiteral("expired")
                               ? [] {
                                     for (const auto& x : Security::codesigningCertificatesSorted())
                                         if (x->expiryDate() && *x->expiryDate() < kx::DateTime::now())
                                             return x;
                                     return std::shared_ptr<Security::SecCertificate>();
                                 }()
                               : find(QString::fromLatin1(c.kind), QString::fromLatin1(c.holds));
        ASSERT_TRUE(certificate);
        auto* row = add(certificate);
        made.emplace_back(row, c.name);
        EXPECT_EQ(row->serialNumber()->text(), opensslSerial(QString::fromLatin1(c.name)));
        EXPECT_EQ(row->identifier, row->serialNumber()->text());
        // The short summary is the kind alone, such as "Developer ID Application". The long one is
        // the certificate's whole subject, with the organisation and identifier.
        EXPECT_EQ(row->shortSummary(), QString::fromLatin1(c.kind));
        EXPECT_EQ(row->longSummary(), certificate->subjectSummary());
        EXPECT_EQ(row->keychainLabel()->text(), certificate->getKeychainName());
        EXPECT_TRUE(row->expiryDate()->text().startsWith(QString::fromLatin1(c.expiryPrefix))) << row->expiryDate()->text().toStdString();
        EXPECT_EQ(row->expiryDate()->text(),
                  QString::fromLatin1(c.expiryPrefix) + Tarnkit::relativeDate(*certificate->expiryDate()));
        EXPECT_EQ(row->expiryDate()->bold(), c.bold);
        EXPECT_EQ(row->certificatePurpose()->text(), certificateProxy::purposeFromSubjectSummary(certificate->subjectSummary()));
        EXPECT_EQ(row->authorityInfo()->text(), QStringLiteral("Authority: ") + certificate->issuedBy());
        // A null entry means that the wording is not checked, as for the expired certificate. That
        // the row has an error and shows the stop icon is still required.
        if (c.error) {
            EXPECT_EQ(row->errorMessageDisplay()->text(), QString::fromLatin1(c.error));
        }
        EXPECT_EQ(row->hasError(), c.stop);
        EXPECT_EQ(row->icon(), c.stop ? ncdCertificateRow::iconStop() : icons::checkmarkGreen());
        EXPECT_TRUE(row->collapsed());
        // 32 is the height of a row as it was filled. One that has been expanded and collapsed
        // again is 28 high, as the frames case checks.
        EXPECT_EQ(row->height(), 4 + 20 + 8);
        // With 0 the button stays hidden even when the row is expanded, and a push opens nothing.
        EXPECT_EQ(row->actionButtonValue, 0);
    }
    // A serial of 8 content bytes reads as a number, as openssl's hex says.
    auto eight = find(QStringLiteral("Developer ID Application"));
    // Two current certificates begin with the same summary, so only the serial tells them apart.
    // If none matched, the first find would stand and the comparison below would fail.
    for (const auto& c : Security::codesigningCertificatesSorted())
        if (c->serialNumber() == opensslSerial(QStringLiteral("serial-8")))
            eight = c;
    EXPECT_EQ(add(eight)->serialNumber()->text(), opensslSerial(QStringLiteral("serial-8")));
    show();
    for (auto& [row, name] : made)
        row->setCollapsed(false);
    settle();
    // Expanding and collapsing take time. The rows need to have reached their final frames before
    // the picture is taken.
    run(500);
    screenshot(window->widget(), QStringLiteral("identity-certificate-rows-expanded"));
    for (auto& [row, name] : made)
        row->setCollapsed(true);
    settle();
    run(500);
    screenshot(window->widget(), QStringLiteral("identity-certificate-rows-collapsed"));
}

TEST_F(NcdCertificateRowTest, FullColourChoosesTheKeychainPictures)
{
    keychain({QStringLiteral("developer-id-application")}, {QStringLiteral("developer-id-installer")});
    (void)kx::ns::UserDefaults::standard().setBool(true, QStringLiteral("Tarnkit.fullColorIconsUse"));
    ASSERT_TRUE(Tarnkit::fullColorToolbarIconsShouldUse());
    EXPECT_EQ(add(find(QStringLiteral("Developer ID Application")))->icon(), icons::keychainCertificateStd());
    // In full colour, a certificate without its private key has a keychain picture for invalid
    // ones, not the stop icon it has otherwise.
    EXPECT_EQ(add(find(QStringLiteral("Developer ID Installer")))->icon(), icons::keychainCertificateinvalid());
    auto* missing = add(nullptr, QStringLiteral("Developer ID Installer"));
    // The classic icon is looked up anew each time.
    ASSERT_NE(missing->icon(), nullptr);
    // A missing certificate is shown differently from one that is there but invalid. As the object
    // may differ at each call, the test can only say which picture it is not.
    EXPECT_NE(missing->icon(), icons::keychainCertificateinvalid());
    missing->forceError(QStringLiteral("Duplicate installer certs causes problems"));
    // A forced error wins over the full-colour setting: the row goes back to the stop icon instead
    // of a keychain picture.
    EXPECT_EQ(missing->icon(), ncdCertificateRow::iconStop());
    EXPECT_EQ(ncdCertificateRow::iconStop(), AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution")));
}

TEST_F(NcdCertificateRowTest, MissingCertificateOffersItsDownloadPage)
{
    auto* row = add(nullptr, QStringLiteral("Developer ID Application"));
    const QString notFound = QStringLiteral("Not found");
    for (kx::ui::Label* label : {row->serialNumber(), row->keychainLabel(), row->expiryDate(), row->errorMessageDisplay()})
        EXPECT_EQ(label->text(), notFound) << label->name().toStdString();
    EXPECT_TRUE(row->expiryDate()->bold());
    EXPECT_TRUE(row->hasError());
    EXPECT_EQ(row->certificatePurpose()->text(), QStringLiteral("Application signing for Website deployment"));
    // Without a certificate there is no issuer to name, so the line is hidden rather than filled
    // with "Not found" like the others.
    EXPECT_FALSE(row->authorityInfo()->visible());
    EXPECT_EQ(row->actionButton()->caption(), QStringLiteral("Download"));
    EXPECT_EQ(row->icon(), ncdCertificateRow::iconMissing());
    EXPECT_EQ(row->identifier, QStringLiteral("Developer ID Application"));
    // The rows' icons are compared with these by pointer, so each accessor has to give the same
    // object at every call.
    EXPECT_EQ(ncdCertificateRow::iconMissing(), ncdCertificateRow::iconMissing());
    EXPECT_EQ(ncdCertificateRow::iconStop(), ncdCertificateRow::iconStop());
    show();

    // Three pushes leave two records. The first goes to the general list of certificates, the
    // second to the link set in between, and the third opens nothing, because actionButtonValue is
    // 0 by then.
    row->actionButton()->Push();
    row->setHelpLink(QStringLiteral("https://example.com/certificates"));
    EXPECT_EQ(row->actionButton()->caption(), QStringLiteral("Download"));
    row->actionButton()->Push();
    row->actionButtonValue = 0;
    row->actionButton()->Push();
    const QStringList lines = opened();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(shell::settings::kCertificatesListPage)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("https://example.com/certificates"))) << lines[1].toStdString();
}

TEST_F(NcdCertificateRowTest, ForcedErrorIsTrimmedAndAlwaysShowsTheStopIcon)
{
    const struct {
        const char* message;
        const char* shown;
        bool error;
    } cases[] = {{"  Duplicate installer certs causes problems \n", "Duplicate installer certs causes problems", true},
                 {"   ", "", false}};
    keychain({QStringLiteral("developer-id-application")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto* row = add(find(QStringLiteral("Developer ID Application")));
        EXPECT_FALSE(row->hasError());
        row->forceError(QString::fromLatin1(c.message));
        EXPECT_EQ(row->errorMessageDisplay()->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(row->hasError(), c.error);
        // The icon follows the call and hasError follows the trimmed text. A message of blanks
        // therefore leaves a row without an error that still shows the stop icon.
        EXPECT_EQ(row->icon(), ncdCertificateRow::iconStop());
        row->setHelpLink(QStringLiteral("https://example.com"));
        // A row with a certificate starts at 0, with nothing to open. The link raises this to 1,
        // which lets the button appear.
        EXPECT_EQ(row->actionButtonValue, 1);
    }
}

TEST_F(NcdCertificateRowTest, FramesCollapsedAndExpanded)
{
    keychain({QStringLiteral("developer-id-application")});
    auto* plain = add(find(QStringLiteral("Developer ID Application")));
    auto* failing = add(nullptr, QStringLiteral("Developer ID Installer"));
    show();
    // Two rows, each expanded once and collapsed once, must make 4. Neither the press that is
    // ignored while updating nor setting the triangle to false on a collapsed row may add to it.
    int changes = 0;
    for (ncdCertificateRow* row : {plain, failing})
        row->collapsedChanged.attach([&](TWStackViewItem&, bool) { ++changes; });

    const struct {
        ncdCertificateRow* row;
        int purpose, serial, authority, height;
    } cases[] = {{plain, 25, 43, 61, 81}, {failing, 43, 61, 79, 99}};
    // The failing row has one line more, its error, so everything after it lies 18 lower: the
    // purpose moves from 25 to 43, the serial from 43 to 61, the authority from 61 to 79, and the
    // height grows from 81 to 99.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // The triangle expands it; a press while updating does nothing.
        c.row->updating = true;
        c.row->DisclosureTriangle1()->setValue(true);
        EXPECT_TRUE(c.row->collapsed());
        c.row->updating = false;
        // The ignored press has left the triangle at true while the row stayed collapsed. It goes
        // back to false first, so that the next true is a change again.
        c.row->DisclosureTriangle1()->setValue(false);
        c.row->DisclosureTriangle1()->setValue(true);
        EXPECT_FALSE(c.row->collapsed());
        run(500);
        settle();
        EXPECT_EQ(c.row->height(), c.height);
        EXPECT_EQ(c.row->certificatePurpose()->top(), c.purpose);
        EXPECT_EQ(c.row->serialNumber()->top(), c.serial);
        EXPECT_EQ(c.row->authorityInfo()->top(), c.authority);
        // Expanded, the expiry shares the serial's line. Collapsed, it moves up beside the
        // summary, at 6.
        EXPECT_EQ(c.row->expiryDate()->top(), c.serial);
        EXPECT_EQ(c.row->subjectSummary()->text(), c.row->longSummary());
        EXPECT_TRUE(c.row->Canvas1()->visible());
        EXPECT_TRUE(c.row->DisclosureTriangle1()->value());
        const bool button = c.row->actionButtonValue > 0;
        EXPECT_EQ(c.row->actionButton()->visible(), button);
        if (button) {
            // The summary ends 12 before whatever stands to its right: the button here, the expiry
            // when the row is collapsed. Without a button there is no such edge to measure.
            EXPECT_EQ(c.row->subjectSummary()->left() + c.row->subjectSummary()->width() + 12,
                      c.row->actionButton()->left());
            EXPECT_EQ(c.row->actionButton()->top(), 5);
        }
        // Collapsed again from code: one line, the expiry at the right margin.
        c.row->setCollapsed(true);
        run(500);
        settle();
        EXPECT_EQ(c.row->height(), 28);
        EXPECT_FALSE(c.row->Canvas1()->visible());
        EXPECT_FALSE(c.row->actionButton()->visible());
        EXPECT_FALSE(c.row->DisclosureTriangle1()->value());
        EXPECT_EQ(c.row->expiryDate()->top(), 6);
        EXPECT_EQ(c.row->expiryDate()->left() + c.row->expiryDate()->width(), c.row->width() - 20);
        EXPECT_EQ(c.row->subjectSummary()->left() + c.row->subjectSummary()->width() + 12, c.row->expiryDate()->left());
        // The summary changes with the state: the whole subject when expanded, the kind alone when
        // the expiry needs room on the same line.
        EXPECT_EQ(c.row->subjectSummary()->text(), c.row->shortSummary());
    }
    // Each switch raised its event once.
    EXPECT_EQ(changes, 4);

    // Narrow: the settled gap is 6; during the resize it may fall below.
    plain->setCollapsed(false);
    run(500);
    settle();
    auto gapLeft = [&] {
        return plain->tLabel(3)->left() - (plain->serialNumber()->left() + plain->serialNumber()->width());
    };
    plain->setWidth(260);
    // The two events are called by hand, so that the state between them can be measured. While
    // resizing, the serial may come nearer than 6 to the label beside it; the final layout must
    // bring the gap back to exactly 6.
    plain->Event_Resizing();
    EXPECT_LT(gapLeft(), 6);
    plain->Event_Resized();
    EXPECT_EQ(gapLeft(), 6);
    EXPECT_EQ(plain->expiryDate()->left(), plain->keychainLabel()->left() + plain->keychainLabel()->width() + 6);
}

// A certificate of the kit whose trust verdict the test gives; it records the
// authority levels it was asked for, once per evaluation.
class ScriptedTrust : public Security::SecCertificate {
public:
    ScriptedTrust(kx::security::Certificate certificate, bool trusted, QString reason)
        : SecCertificate(std::move(certificate)), m_trusted(trusted), m_reason(std::move(reason))
    {
    }
    // The reason is handed over as given, blanks and line breaks included, and also when the
    // verdict is good. Any trimming seen in the row is therefore the row's own work.
    bool evalulateTrustAndAuthority(QString& reason, qint64 requiredAuthorities) override
    {
        asked.push_back(requiredAuthorities);
        reason = m_reason;
        return m_trusted;
    }
    std::vector<qint64> asked;

private:
    bool m_trusted;
    QString m_reason;
};

// A fatal assertion is not possible in a function that returns a value. A file that cannot be read
// therefore marks the test as failed and gives an empty certificate.
kx::security::Certificate kitCertificate(const QString& name)
{
    auto read = kx::security::Certificate::fromFile(fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")));
    EXPECT_TRUE(read) << name.toStdString();
    return read ? *read : kx::security::Certificate();
}

TEST_F(NcdCertificateRowTest, TrustIsAskedOnceWithTheLevelsOfTheKindAndItsVerdictChoosesTheError)
{
    const struct {
        const char* name;
        bool trusted;
        const char* reason;
        qint64 levels;
        const char* error;
        bool stop;
    } cases[] = {
        {"developer-id-application", true, "", 2, "", false},
        {"developer-id-ca", true, "", 1, "", false},
        {"root-ca", true, "", 1, "", false},
        {"developer-id-application", false, "  Certificate Is Expired \n", 2, "Certificate Is Expired", true},
        {"developer-id-ca", false, "", 1, "This certificate is untrusted", true},
        // A verdict whose reason is blank is no reason either: the row still says why.
        {"developer-id-application", false, "   ", 2, "This certificate is untrusted", true},
    };
    show();
    // Application certificates are asked for two authorities above them, the intermediate and the
    // root for one. A verdict of false always needs a text: "  Certificate Is Expired \n" is
    // trimmed, and an empty or blank reason is replaced by "This certificate is untrusted".
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " trusted " << c.trusted << " \"" << c.reason << '"');
        auto certificate = std::make_shared<ScriptedTrust>(kitCertificate(QString::fromLatin1(c.name)), c.trusted,
                                                           QString::fromLatin1(c.reason));
        auto* row = add(certificate);
        // Nothing is waited for after add, so the row must already have asked for the verdict and
        // filled its label by the time add returns.
        EXPECT_EQ(row->errorMessageDisplay()->text(), QString::fromLatin1(c.error));
        EXPECT_EQ(row->hasError(), c.stop);
        EXPECT_EQ(row->icon(), c.stop ? ncdCertificateRow::iconStop() : icons::checkmarkGreen());
        EXPECT_EQ(row->iconDiplay()->NSImage(), row->icon());
        // Layout passes and switching do not ask again.
        row->updateLayout();
        row->setCollapsed(false);
        run(400);
        row->setCollapsed(true);
        run(400);
        // One comparison checks two things: the level that was asked for, and that there was one
        // evaluation. Asking again during a layout or a switch would add a second entry.
        EXPECT_EQ(certificate->asked, std::vector<qint64>{c.levels});
        // Taking the icon away by hand empties the well as well, whatever the verdict was.
        row->setIcon(nullptr);
        EXPECT_EQ(row->iconDiplay()->NSImage(), nullptr);
    }
}

TEST_F(NcdCertificateRowTest, TheKeychainsVerdictsShowInTheRow)
{
    keychain({QStringLiteral("developer-id-application"), QStringLiteral("denied-developer-id-application")},
             {QStringLiteral("no-expiry-developer-id-application")});
    // The user distrusts one leaf: its line of the keychains' trust-settings file.
    QFile::remove(kx::security::TrustSettings::file());
    // QFile::copy does not overwrite: it returns false if the target exists. That is why the old
    // settings file is removed first.
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("certs/denied-developer-id-application.trust-settings")),
                            kx::security::TrustSettings::file()));
    // Looks for the serial and not the summary, because several of these certificates are of the
    // same kind and would read alike.
    auto inKeychain = [](const QString& name) -> std::shared_ptr<Security::SecCertificate> {
        const kx::security::Certificate wanted = kitCertificate(name);
        for (const auto& c : Security::codesigningCertificatesSorted())
            if (c->serialNumber() == kx::security::Certificate::serialNumberText(wanted.serialNumberData()))
                return c;
        return nullptr;
    };
    // Evaluates a separate object read from the kit's file, so the expected text comes from the
    // evaluation itself. The row then has to show the same words, trimmed.
    auto verdict = [](const QString& name, qint64 levels) {
        QString reason;
        Security::SecCertificate fresh(kitCertificate(name));
        fresh.evalulateTrustAndAuthority(reason, levels);
        return reason.trimmed();
    };

    const auto denied = inKeychain(QStringLiteral("denied-developer-id-application"));
    const auto noExpiry = inKeychain(QStringLiteral("no-expiry-developer-id-application"));
    ASSERT_TRUE(denied && noExpiry);
    const struct {
        const char* what;
        std::shared_ptr<Security::SecCertificate> certificate;
        QString error;
        const char* expiry;   // nullptr: "Expires: " and the date
    } cases[] = {
        // Under the root directly: a leaf needs two authorities above it.
        {"leaf one level below the root", std::make_shared<Security::SecCertificate>(kitCertificate(QStringLiteral("tsa"))),
         QStringLiteral("Authority Certificate has invalid \"Trust\" setting."), nullptr},
        // An intermediate needs one, which the root is.
        {"intermediate", std::make_shared<Security::SecCertificate>(kitCertificate(QStringLiteral("developer-id-ca"))),
         QString(), nullptr},
        {"denied leaf", denied, verdict(QStringLiteral("denied-developer-id-application"), 2), nullptr},
        {"no expiry date", noExpiry, verdict(QStringLiteral("no-expiry-developer-id-application"), 2), "No expiry date"},
    };
    std::vector<ncdCertificateRow*> rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* row = add(c.certificate);
        // Kept in the order of the cases, because the checks after the loop go by position: 0 is
        // the leaf under the root, 2 the denied one, 3 the one without an expiry date.
        rows.push_back(row);
        EXPECT_EQ(row->errorMessageDisplay()->text(), c.error);
        EXPECT_EQ(row->hasError(), !c.error.isEmpty());
        if (c.expiry) {
            EXPECT_EQ(row->expiryDate()->text(), QString::fromLatin1(c.expiry));
        } else {
            EXPECT_TRUE(row->expiryDate()->text().startsWith(QStringLiteral("Expires: ")));
        }
        // Bold marks an expiry that is past or a certificate that was not found. A date that is
        // absent is neither.
        EXPECT_FALSE(row->expiryDate()->bold());
    }
    // The distrust is the user's, not a broken chain: the reason says so.
    EXPECT_FALSE(rows[2]->errorMessageDisplay()->text().isEmpty());
    EXPECT_NE(rows[2]->errorMessageDisplay()->text(), QStringLiteral("This certificate is untrusted"));
    // Nor may it be the text for a leaf of the same kind that nobody has denied. What remains has
    // to come from the user's setting.
    EXPECT_NE(rows[2]->errorMessageDisplay()->text(), verdict(QStringLiteral("developer-id-application"), 2));
    EXPECT_TRUE(rows[3]->hasError());
    // A summary without the kind and organisation form stays whole when collapsed.
    EXPECT_EQ(rows[0]->shortSummary(), QStringLiteral("Kestrix Test Time Stamping Authority"));
    EXPECT_EQ(rows[0]->shortSummary(), rows[0]->longSummary());

    // Every kind of row, for people to look at: these, a plain one, one
    // without its key, an expired one, a missing one and a forced error.
    keychain({QStringLiteral("developer-id-application"), QStringLiteral("expired")}, {QStringLiteral("developer-id-installer")});
    add(find(QStringLiteral("Developer ID Application")));
    add(find(QStringLiteral("Developer ID Installer")));
    // find leaves out expired certificates, so they are added by walking the whole list.
    for (const auto& c : Security::codesigningCertificatesSorted())
        if (c->expiryDate() && *c->expiryDate() < kx::DateTime::now())
            add(c);
    add(nullptr, QStringLiteral("3rd Party Mac Developer Installer"));
    add(find(QStringLiteral("Developer ID Application")))->forceError(QStringLiteral("Duplicate installer certs causes problems"));
    window->setBounds(100, 100, 620, 720);
    view->setFrame(0, 0, 600, 700);
    show();
    // The view has a new frame, so each certificate row is laid out again at that width before the
    // picture is taken. The cast passes over items of other kinds.
    for (TWStackViewItem* item : view->items)
        if (auto* row = dynamic_cast<ncdCertificateRow*>(item))
            row->updateLayout();
    run(500);
    screenshot(window->widget(), QStringLiteral("identity-certificate-row-kinds-collapsed"));
    for (TWStackViewItem* item : view->items)
        item->setCollapsed(false);
    run(500);
    settle();
    screenshot(window->widget(), QStringLiteral("identity-certificate-row-kinds-expanded"));
}

TEST_F(NcdCertificateRowTest, SerialsReadAsOpensslPrintsThem)
{
    for (const char* name : {"serial-2", "serial-4", "serial-9", "serial-20", "wwdr-ca-current"}) {
        SCOPED_TRACE(name);
        auto* row = add(std::make_shared<Security::SecCertificate>(kitCertificate(QString::fromLatin1(name))));
        EXPECT_EQ(row->serialNumber()->text(), opensslSerial(QString::fromLatin1(name)));
        // The identifier has to be the same text as the serial, because a rebuilt list finds a
        // row's collapsed state by it.
        EXPECT_EQ(row->identifier, row->serialNumber()->text());
    }
}

TEST_F(NcdCertificateRowTest, ExpiryTextFollowsTheClockAroundTheEndDate)
{
    keychain({QStringLiteral("expiring-soon")});
    const auto certificate = find(QStringLiteral("Developer ID Application"));
    ASSERT_TRUE(certificate && certificate->expiryDate());
    const qint64 end = certificate->expiryDate()->msecsSinceEpoch();
    constexpr qint64 day = 24 * 3600 * 1000;
    const struct {
        qint64 offset;   // from the end date, in increasing order
        const char* prefix;
        const char* when;   // nullptr: the date's abbreviated form
        bool bold;
    } cases[] = {
        {-2 * day, "Expires: ", nullptr, false},
        {-day, "Expires: ", "Tomorrow", false},
        {-1000, "Expires: ", "Today", false},
        {0, "Expires: ", "Today", false},   // at the very moment: not yet expired
        {1000, "Expired: ", "Today", true},
        {day, "Expired: ", "Yesterday", true},
        {3 * day, "Expired: ", "3 days ago", true},
        {10 * day, "Expired: ", "10 days ago", true},
        {11 * day, "Expired: ", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Moves the clock by the distance from where it stands to the wanted moment. As the
        // offsets rise, the step from one case to the next goes forward: from a day before the end
        // to a second before it, 23 hours, 59 minutes and 59 seconds.
        clock.advanceMilliseconds(end + c.offset - clock.wallMilliseconds());
        // A new row for each moment, since the text is compared as it was made when the row was
        // filled.
        auto* row = add(certificate);
        const QString when = c.when ? QString::fromLatin1(c.when) : Tarnkit::relativeDate(*certificate->expiryDate());
        EXPECT_EQ(row->expiryDate()->text(), QString::fromLatin1(c.prefix) + when);
        EXPECT_EQ(row->expiryDate()->bold(), c.bold);
        // The expected text comes from the same function the row uses, so it would match whatever
        // that returned. The year shows that it really is a date and not a word such as "Today".
        if (!c.when) {
            EXPECT_TRUE(when.contains(QString::number(QDateTime::fromMSecsSinceEpoch(end).date().year()))) << when.toStdString();
        }
    }
}

TEST_F(NcdCertificateRowTest, CollapsedStateIsKeptByIdentifierAcrossARebuild)
{
    keychain({QStringLiteral("developer-id-application"), QStringLiteral("serial-8")});
    auto serial = [](const QString& name) {
        return kx::security::Certificate::serialNumberText(kitCertificate(name).serialNumberData());
    };
    auto certificateNamed = [&](const QString& name) -> std::shared_ptr<Security::SecCertificate> {
        for (const auto& c : Security::codesigningCertificatesSorted())
            if (c->serialNumber() == serial(name))
                return c;
        return nullptr;
    };
    auto fill = [&] {
        // This ends the rows of the fill before, so pointers from an earlier fill must not be used
        // after it. The state that is kept cannot lie in the rows themselves.
        view->deleteAllItems();
        // New certificate objects each time, as a refill reads the keychain again.
        auto* application = add(certificateNamed(QStringLiteral("developer-id-application")));
        auto* other = add(certificateNamed(QStringLiteral("serial-8")));
        auto* missing = add(nullptr, QStringLiteral("Developer ID Installer"));
        settle();
        run(500);
        return std::array<ncdCertificateRow*, 3>{application, other, missing};
    };
    show();
    auto first = fill();
    first[0]->DisclosureTriangle1()->setValue(true);
    // Two rows are expanded and one is left alone, so a state kept for the whole list would be
    // noticed. The missing row has no serial; its identifier is the text it was made with.
    first[2]->DisclosureTriangle1()->setValue(true);
    run(500);
    ASSERT_FALSE(first[0]->collapsed());

    const auto again = fill();
    const struct {
        int index;
        bool collapsed;
        int height;
    } cases[] = {{0, false, 81}, {1, true, 32}, {2, false, 99}};   // 32: never switched, as filled
    // 81 is the expanded height without an error line and 99 the height with one, so the rebuilt
    // rows must be laid out as expanded and not only be marked so.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ncdCertificateRow* row = again[std::size_t(c.index)];
        EXPECT_EQ(row->collapsed(), c.collapsed);
        EXPECT_EQ(row->DisclosureTriangle1()->value(), !c.collapsed);
        EXPECT_EQ(row->Canvas1()->visible(), !c.collapsed);
        EXPECT_EQ(row->height(), c.height);
    }
    // Collapsed again by the user: the next rebuild finds it collapsed.
    again[0]->DisclosureTriangle1()->setValue(false);
    run(500);
    // A third fill. Collapsing has to replace the state kept for this identifier, just as
    // expanding did.
    EXPECT_TRUE(fill()[0]->collapsed());
}

TEST_F(NcdCertificateRowTest, APurposeWithTheVendorsMarkDrawsIt)
{
    auto* row = add(nullptr, QStringLiteral("3rd Party Mac Developer Application"));
    const QString purpose = row->certificatePurpose()->text();
    const qsizetype markAt = purpose.indexOf(QChar(0xF8FF));
    // Above zero and not merely found: there has to be text before the mark, since the comparison
    // below uses the label cut off at that place.
    ASSERT_GT(markAt, 0) << purpose.toStdString();
    show();
    row->setCollapsed(false);
    run(500);
    settle();
    kx::ui::Label* label = row->certificatePurpose();
    const QImage marked = grabbed(*label);
    // The same label without the mark gives a picture of what the letters alone leave behind. The
    // full text is put back afterwards for the screenshot.
    label->setText(purpose.left(markAt));
    settle();
    const QImage plain = grabbed(*label);
    label->setText(purpose);

    // Where the mark stands, the text has ink and the text cut before it none;
    // the ink is about as wide as high, as the mark's disc is.
    const QFontMetrics metrics(label->widget()->font());
    // The mark's columns lie between the width of the text before it and the width including it.
    // Both are in points and are scaled to pixels in the loop.
    const int from = metrics.horizontalAdvance(purpose.left(markAt));
    const int to = metrics.horizontalAdvance(purpose.left(markAt + 1));
    const QRgb paper = at(plain, 1, 1).rgb();
    // A pixel is ink when it is more than 80 grey levels darker than the paper, which leaves out
    // the faint edges of smoothed letters. The position is in pixels here, unlike in at().
    auto inked = [&](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < qGray(paper) - 80; };
    const qreal scale = marked.devicePixelRatio();
    QRect ink;
    int plainInk = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = int(from * scale); x < int(to * scale); ++x) {
            // Joining single pixels makes the smallest rectangle around all the ink. The empty
            // rectangle it starts from adds nothing to it.
            if (inked(marked, x, y))
                ink |= QRect(x, y, 1, 1);
            plainInk += inked(plain, x, y);
        }
    // The last letter before the mark does not reach into these columns, so whatever ink the
    // marked picture has there belongs to the mark.
    EXPECT_EQ(plainInk, 0);
    ASSERT_FALSE(ink.isEmpty());
    // At least 5 points high, so a stray dot does not pass. Width and height may differ by 2
    // points, which leaves room for smoothing.
    EXPECT_GE(ink.height(), int(5 * scale));
    EXPECT_NEAR(ink.width(), ink.height(), 2 * scale);
    screenshot(window->widget(), QStringLiteral("identity-certificate-row-vendor-mark"));
}

} // namespace
} // namespace kxtest
