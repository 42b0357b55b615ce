// The hardware access page: the eight device boxes (write and fill tables,
// a stored NO), the four usage fields, the required marks and field widths
// against the document's and the application's texts, when each control
// re-checks the marks, the application's texts as hints, the icons and the
// frame. The usage variants that only the personal-data page uses (C, D)
// are tried here on a small page of the shared usage rows.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "app/pages/capabilities/cGroupAccessHardware.h"
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/sharedStrings.h"

#include "platform/core/JSONItem.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"

#include <QFileInfo>

namespace kxtest {
namespace {

using HardwarePage = cGroupAccessHardware;

const QString kBluetooth = QStringLiteral("com.apple.security.device.bluetooth");
const QString kCamera = QStringLiteral("com.apple.security.device.camera");
const QString kLocation = QStringLiteral("com.apple.security.personal-information.location");
const QString kMicrophone = QStringLiteral("com.apple.security.device.microphone");
// A key apart from the microphone's above: "Audio Input" and "Microphone" are two boxes, and of
// the two only the microphone has a usage text.
const QString kAudio = QStringLiteral("com.apple.security.device.audio-input");
const QString kPrint = QStringLiteral("com.apple.security.print");
const QString kUsb = QStringLiteral("com.apple.security.device.usb");
const QString kSmartCard = QStringLiteral("com.apple.security.smartcard");

// Info.plist keys. The same key is looked up in two places: in the document's infoPlist(), as the
// override, and in the info() of the source application, as its own text.
const QString kBluetoothText = QStringLiteral("NSBluetoothAlwaysUsageDescription");
const QString kCameraText = QStringLiteral("NSCameraUsageDescription");
const QString kLocationText = QStringLiteral("NSLocationUsageDescription");
const QString kMicrophoneText = QStringLiteral("NSMicrophoneUsageDescription");

// control is a pointer to an accessor and not to a box, so the one table works for each newly made
// page: (p->*b.control)() gives the box of that page.
struct Box {
    const char* name;
    checkBoxWithTag* (HardwarePage::*control)() const;
    QString key;
};
// Order counts: the fill test compares its expected ticks with this table by position.
const Box kBoxes[] = {
    {"Bluetooth", &HardwarePage::blueToothEntitlement, kBluetooth},
    {"Cameras", &HardwarePage::cameraEntitlement, kCamera},
    {"Audio Input", &HardwarePage::audioEntitlement, kAudio},
    {"Location", &HardwarePage::locationEntitlement, kLocation},
    {"Microphone", &HardwarePage::microphonesEntitlement, kMicrophone},
    {"Printing", &HardwarePage::printingEntitlement, kPrint},
    {"USB Devices", &HardwarePage::USBEntitlement, kUsb},
    {"Smart Card Reader", &HardwarePage::smartCardReader, kSmartCard},
};

// The pairs in mark order.
struct Pair {
    const char* name;
    checkBoxWithTag* (HardwarePage::*box)() const;
    textFieldWithTag* (HardwarePage::*field)() const;
    QString textKey;
};
// The position of a pair is the number of its mark: Bluetooth 0, Cameras 1, Location 2, Microphone
// 3. A new pair in another place would make reqIcon(i) be checked against the wrong field.
const Pair kPairs[] = {
    {"Bluetooth", &HardwarePage::blueToothEntitlement, &HardwarePage::blueToothUsage, kBluetoothText},
    {"Cameras", &HardwarePage::cameraEntitlement, &HardwarePage::cameraUsage, kCameraText},
    {"Location", &HardwarePage::locationEntitlement, &HardwarePage::locationUsage, kLocationText},
    {"Microphone", &HardwarePage::microphonesEntitlement, &HardwarePage::microphoneUsage, kMicrophoneText},
};

// Reads the document through short texts, so that an absent key, a stored NO and a blank text can
// be told apart in one comparison. entitlement() looks at the dictionary of the boxes and
// override_() at that of the usage texts; both follow the current document, also after a test
// replaces it.
class HardwareTest : public CapabilitiesTest {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last. The folder provider has to be set before a
        // page is built, so that artwork can be found by its bare name, such as "USB" in the icon
        // test.
        CapabilitiesTest::SetUp();
        // The program's Resources, where the USB and smart-card artwork lies.
        AppKit::installImageHelpers();
        kx::ui::appkit::setResourceFolderProvider([] { return QStringLiteral(KX_WINDOW_IMAGES); });
    }
    void TearDown() override
    {
        // The provider is set through a free function, outside the fixture, so it would stay in
        // force for later tests if it were not cleared here.
        kx::ui::appkit::setResourceFolderProvider({});
        CapabilitiesTest::TearDown();
    }

    // "<absent>", "YES", "NO" or the text.
    static QString shown(const kx::Variant& value)
    {
        // Nil is tested first, so an absent key and an empty text give different results.
        if (value.isNil())
            return QStringLiteral("<absent>");
        if (value.kind() == kx::Variant::Boolean)
            return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
        return value.toString();
    }
    QString entitlement(const QString& key) const { return shown(document->entitlements()->value(key)); }
    QString override_(const QString& key) const { return shown(document->infoPlist()->value(key)); }
    static void storeText(Foundation::NSMutableDictionary& dictionary, const QString& key, const QString& text)
    {
        dictionary.value(key, Foundation::NSString(text).get());
    }
    // Counts the page's required passes and keeps the last one's argument.
    void countPasses(controlsHolder& p)
    {
        // Start counting after the page is built: passes asked for by its first fill are over by
        // then and do not enter the count. The handler writes to the fixture, so the counts can be
        // read after the action.
        passes = 0;
        p.updateRequiredFieldsEvent.attach([this](controlsHolder&, bool animate) {
            ++passes;
            lastAnimate = animate;
        });
    }

    // A width as it is at the page's design width (578): the settings stack
    // is a little wider, and the fields follow it.
    static int designWidth(const HardwarePage& p, const kx::ui::Control& field) { return field.width() - (p.width() - 578); }

    int passes = 0;
    bool lastAnimate = false;
};

TEST_F(HardwareTest, EachBoxStoresYesOrRemovesItsOwnKey)
{
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.name);
        HardwarePage* p = page<HardwarePage>();
        checkBoxWithTag* box = (p->*b.control)();
        box->setValue(true);
        EXPECT_EQ(entitlement(b.key), "YES");
        EXPECT_EQ(document->entitlements()->count(), 1) << "only its own key";
        EXPECT_EQ(document->needsSaving(), 1);
        // Reset by hand, since the mark would otherwise still read 1 from the tick and the check
        // after the clear would prove nothing.
        document->setNeedsSaving(0);
        box->setValue(false);
        EXPECT_EQ(entitlement(b.key), "<absent>");
        EXPECT_EQ(document->needsSaving(), 1);

        // Removed elsewhere meanwhile: the clear still asks for the removal,
        // which the document counts as a change.
        box->setValue(true);
        document->entitlements()->remove(b.key);
        // Comes after the direct removal, so that a mark left by that removal is wiped and the 1
        // below can come from the clear alone.
        document->setNeedsSaving(0);
        box->setValue(false);
        EXPECT_EQ(entitlement(b.key), "<absent>");
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

TEST_F(HardwareTest, AStoredNoShowsClearedAndStaysUntilTickAndClear)
{
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.name);
        HardwarePage* p = page<HardwarePage>([&](kestrixDocument& doc) {
            doc.entitlements()->value(b.key, kx::ns::Number::withBool(false).get());
        });
        checkBoxWithTag* box = (p->*b.control)();
        // The key is present, so the box has to go by the stored value and not by the presence of
        // the key.
        EXPECT_FALSE(box->value());
        EXPECT_EQ(entitlement(b.key), "NO");
        fill(p);
        EXPECT_EQ(entitlement(b.key), "NO") << "a second fill leaves it too";
        // The NO goes in two steps: the tick overwrites it with YES, and the clear then removes
        // the key. Neither step writes NO again.
        box->setValue(true);
        EXPECT_EQ(entitlement(b.key), "YES");
        box->setValue(false);
        EXPECT_EQ(entitlement(b.key), "<absent>");
    }
}

TEST_F(HardwareTest, AFillShowsTheDocumentAndWritesNothing)
{
    // Every other box ticked, every field with a text of its own.
    HardwarePage* p = page<HardwarePage>([](kestrixDocument& doc) {
        // These are positions 0, 2, 4 and 6 of kBoxes, which gives the alternating row of expected
        // values.
        for (const QString& key : {kBluetooth, kAudio, kMicrophone, kUsb})
            doc.entitlements()->value(key, kx::ns::Number::withBool(true).get());
        storeText(*doc.infoPlist(), kBluetoothText, QStringLiteral(" Talks to the pen "));
        storeText(*doc.infoPlist(), kCameraText, QStringLiteral("Scans"));
        storeText(*doc.infoPlist(), kLocationText, QStringLiteral("   "));
        storeText(*doc.infoPlist(), kMicrophoneText, QStringLiteral("Dictation"));
    });
    const bool expected[] = {true, false, true, false, true, false, true, false};
    for (std::size_t i = 0; i < std::size(kBoxes); ++i)
        EXPECT_EQ((p->*kBoxes[i].control)()->value(), expected[i]) << kBoxes[i].name;
    EXPECT_EQ(p->blueToothUsage()->text(), " Talks to the pen ");
    EXPECT_EQ(p->cameraUsage()->text(), "Scans");
    EXPECT_EQ(p->locationUsage()->text(), "   ") << "shown as stored, blanks too";
    EXPECT_EQ(p->microphoneUsage()->text(), "Dictation");
    // Typing blanks would remove the key, as the usage field test shows; showing them must not.
    EXPECT_EQ(override_(kLocationText), "   ") << "a fill removes nothing";

    // A second document empties everything, again without writing.
    document = kestrixDocument::create();
    host->setDocument(document);
    // The boxes ticked before are cleared and the earlier texts go from the screen, changes that
    // would ask for removals if they came from the user. needsSaving() staying 0 shows that they
    // do not count as such.
    fill(p);
    for (const Box& b : kBoxes)
        EXPECT_FALSE((p->*b.control)()->value()) << b.name;
    EXPECT_EQ(p->blueToothUsage()->text(), "");
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(document->entitlements()->count(), 0);
    // Compared with another new document and not with 0, so the check holds whatever entries a new
    // document starts with.
    EXPECT_EQ(document->infoPlist()->count(), kestrixDocument::create()->infoPlist()->count());
}

TEST_F(HardwareTest, UsageFieldsStoreTheWholeTextAndABlankOneRemovesTheKey)
{
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(pair.name);
        HardwarePage* p = page<HardwarePage>();
        textFieldWithTag* field = (p->*pair.field)();
        EXPECT_EQ(field->tag, pair.textKey);
        EXPECT_EQ(field->helpTag(), sharedStrings::kPrivacyHelpTag());

        field->setText(QStringLiteral("  Needed for calls  "));
        EXPECT_EQ(override_(pair.textKey), "  Needed for calls  ") << "stored untrimmed";
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_EQ(document->entitlements()->count(), 0) << "a field writes only the overrides";

        // Blankness decides whether to store, but the text itself is not trimmed: three blanks
        // remove the key and remain in the field.
        field->setText(QStringLiteral("   "));
        EXPECT_EQ(override_(pair.textKey), "<absent>");
        EXPECT_EQ(field->text(), "   ") << "the blanks stay on screen";

        // Blank with no key: the removal is asked for all the same.
        document->setNeedsSaving(0);
        // One blank in place of three, so the field's text does change and its handler runs.
        field->setText(QStringLiteral(" "));
        EXPECT_EQ(override_(pair.textKey), "<absent>");
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

// The mark of a pair and its field's width, from the box, the document's
// override and the application's own text.
TEST_F(HardwareTest, TheMarkShowsWhileTheBoxIsTickedAndNoTextIsKnown)
{
    // Absent means no key at all, Blank a key with two spaces, Given a key with a real text. The
    // difference between Absent and Blank matters for the override, as a blank one still counts as
    // present.
    enum Text { Absent, Blank, Given };
    struct Case {
        bool ticked;
        Text override_;
        Text own;
        bool mark;
    };
    // The rule behind the table: the text in force is the override if its key exists, otherwise
    // the application's own, and the mark shows when the box is ticked and that text is blank or
    // absent. Ticked, Absent, Given: the application's text is in force, so no mark. Ticked,
    // Blank, Given: the blank override is in force, so the mark shows.
    const Case cases[] = {
        {false, Absent, Absent, false}, {true, Absent, Absent, true},   {true, Blank, Absent, true},
        {true, Given, Absent, false},   {true, Absent, Blank, true},    {true, Absent, Given, false},
        // A blank override hides the application's text.
        {true, Blank, Given, true},     {true, Given, Given, false},    {false, Blank, Absent, false},
    };
    auto text = [](Text t) { return t == Blank ? QStringLiteral("  ") : QStringLiteral("Uses it"); };
    // One application for every case; its Info.plist is held, so each case
    // edits it in memory.
    ASSERT_TRUE(useSourceApp());
    // A second shared owner keeps the application alive while each case replaces the document that
    // held it.
    const std::shared_ptr<DocumentSourceApplication> application = document->sourceApp;
    for (std::size_t pairIndex = 0; pairIndex < std::size(kPairs); ++pairIndex) {
        const Pair& pair = kPairs[pairIndex];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pair.name) + (c.ticked ? " ticked" : " cleared") + " override " +
                         std::to_string(c.override_) + " own " + std::to_string(c.own));
            // The page of the last case goes, and settle() finishes its removal, before the
            // document it was showing is replaced.
            stack->deleteAllItems();
            settle();
            document = kestrixDocument::create();
            document->sourceApp = application;
            // The application is shared by the cases, so a text stored by an earlier one has to go
            // before this case sets its own.
            application->info()->remove(pair.textKey);
            if (c.own != Absent)
                storeText(*document->sourceApp->info(), pair.textKey, text(c.own));
            if (c.override_ != Absent)
                storeText(*document->infoPlist(), pair.textKey, text(c.override_));
            host->setDocument(document);
            auto* p = add(new HardwarePage());
            fill(p);
            // A click; then a fill from what the click stored.
            (p->*pair.box)()->setValue(c.ticked);
            for (std::size_t i = 0; i < std::size(kPairs); ++i) {
                const bool shows = i == pairIndex && c.mark;
                EXPECT_EQ(p->reqIcon(int(i))->visible(), shows) << "mark " << i;
                // A field gives up 392 - 358 = 34 of its width while its mark shows. On a page 590
                // wide, a field 404 wide counts as 404 - 12 = 392.
                EXPECT_EQ(designWidth(*p, *(p->*kPairs[i].field)()), shows ? 358 : 392) << "field " << i;
            }
            // Refilled from the stored state, the same.
            fill(p);
            EXPECT_EQ(p->reqIcon(int(pairIndex))->visible(), c.mark);
            EXPECT_EQ(designWidth(*p, *(p->*pair.field)()), c.mark ? 358 : 392);
        }
    }
}

TEST_F(HardwareTest, TypingHidesTheMarkAtOnceAndClearingTheBoxHidesItWhateverTheText)
{
    HardwarePage* p = page<HardwarePage>();
    // A new page shows no mark, not even one fading out.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Tarnkit::alphaValue(*p->reqIcon(i)), 0.0) << "mark " << i;
    // Each step is a user's action in its own turn of the event loop; the
    // model follows at once, the field's view after its animation.
    auto settled = [&] {
        run(600);
        settle();
        // The control's width is the model and changes at once, while the widget's width follows
        // through the animation. Comparing them catches an animation that stops short.
        EXPECT_EQ(p->cameraUsage()->widget()->width(), p->cameraUsage()->width()) << "the view ends where the model is";
    };

    // The new document has no camera text, so the tick alone brings up the mark. visible() and the
    // width are already right before the event loop gets a turn.
    p->cameraEntitlement()->setValue(true);
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_EQ(designWidth(*p, *p->cameraUsage()), 358);
    // Corrected for the page width as in designWidth(): on a page 588 wide the position is 522,
    // which counts as 512.
    EXPECT_EQ(p->reqIcon(1)->position() - (p->width() - 578), 524 - 12);
    settled();
    EXPECT_EQ(Tarnkit::alphaValue(*p->reqIcon(1)), 1.0);

    p->cameraUsage()->setText(QStringLiteral("S"));
    EXPECT_FALSE(p->reqIcon(1)->visible());
    EXPECT_EQ(designWidth(*p, *p->cameraUsage()), 392);
    settled();
    p->cameraUsage()->setText(QString());
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_EQ(designWidth(*p, *p->cameraUsage()), 358);
    settled();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-hardware-camera-mark"))));

    // The field is still empty here, so it is the cleared box alone that hides the mark.
    p->cameraEntitlement()->setValue(false);
    EXPECT_FALSE(p->reqIcon(1)->visible());
    EXPECT_EQ(designWidth(*p, *p->cameraUsage()), 392);
    settled();
    EXPECT_EQ(Tarnkit::alphaValue(*p->reqIcon(1)), 0.0);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-hardware"))));
}

TEST_F(HardwareTest, APassRecomputesEveryPairOnOneAnimator)
{
    HardwarePage* p = page<HardwarePage>([](kestrixDocument& doc) {
        for (const QString& key : {kBluetooth, kCamera, kLocation, kMicrophone})
            doc.entitlements()->value(key, kx::ns::Number::withBool(true).get());
        storeText(*doc.infoPlist(), kBluetoothText, QStringLiteral("a"));
        storeText(*doc.infoPlist(), kCameraText, QStringLiteral("b"));
        storeText(*doc.infoPlist(), kLocationText, QStringLiteral("c"));
    });
    // The fill's pass shows the one missing text without animating.
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_TRUE(p->reqIcon(3)->visible());
    EXPECT_EQ(designWidth(*p, *p->microphoneUsage()), 358);

    // Two texts go behind the page's back; typing in a third field re-checks
    // all four, and both width changes join the one animator.
    document->infoPlist()->remove(kBluetoothText);
    document->infoPlist()->remove(kCameraText);
    {
        // Taken before the action and held through it, so that the pass finds this animator and
        // the count can be read afterwards. The inner block gives up the hold before run() lets
        // the animation play.
        const std::shared_ptr<TWControlAnimator> animator = TWControlAnimator::currentAnimator();
        p->microphoneUsage()->setText(QStringLiteral("Dictation"));
        // Three fields change width: Bluetooth and Cameras go from 392 to 358, and Microphone from
        // 358 to 392. Location has its text and keeps 392.
        EXPECT_EQ(animator->registeredCount(), 3);
    }
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_FALSE(p->reqIcon(2)->visible());
    EXPECT_FALSE(p->reqIcon(3)->visible());
    EXPECT_EQ(designWidth(*p, *p->blueToothUsage()), 358);
    EXPECT_EQ(designWidth(*p, *p->cameraUsage()), 358);
    EXPECT_EQ(designWidth(*p, *p->microphoneUsage()), 392);
    run(600);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-hardware-marks"))));
}

TEST_F(HardwareTest, EachControlAsksForTheRecheckAtItsMoment)
{
    // passes here is the expected number; the fixture's member of the same name holds the counted
    // one.
    struct Case {
        const char* what;
        std::function<void(HardwarePage&)> act;
        int passes;
    };
    // The four boxes with a usage text ask for one pass each, the four without ask for none.
    const Case cases[] = {
        {"Location", [](HardwarePage& p) { p.locationEntitlement()->setValue(true); }, 1},
        {"Microphone", [](HardwarePage& p) { p.microphonesEntitlement()->setValue(true); }, 1},
        {"Cameras", [](HardwarePage& p) { p.cameraEntitlement()->setValue(true); }, 1},
        {"Bluetooth", [](HardwarePage& p) { p.blueToothEntitlement()->setValue(true); }, 1},
        {"Audio Input", [](HardwarePage& p) { p.audioEntitlement()->setValue(true); }, 0},
        {"Printing", [](HardwarePage& p) { p.printingEntitlement()->setValue(true); }, 0},
        {"USB Devices", [](HardwarePage& p) { p.USBEntitlement()->setValue(true); }, 0},
        {"Smart Card Reader", [](HardwarePage& p) { p.smartCardReader()->setValue(true); }, 0},
        {"a usage text", [](HardwarePage& p) { p.locationUsage()->setText(QStringLiteral("x")); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HardwarePage* p = page<HardwarePage>();
        countPasses(*p);
        c.act(*p);
        EXPECT_EQ(passes, c.passes);
        // With no pass, lastAnimate would still hold the value of an earlier case, so it is read
        // only when a pass is expected.
        if (c.passes) {
            EXPECT_TRUE(lastAnimate);
        }
    }

    // While the page is updating, the boxes asking first still ask, Bluetooth
    // (after its write) does not, and a usage text asks though it wrote nothing.
    HardwarePage* p = page<HardwarePage>();
    countPasses(*p);
    // updating is raised by hand to try the guards of the handlers one at a time; passes goes 1,
    // 1, 2 through the three actions.
    p->updating = true;
    p->cameraEntitlement()->setValue(true);
    EXPECT_EQ(passes, 1);
    p->blueToothEntitlement()->setValue(true);
    EXPECT_EQ(passes, 1);
    p->cameraUsage()->setText(QStringLiteral("x"));
    EXPECT_EQ(passes, 2);
    p->updating = false;
    EXPECT_EQ(document->entitlements()->count(), 0);
    EXPECT_EQ(document->infoPlist()->count(), kestrixDocument::create()->infoPlist()->count());

    // A fill ends with one pass without animation.
    fill(p);
    EXPECT_FALSE(lastAnimate);
}

TEST_F(HardwareTest, TheApplicationsOwnTextsBecomeHintsAndStay)
{
    HardwarePage* p = page<HardwarePage>();
    EXPECT_EQ(p->blueToothUsage()->hint(), "Bluetooth usage string (macOS 11.0+)");
    EXPECT_EQ(p->cameraUsage()->hint(), "Camera usage (macOS 10.14+)");
    EXPECT_EQ(p->locationUsage()->hint(), "Location usage (macOS 10.14+)");
    EXPECT_EQ(p->microphoneUsage()->hint(), "Microphone usage (macOS 10.14+)");

    ASSERT_TRUE(useSourceApp());
    storeText(*document->sourceApp->info(), kBluetoothText, QStringLiteral("  Pairs with the pen "));
    storeText(*document->sourceApp->info(), kCameraText, QStringLiteral("   "));
    storeText(*document->infoPlist(), kBluetoothText, QStringLiteral("Ours"));
    // Clears any mark left by the override stored above, so the 0 at the end speaks for the fill
    // alone.
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_EQ(p->blueToothUsage()->hint(), "  Pairs with the pen ") << "as stored, untrimmed";
    EXPECT_EQ(p->blueToothUsage()->text(), "Ours") << "the override is the text";
    EXPECT_EQ(p->cameraUsage()->hint(), "Camera usage (macOS 10.14+)") << "a blank text is no hint";
    EXPECT_EQ(document->needsSaving(), 0);

    // An application without the text leaves the earlier hint.
    ASSERT_TRUE(useSourceApp(QStringLiteral("Other.app")));
    // A fill sets the hint when it finds a text that is not blank and otherwise leaves it as it
    // is, so a hint taken from one application outlives a change to another and even sourceApp
    // being null.
    fill(p);
    EXPECT_EQ(p->blueToothUsage()->hint(), "  Pairs with the pen ");
    document->sourceApp.reset();
    fill(p);
    EXPECT_EQ(p->blueToothUsage()->hint(), "  Pairs with the pen ");
}

TEST_F(HardwareTest, TheFrameIconsAndCollapsing)
{
    HardwarePage* p = page<HardwarePage>();
    EXPECT_EQ(p->identifier, "hardwareAccessAndUsage");
    EXPECT_EQ(p->madeFrame()->sectionTitle()->text(), "Hardware Access");
    EXPECT_EQ(p->height(), 266);
    // The leading blanks belong to the caption: Bluetooth has its picture in an image well, while
    // Cameras carries a pictograph in its text.
    EXPECT_EQ(p->blueToothEntitlement()->caption(), "      Bluetooth");
    EXPECT_EQ(p->cameraEntitlement()->caption(), QString::fromUtf8("\xF0\x9F\x93\xB7 Cameras"));
    // Pointers are compared, so the lookup by name has to give the same image object each time.
    EXPECT_EQ(p->madeFrame()->sectionIcon()->NSImage(), AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer")));
    // The pictographs of the captions are drawn, not missing-glyph boxes.
    for (TWCheckBox* box : {p->cameraEntitlement(), p->audioEntitlement(), p->locationEntitlement(),
                            p->microphonesEntitlement(), p->printingEntitlement()}) {
        SCOPED_TRACE(box->caption().toStdString());
        EXPECT_FALSE(glyphFamilies(box->widget()->font(), box->caption()).contains("<missing>"));
    }

    // Bluetooth's system image, and our own artwork staged with the program.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KX_WINDOW_IMAGES "/USB.png")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KX_WINDOW_IMAGES "/smartCardIcon@2x.png")));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        kx::ui::ImageWell* well = p->tlabelIcon(i);
        EXPECT_TRUE(well->image());
        EXPECT_EQ(well->frameStyle(), 0);
        EXPECT_EQ(well->imageScaling(), 3);
        EXPECT_EQ(well->width(), 16);
        EXPECT_EQ(well->height(), 20);
    }
    kx::ns::Object* usb = AppKit::NSImage_withName(QStringLiteral("USB"));
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(kx::ns::sendMessage(usb, "isTemplate", {}).toBool());
    EXPECT_TRUE(hasContent(screenshot(p->tlabelIcon(1)->widget(), QStringLiteral("pages-capabilities-hardware-usb"))));

    p->setCollapsed(true);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    EXPECT_FALSE(p->madeFrame()->triangle()->value());
    EXPECT_TRUE(p->madeFrame()->body()->visible()) << "only the height changes";
    EXPECT_TRUE(stack->collapsed().value(QStringLiteral("hardwareAccessAndUsage")).toBool());
    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 266);
    EXPECT_TRUE(p->madeFrame()->triangle()->value());

    // A stored collapsed state comes back with the page.
    auto* restored = restoredCollapsed<HardwarePage>(QStringLiteral("hardwareAccessAndUsage"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    EXPECT_FALSE(restored->madeFrame()->triangle()->value());
}

// ---- the usage variants, on a page of the shared rows ----

class VariantPage : public controlsHolder {
public:
    // A page with one usage field per variant. The index i ties everything together: field i has
    // variant i and writes the key "Key" plus letter i, which is "Keyc" for index 2. The test
    // builds its key the same way.
    VariantPage()
    {
        makeFrame({.title = QStringLiteral("Variants"), .identifier = QStringLiteral("variants"), .height = 200});
        const char* names[] = {"a", "b", "c", "d"};
        const usageDescriptions::Variant variants[] = {usageDescriptions::Variant::A, usageDescriptions::Variant::B,
                                                       usageDescriptions::Variant::C, usageDescriptions::Variant::D};
        for (int i = 0; i < 4; ++i) {
            // addControl() takes over the control and returns a plain pointer; fields keeps that
            // pointer for the test and does not own it.
            auto* field = addControl(std::make_unique<textFieldWithTag>());
            field->setFrame(154, 56 + 25 * i, 392, 22);
            fields[std::size_t(i)] = field;
            usageDescriptions::bindField(*this, field, QStringLiteral("Key") + QString::fromLatin1(names[i]),
                                         QStringLiteral("hint"), variants[i],
                                         QString::fromLatin1(names[i]) + QStringLiteral("_TextChange"));
        }
    }
    void Event_updateRequiredFields(bool animate) override
    {
        // The pass that ends a fill comes without animation and is left out; what is counted are
        // requests made by the fields while the fill sets them.
        if (animate && updating)
            ++askedWhileFilling;
        controlsHolder::Event_updateRequiredFields(animate);
    }
    std::array<textFieldWithTag*, 4> fields{};
    int askedWhileFilling = 0;
};

TEST_F(HardwareTest, ABlankTextRemovesTheKeyAsItsVariantSays)
{
    struct Case {
        int variant; // 0 A … 3 D
        bool present;
        QString after;
        int dirty;
        int passes;
    };
    // Traced for an absent key: A asks for the removal all the same, so needsSaving() reads 1,
    // while C looks first, finds nothing to remove and leaves it 0.
    const Case cases[] = {
        {0, true, "<absent>", 1, 1}, {0, false, "<absent>", 1, 1}, // A: always, re-checks
        {1, true, "<absent>", 1, 0}, {1, false, "<absent>", 1, 0}, // B: always
        {2, true, "<absent>", 1, 0}, {2, false, "<absent>", 0, 0}, // C: only when there
        {3, true, "<absent>", 1, 1}, {3, false, "<absent>", 0, 1}, // D: only when there, re-checks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("variant ") + char('A' + c.variant) + (c.present ? " present" : " absent"));
        const QString key = QStringLiteral("Key") + QChar('a' + c.variant);
        VariantPage* p = page<VariantPage>([&](kestrixDocument& doc) {
            if (c.present)
                storeText(*doc.infoPlist(), key, QStringLiteral("was"));
        });
        // The fill's guard skips every write: A and D ask for a pass each all the same.
        EXPECT_EQ(p->askedWhileFilling, 2);
        countPasses(*p);
        // A tab among the blanks still counts as blank.
        p->fields[std::size_t(c.variant)]->setText(QStringLiteral("  \t "));
        EXPECT_EQ(override_(key), c.after);
        EXPECT_EQ(document->needsSaving(), c.dirty);
        EXPECT_EQ(passes, c.passes);

        // A text is stored whole by every variant.
        p->fields[std::size_t(c.variant)]->setText(QStringLiteral(" new "));
        EXPECT_EQ(override_(key), " new ");
        // One entry more than a new document has: the other three fields have added nothing,
        // neither here nor in the fill.
        EXPECT_EQ(document->infoPlist()->count(), kestrixDocument::create()->infoPlist()->count() + 1);
    }
}

} // namespace
} // namespace kxtest
