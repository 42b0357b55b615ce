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
#include "platform/foundation/UserDefaults.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "shared/kit/DateFormatting.h"
#include "platform/security/Certificate.h"
#include "platform/security/KeychainSearchList.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/certificateProxy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QProcess>

#include <cmath>

namespace kxtest {
namespace {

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
        kx::LocalizedText::setCurrentLanguage({});
        StackViewTest::TearDown();
    }
    static QImage grabbed(kx::ui::Control& control) { return control.widget()->grab().toImage(); }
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
    macOSThemeColors::updateColors();
    const QColor grid = kx::ui::toQColor(macOSThemeColors::gridColor);
    for (int width : {500, 300, 180, 640}) {
        view->setWidth(width);
        settle();
        header->overdraw()->Refresh();
        settle();
        SCOPED_TRACE(width);
        EXPECT_EQ(header->height(), 28);
        const QImage image = grabbed(*header->overdraw());
        const int rowWidth = header->width();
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
    const int firstCount = first->retainCount();
    const int secondCount = second->retainCount();

    auto* none = new ncdHeaderRow(QStringLiteral("Without icon"), nullptr);
    // Given before its well has a view: shown once the well opens.
    auto* header = new ncdHeaderRow(QStringLiteral("App Store"), first.get());
    view->append(none, false);
    view->append(header, false);
    show();
    EXPECT_EQ(none->icon(), nullptr);
    EXPECT_EQ(none->iconDisplay()->NSImage(), nullptr);
    EXPECT_EQ(none->Label1()->text(), QStringLiteral("Without icon"));
    EXPECT_EQ(header->iconDisplay()->NSImage(), first.get());

    // Replaced while shown: at once, and the first one let go.
    header->setIcon(second.get());
    EXPECT_EQ(header->icon(), second.get());
    EXPECT_EQ(header->iconDisplay()->NSImage(), second.get());
    settle();
    EXPECT_EQ(first->retainCount(), firstCount);
    header->setIcon(nullptr);
    EXPECT_EQ(header->iconDisplay()->NSImage(), nullptr);
    settle();
    EXPECT_EQ(second->retainCount(), secondCount);

    // Closing lets go of the image it holds.
    header->setIcon(first.get());
    settle();
    EXPECT_GT(first->retainCount(), firstCount);
    window->Close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(first->retainCount(), firstCount);
}

TEST_F(RowsTest, HeaderTitleTakesTheHeaderTextColourOfTheCurrentAppearance)
{
    auto* header = new ncdHeaderRow(QStringLiteral("Mac App Store"), nullptr);
    view->append(header, false);
    show();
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
    EXPECT_GT(qGray(dark), qGray(light));
}

TEST_F(RowsTest, BadgeCaptionFollowsTheCount)
{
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
        const QColor background = at(image, 5, 5);
        if (count == 0) {
            for (int x = 20; x < 120; x += 4)
                EXPECT_NE(at(image, x, 20).rgb(), red.rgb()) << x;
            continue;
        }
        kx::ui::Picture scratch(1, 1);
        kx::ui::Graphics& g = scratch.Graphics();
        g.setBold(true);
        g.setTextFont(QStringLiteral("SmallSystem"));
        const double w = g.TextWidth(ncdTitleRow::badgeCaption(count));
        const double a = g.TextAscent();
        // The badge's red reaches exactly w + 16 by a + 12 from (20, 12).
        const double midY = 12 + (a + 12) / 2;
        EXPECT_EQ(at(image, 20 + 1, midY).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + w + 16 - 1.5, midY).rgb(), red.rgb());
        EXPECT_NE(at(image, 20 + w + 16 + 1, midY).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + 4, 12 + 1).rgb(), red.rgb());
        EXPECT_EQ(at(image, 20 + 4, 12 + a + 12 - 1.5).rgb(), red.rgb());
        EXPECT_NE(at(image, 20 + 4, 12 + a + 12 + 1).rgb(), red.rgb());
        // Inside the text some pixels are holes showing the row's background.
        int holes = 0;
        const qreal scale = image.devicePixelRatio();
        for (int y = int((12 + 4) * scale); y < int((12 + 4 + a) * scale); ++y)
            for (int x = int((20 + 8) * scale); x < int((20 + 8 + w) * scale); ++x)
                holes += image.pixelColor(x, y).rgb() == background.rgb();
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
    title->setIcon(kx::ns::handleOf(icons::keychainCertificateStackLarge()));
    title->setHeight(116);
    title->setBackgroundColor(Tarnkit::radoColorFromNSColor(alternating(0)));
    title->setHasBackgroundColor(true);
    view->append(title, false);
    view->append(new ncdHeaderRow(QStringLiteral("Developer ID"), icons::checkmarkGreen()), false);
    view->append(new ncdHeaderRow(QStringLiteral("Mac App Store"), nullptr), false);
    show();
    title->setErrorCount(2);
    settle();
    const QImage image = screenshot(window->widget(), QStringLiteral("identity-title-and-header-rows"));
    EXPECT_TRUE(hasContent(image));
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

class NcdCertificateRowTest : public RowsTest {
protected:
    void SetUp() override
    {
        RowsTest::SetUp();
        // The kit's certificates were made today: the clock reads today too.
        clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - clock.wallMilliseconds());
        SecurityInterfaceImages::install();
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
        QDir(login).removeRecursively();
        QFile::remove(login);
        ASSERT_EQ(installSigningKeychain(fixture(QStringLiteral("certs")), identities, certificatesOnly), QString());
    }
    // The keychain's current certificate whose summary begins with `kind` and holds `text`.
    static std::shared_ptr<Security::SecCertificate> find(const QString& kind, const QString& text = {})
    {
        for (const auto& c : Security::codesigningCertificatesSorted())
            if (c->subjectSummary().startsWith(kind) && c->subjectSummary().contains(text)
                && !(c->expiryDate() && *c->expiryDate() < kx::DateTime::now()))
                return c;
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
        return kx::security::Certificate::serialNumberText(QByteArray::fromHex(hex));
    }
    QStringList opened()
    {
        QFile record(m_sandbox.path(QStringLiteral("workspace.jsonl")));
        QStringList lines;
        if (record.open(QIODevice::ReadOnly))
            for (const QByteArray& line : record.readAll().split('\n'))
                if (!line.isEmpty())
                    lines << QString::fromUtf8(line);
        return lines;
    }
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
        EXPECT_EQ(row->shortSummary(), QString::fromLatin1(c.kind));
        EXPECT_EQ(row->longSummary(), certificate->subjectSummary());
        EXPECT_EQ(row->keychainLabel()->text(), certificate->getKeychainName());
        EXPECT_TRUE(row->expiryDate()->text().startsWith(QString::fromLatin1(c.expiryPrefix))) << row->expiryDate()->text().toStdString();
        EXPECT_EQ(row->expiryDate()->text(),
                  QString::fromLatin1(c.expiryPrefix) + Tarnkit::relativeDate(*certificate->expiryDate()));
        EXPECT_EQ(row->expiryDate()->bold(), c.bold);
        EXPECT_EQ(row->certificatePurpose()->text(), certificateProxy::purposeFromSubjectSummary(certificate->subjectSummary()));
        EXPECT_EQ(row->authorityInfo()->text(), QStringLiteral("Authority: ") + certificate->issuedBy());
        if (c.error) {
            EXPECT_EQ(row->errorMessageDisplay()->text(), QString::fromLatin1(c.error));
        }
        EXPECT_EQ(row->hasError(), c.stop);
        EXPECT_EQ(row->icon(), c.stop ? ncdCertificateRow::iconStop() : icons::checkmarkGreen());
        EXPECT_TRUE(row->collapsed());
        EXPECT_EQ(row->height(), 4 + 20 + 8);
        EXPECT_EQ(row->actionButtonValue, 0);
    }
    // A serial of 8 content bytes reads as a number, as openssl's hex says.
    auto eight = find(QStringLiteral("Developer ID Application"));
    for (const auto& c : Security::codesigningCertificatesSorted())
        if (c->serialNumber() == opensslSerial(QStringLiteral("serial-8")))
            eight = c;
    EXPECT_EQ(add(eight)->serialNumber()->text(), opensslSerial(QStringLiteral("serial-8")));
    show();
    for (auto& [row, name] : made)
        row->setCollapsed(false);
    settle();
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
    EXPECT_EQ(add(find(QStringLiteral("Developer ID Installer")))->icon(), icons::keychainCertificateinvalid());
    auto* missing = add(nullptr, QStringLiteral("Developer ID Installer"));
    // The classic icon is looked up anew each time.
    ASSERT_NE(missing->icon(), nullptr);
    EXPECT_NE(missing->icon(), icons::keychainCertificateinvalid());
    missing->forceError(QStringLiteral("Duplicate installer certs causes problems"));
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
    EXPECT_FALSE(row->authorityInfo()->visible());
    EXPECT_EQ(row->actionButton()->caption(), QStringLiteral("Download"));
    EXPECT_EQ(row->icon(), ncdCertificateRow::iconMissing());
    EXPECT_EQ(row->identifier, QStringLiteral("Developer ID Application"));
    EXPECT_EQ(ncdCertificateRow::iconMissing(), ncdCertificateRow::iconMissing());
    EXPECT_EQ(ncdCertificateRow::iconStop(), ncdCertificateRow::iconStop());
    show();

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
        EXPECT_EQ(row->icon(), ncdCertificateRow::iconStop());
        row->setHelpLink(QStringLiteral("https://example.com"));
        EXPECT_EQ(row->actionButtonValue, 1);
    }
}

TEST_F(NcdCertificateRowTest, FramesCollapsedAndExpanded)
{
    keychain({QStringLiteral("developer-id-application")});
    auto* plain = add(find(QStringLiteral("Developer ID Application")));
    auto* failing = add(nullptr, QStringLiteral("Developer ID Installer"));
    show();
    int changes = 0;
    for (ncdCertificateRow* row : {plain, failing})
        row->collapsedChanged.attach([&](TWStackViewItem&, bool) { ++changes; });

    const struct {
        ncdCertificateRow* row;
        int purpose, serial, authority, height;
    } cases[] = {{plain, 25, 43, 61, 81}, {failing, 43, 61, 79, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // The triangle expands it; a press while updating does nothing.
        c.row->updating = true;
        c.row->DisclosureTriangle1()->setValue(true);
        EXPECT_TRUE(c.row->collapsed());
        c.row->updating = false;
        c.row->DisclosureTriangle1()->setValue(false);
        c.row->DisclosureTriangle1()->setValue(true);
        EXPECT_FALSE(c.row->collapsed());
        run(500);
        settle();
        EXPECT_EQ(c.row->height(), c.height);
        EXPECT_EQ(c.row->certificatePurpose()->top(), c.purpose);
        EXPECT_EQ(c.row->serialNumber()->top(), c.serial);
        EXPECT_EQ(c.row->authorityInfo()->top(), c.authority);
        EXPECT_EQ(c.row->expiryDate()->top(), c.serial);
        EXPECT_EQ(c.row->subjectSummary()->text(), c.row->longSummary());
        EXPECT_TRUE(c.row->Canvas1()->visible());
        EXPECT_TRUE(c.row->DisclosureTriangle1()->value());
        const bool button = c.row->actionButtonValue > 0;
        EXPECT_EQ(c.row->actionButton()->visible(), button);
        if (button) {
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
    plain->Event_Resizing();
    EXPECT_LT(gapLeft(), 6);
    plain->Event_Resized();
    EXPECT_EQ(gapLeft(), 6);
    EXPECT_EQ(plain->expiryDate()->left(), plain->keychainLabel()->left() + plain->keychainLabel()->width() + 6);
}

} // namespace
} // namespace kxtest
