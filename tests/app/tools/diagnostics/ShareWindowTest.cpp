// The share window: one instance, the five targets (decoded by python3's
// urllib.parse), the composed message, Copy Message, the edited message kept
// by showSections, and the heart and the copy symbol as drawn.
#include "app/tools/diagnostics/socialMediaWindow.h"

#include "tests/app/tools/diagnostics/DiagnosticsTestSupport.h"

#include "app/core/appkit/AppServices.h"
#include "app/core/services/ShellSettings.h"
#include "shared/kit/KitStartup.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/MenuItem.h"

#include "tests/support/GuiFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>

namespace kxtest {
namespace {

// Drives the share window through its own controls and judges it by what comes out: addresses
// recorded in a file, the clipboard and the drawn pixels. SetUp points KX_WORKSPACE_RECORD at a
// file in the sandbox; pressed() removes that record, raises one button's action and returns the
// address found there in decoded form, which keys() and value() take apart. The window is one
// shared instance, so TearDown closes it if it is still open, and a test that wants a new one
// closes the old and drops its own pointer first.
class ShareWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerAppServices();
        // Set by hand, so that code asking this flag takes the same branch whatever system runs
        // the test.
        Tarnkit::operatingSystemisAtLeastBigSur = true;
        m_record = m_sandbox.path(QStringLiteral("workspace.jsonl"));
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_record.toUtf8());
    }
    void TearDown() override
    {
        // Closed before the base class tears down what the window was built on. open() gives null
        // once the window has been closed, so a test may close it itself.
        if (socialMediaWindow* open = socialMediaWindow::open())
            open->Close();
        GuiTest::TearDown();
    }
    // What pressing the button opened, decoded.
    QJsonObject pressed(socialMediaWindow& window, int index)
    {
        // With the old record gone, the count below belongs to this press alone, and the address
        // of an earlier press cannot be taken for this one's.
        QFile::remove(m_record);
        window.shareButton(index)->Action.raise(*window.shareButton(index));
        const QStringList opened = diagnostics::openedAddresses(m_record);
        // An ASSERT cannot stand in a function that returns a value. A wrong count is noted here,
        // and the empty object returned for an empty list makes the caller's comparisons fail
        // instead of indexing a list with nothing in it.
        EXPECT_EQ(opened.size(), 1) << index;
        return opened.isEmpty() ? QJsonObject() : diagnostics::decodedAddress(opened[0]);
    }
    // Keeps the order of the decoded array, so a comparison with the result checks the order and
    // the number of the parameters as well as their names.
    static QStringList keys(const QJsonObject& address)
    {
        QStringList result;
        for (const QJsonValue& key : address.value(QStringLiteral("keys")).toArray())
            result << key.toString();
        return result;
    }
    // A key that is missing gives the same empty string as a key with an empty value; the tests
    // tell the two apart through keys().
    static QString value(const QJsonObject& address, const QString& key)
    {
        return address.value(QStringLiteral("values")).toObject().value(key).toString();
    }

    QString m_record;
};

// Buttons 0 to 3 open an address and button 4 copies. The composed text is built here by hand and
// compared with what the other end would decode.
TEST_F(ShareWindowTest, TheFiveTargetsCarryTheComposedMessageEncoded)
{
    auto window = socialMediaWindow::shared();
    window->showSections(false);
    EXPECT_EQ(window->title(), QStringLiteral("Spread the word"));
    const QString site = shell::settings::kWebSite;
    // Raw "&", "=", "?" and "#" would split or cut short a query, and the line break, the euro
    // sign, the dash and the accented letters need encoding as UTF-8 bytes. One character left
    // unencoded changes the decoded text.
    const QString message = QStringLiteral("Fish & chips = 5€? #1\nNext line — ünïcode");
    window->TextArea1()->setText(message);
    const QString composed = message + QStringLiteral("\n\nTry Kestrix Today ") + site + QStringLiteral("\n\n#indieMacDev #indiedev");
    EXPECT_EQ(window->composedMessage(), composed);

    const QJsonObject mail = pressed(*window, 0);
    EXPECT_EQ(mail.value(QStringLiteral("scheme")).toString(), QStringLiteral("mailto"));
    // An empty path in a mailto address means that no recipient is filled in.
    EXPECT_EQ(mail.value(QStringLiteral("path")).toString(), QString());
    EXPECT_EQ(keys(mail), (QStringList{QStringLiteral("subject"), QStringLiteral("body")}));
    EXPECT_EQ(value(mail, QStringLiteral("subject")), QStringLiteral("Kestrix - Easily publish Mac apps on the Mac App Store or websites"));
    EXPECT_EQ(value(mail, QStringLiteral("body")), composed);

    const QJsonObject facebook = pressed(*window, 1);
    EXPECT_EQ(facebook.value(QStringLiteral("host")).toString(), QStringLiteral("www.facebook.com"));
    EXPECT_EQ(facebook.value(QStringLiteral("path")).toString(), QStringLiteral("/sharer/sharer.php"));
    EXPECT_EQ(keys(facebook), (QStringList{QStringLiteral("display"), QStringLiteral("u")}));
    EXPECT_EQ(value(facebook, QStringLiteral("u")), site);
    // This target gets the page's address and not the message. "Fish" has no character that
    // encoding would alter, so a plain search of the raw address finds it if it is there.
    EXPECT_FALSE(diagnostics::openedAddresses(m_record)[0].contains(QStringLiteral("Fish")));
    // The decoded value would look the same if the site had been put in unencoded, so the raw text
    // is compared too: toPercentEncoding turns ":" into %3A and "/" into %2F. It also requires "u"
    // to be the last parameter.
    EXPECT_TRUE(diagnostics::openedAddresses(m_record)[0].endsWith(QString::fromLatin1(QUrl::toPercentEncoding(site))));

    const struct {
        int index;
        const char* host;
        const char* path;
    } posts[] = {{2, "www.threads.net", "/intent/post"}, {3, "x.com", "/intent/tweet"}};
    for (const auto& post : posts) {
        const QJsonObject address = pressed(*window, post.index);
        EXPECT_EQ(address.value(QStringLiteral("scheme")).toString(), QStringLiteral("https"));
        EXPECT_EQ(address.value(QStringLiteral("host")).toString(), QString::fromLatin1(post.host));
        EXPECT_EQ(address.value(QStringLiteral("path")).toString(), QString::fromLatin1(post.path));
        EXPECT_EQ(keys(address), QStringList{QStringLiteral("text")});
        EXPECT_EQ(value(address, QStringLiteral("text")), composed);
    }

    // Copy Message: the whole composed text on the clipboard, nothing opened.
    QFile::remove(m_record);
    // Raised directly and not through pressed(), which expects one opened address where this
    // button must open none.
    window->shareButton(4)->Action.raise(*window->shareButton(4));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), composed);
    EXPECT_TRUE(diagnostics::openedAddresses(m_record).isEmpty());

    // Other hosts: the same paths and keys on them.
    EXPECT_EQ(socialMediaWindow::address(QStringLiteral("https://other.invalid/intent/post"),
                                         {{QStringLiteral("text"), QStringLiteral("a&b=c#d?e")}}),
              QStringLiteral("https://other.invalid/intent/post?text=a%26b%3Dc%23d%3Fe"));
    // Without a base the result is empty, not a lone "?text=x".
    EXPECT_EQ(socialMediaWindow::address({}, {{QStringLiteral("text"), QStringLiteral("x")}}), QString());
}

TEST_F(ShareWindowTest, OneWindowThatKeepsTheEditedMessageUntilClosed)
{
    auto window = socialMediaWindow::shared();
    // shared() makes the window without showing it; showSections() is what brings it up.
    EXPECT_FALSE(window->visible());
    // A new window's default message is wholly selected.
    EXPECT_EQ(window->TextArea1()->text(), socialMediaWindow::kDefaultMessage);
    EXPECT_EQ(window->TextArea1()->selectionStart(), 0);
    EXPECT_EQ(window->TextArea1()->selectionLength(), socialMediaWindow::kDefaultMessage.size());
    window->showSections(false);
    EXPECT_TRUE(window->visible());
    const QString subtitle = window->subTitle1()->text();
    EXPECT_EQ(subtitle, QStringLiteral("We need your help to get Kestrix into the hands of other people who could "
                                       "benefit from it. Please use the field and buttons below to share a short "
                                       "message on your favorite social media."));
    EXPECT_EQ(window->animationBehavior(), 3);
    EXPECT_EQ(window->tabbingMode(), 2);

    window->TextArea1()->setText(QStringLiteral("My own words"));
    // Called with both values of its argument, to show that neither one puts the default message
    // back or adds to the subtitle.
    socialMediaWindow::shared()->showSections(true);
    socialMediaWindow::shared()->showSections(false);
    EXPECT_EQ(socialMediaWindow::shared(), window);
    EXPECT_EQ(window->TextArea1()->text(), QStringLiteral("My own words"));
    EXPECT_EQ(window->subTitle1()->text(), subtitle);

    EXPECT_TRUE(window->Close());
    // Lets go of the closed window, so that the one asked for next is not the old one held by this
    // pointer.
    window.reset();
    auto fresh = socialMediaWindow::shared();
    EXPECT_EQ(fresh->TextArea1()->text(), socialMediaWindow::kDefaultMessage);
}

TEST_F(ShareWindowTest, TheCloseCommandClosesAndDiscardsTheEditedMessage)
{
    auto window = socialMediaWindow::shared();
    window->showSections(false);
    window->TextArea1()->setText(QStringLiteral("My own words"));
    kx::ui::MenuItem item(QStringLiteral("Close"));
    item.setName(QStringLiteral("FileClose"));
    // The handler is found by the item's name, not its caption. Its absence stops the test here,
    // before invoke() is asked to run it.
    ASSERT_TRUE(window->menuHandlers().handles(QStringLiteral("FileClose")));
    EXPECT_TRUE(window->menuHandlers().invoke(item));
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(socialMediaWindow::open(), nullptr);
    window.reset();
    auto fresh = socialMediaWindow::shared();
    EXPECT_FALSE(fresh->visible());
    EXPECT_EQ(fresh->TextArea1()->text(), socialMediaWindow::kDefaultMessage);
}

TEST_F(ShareWindowTest, TheHeartIsRedAndTurnedAndTheCopySymbolLeftOfItsTitle)
{
    auto window = socialMediaWindow::shared();
    window->showSections(false);
    const QImage heart = window->Image()->image()->toQImage();
    ASSERT_FALSE(heart.isNull());
    // Red where it is drawn.
    int red = 0;
    int drawn = 0;
    int unmirrored = 0;
    // Half opaque or more (128 of 255) counts as drawn, which leaves the faint edge pixels out of
    // the counts.
    auto isDrawn = [&](int x, int y) { return heart.pixelColor(x, y).alpha() >= 128; };
    for (int y = 0; y < heart.height(); ++y) {
        for (int x = 0; x < heart.width(); ++x) {
            if (!isDrawn(x, y))
                continue;
            ++drawn;
            const QColor pixel = heart.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 100 && pixel.blue() < 100)
                ++red;
            // Column x is held against column width - 1 - x: in a picture 20 wide, column 3
            // against column 16. A drawn pixel whose partner is not drawn counts as unmirrored.
            if (!isDrawn(heart.width() - 1 - x, y))
                ++unmirrored;
        }
    }
    // A blank picture stops here with its cause plain, before the shares below are worked out from
    // zero.
    ASSERT_GT(drawn, 0);
    // The product comes first because these are integers: 155 * 9 / 10 is 139, while 9 / 10 taken
    // alone would be 0.
    EXPECT_GT(red, drawn * 9 / 10);
    // Turned: an upright heart is its own mirror image; a tilted one is not.
    EXPECT_GT(unmirrored, drawn / 10) << unmirrored << " of " << drawn;
    EXPECT_FALSE(window->shareButton(4)->image().isNull());
    EXPECT_TRUE(window->shareButton(0)->image().isNull());
    EXPECT_TRUE(hasContent(screenshot(window->widget(), QStringLiteral("share-window"))));
}

} // namespace
} // namespace kxtest
