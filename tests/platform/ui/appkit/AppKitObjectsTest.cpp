// AppKit's smaller objects: an alert from a message dialog's three buttons
// answered as a sheet (1000/1001/1002, hidden buttons keeping their numbers),
// fonts by role, weight and name, system cursors with their two
// representations and hot spots, sharing services telling their delegate,
// the one document controller, attributed strings, named images kept once,
// a button's control size, and a check box's image and alternate image.
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NativeObject.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/appkit/NSAlert.h"
#include "platform/ui/appkit/NSCursor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NSSharingService.h"
#include "platform/ui/appkit/NativeButton.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

using namespace appkittest;
using kx::ui::appkit::NSAlert;

namespace {

// Drives AppKit's objects by selector name through send and sendTo, and checks the QVariants that
// come back against Qt's own fonts, images, widgets and grabbed pixels. An invalid QVariant stands
// for nil, and two replies are the same object when their handles are equal. Answers to alerts go
// through interaction(), which is told the reply before the question is put and keeps the
// questions for later checks. Two tests run again in another process, one to keep its class
// registration apart and one to change what fontconfig reads. The button tests call
// installButtonMessages before they send to a button.
class AppKitObjectsTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Runs after the base fixture is up and before a test sends its first message, because the
        // helpers find their receivers by class name.
        kx::ui::appkit::install();
    }
};

// The alert a message dialog becomes: three buttons, always added, those
// not shown hidden (here every one but the one that answers).
QVariant threeButtonAlert(int shown = 1000)
{
    const QVariant alert = sendTo(send("NSAlert", "alloc"), "init");
    sendTo(alert, "setMessageText:", {QStringLiteral("Replace the identity?")});
    sendTo(alert, "setInformativeText:", {QStringLiteral("The document changes.")});
    int response = 1000;
    for (const char* title : {"Replace", "Cancel", "Other"}) {
        const Handle button = handle(sendTo(alert, "addButtonWithTitle:", {QString::fromLatin1(title)}));
        // The counter runs over the titles in the order they are added: Replace is 1000, Cancel
        // 1001, Other 1002. With shown = 1001 the first and third buttons are hidden and Cancel
        // stays. The increment happens for hidden buttons too, which is what keeps the numbers
        // fixed.
        send(button, "setHidden:", {response++ != shown});
    }
    // Read back in the sheet test as Alert::Style::Critical.
    sendTo(alert, "setAlertStyle:", {2});
    return alert;
}

TEST_F(AppKitObjectsTest, AlertSheetsAnswerWithTheButtonsNumber)
{
    ShownWindow shown;
    for (int response : {1000, 1001, 1002}) {
        SCOPED_TRACE(response);
        const QVariant alert = threeButtonAlert(response);
        // The reply is set before the sheet begins, so it is waiting when the alert asks for it.
        interaction().respond(response);
        QList<qint64> answers;
        // The completion block writes to answers by reference. It must have run before this pass
        // of the loop ends, which the processEvents call below sees to.
        sendTo(alert, "beginSheetModalForWindow:completionHandler:",
               {kx::ns::handleValue(shown.window->handle()), QVariant::fromValue(NSAlert::Completion([&](qint64 r) { answers << r; }))});
        EXPECT_TRUE(answers.isEmpty()); // never inside the call
        QApplication::processEvents();
        // Comparing the whole list also proves that the handler ran once: a second call would
        // leave two entries.
        EXPECT_EQ(answers, QList<qint64>{response});
        // Balances the alloc in threeButtonAlert, and comes after the completion has been
        // delivered.
        sendTo(alert, "release");
    }
    const auto& asked = interaction().questions().last();
    EXPECT_EQ(asked.parent, shown.window->widget());
    EXPECT_EQ(asked.alert.messageText, QStringLiteral("Replace the identity?"));
    // Asserted rather than expected, since the lines below index the list up to 2. Hidden buttons
    // are still counted here.
    ASSERT_EQ(asked.alert.buttons.size(), 3); // the last asked showed only its third
    EXPECT_TRUE(asked.alert.buttons[0].hidden);
    EXPECT_TRUE(asked.alert.buttons[1].hidden);
    EXPECT_FALSE(asked.alert.buttons[2].hidden);
    EXPECT_EQ(asked.alert.style, kx::ui::Alert::Style::Critical);

    interaction().respond(1000);
    // Application-modal instead of a sheet: the number is the return value itself, with no handler
    // and no event processing in between. The default argument leaves Replace visible, which
    // answers 1000.
    EXPECT_EQ(sendTo(threeButtonAlert(), "runModal").toInt(), 1000);
}

TEST_F(AppKitObjectsTest, FontsByRoleWeightAndName)
{
    // The expected font names are built from this family plus a weight suffix, so a change of the
    // theme's family does not break the checks.
    const QString family = QString::fromLatin1(kx::ui::Theme::kFontFamily);
    EXPECT_EQ(send("NSFont", "systemFontSize").toDouble(), 13);
    EXPECT_EQ(send("NSFont", "smallSystemFontSize").toDouble(), 11);
    EXPECT_EQ(sendTo(send("NSFont", "systemFontOfSize:", {0.0}), "pointSize").toDouble(), 13);
    // The menu font is the system font; 0 asks for its standard size.
    EXPECT_EQ(sendTo(send("NSFont", "menuFontOfSize:", {0.0}), "pointSize").toDouble(), 13);
    EXPECT_EQ(sendTo(send("NSFont", "menuFontOfSize:", {15.0}), "pointSize").toDouble(), 15);
    const QVariant bold = send("NSFont", "boldSystemFontOfSize:", {11.0});
    EXPECT_EQ(sendTo(bold, "fontName").toString(), family + "-Bold");

    // The weight is a number on AppKit's scale, not a Qt weight; 0.23 has to come out as the
    // "-Medium" suffix.
    const double medium = 0.23;
    const QString mediumName = sendTo(send("NSFont", "systemFontOfSize:weight:", {13.0, medium}), "fontName").toString();
    EXPECT_EQ(mediumName, family + "-Medium");
    const QString digits = sendTo(send("NSFont", "monospacedDigitSystemFontOfSize:weight:", {13.0, medium}), "fontName").toString();
    // Same size and weight as above, so the family is the one thing that may differ between the
    // two names.
    EXPECT_EQ(digits, kx::ui::appkit::NSFont::fixedPitchFamily() + "-Medium");
    EXPECT_NE(digits, mediumName);

    // The names resolve again, like installed families; unknown ones are nil.
    const QVariant again = send("NSFont", "fontWithName:size:", {mediumName, 12.0});
    EXPECT_EQ(sendTo(again, "fontName").toString(), mediumName);
    EXPECT_EQ(sendTo(again, "pointSize").toDouble(), 12);
    EXPECT_EQ(sendTo(send("NSFont", "fontWithName:size:", {family, 12.0}), "familyName").toString(), family);
    // An unknown family must give nil and not a substitute, although Qt itself would quietly pick
    // another font for a name it cannot find.
    EXPECT_EQ(send("NSFont", "fontWithName:size:", {QStringLiteral("No Such Font Family"), 12.0}), QVariant());

    // A point is a logical pixel, as for the labels: an attributed caption in
    // a system font draws as large as a label in the same role, not a third larger.
    using kx::ui::appkit::NSFont;
    // Sizes paired with the label role they must match. 0 and 13 both lead to System, because 0
    // stands for the standard size of 13; 11 leads to SmallSystem.
    const struct {
        double size;
        kx::ui::FontRole role;
    } sizes[] = {{0, kx::ui::FontRole::System}, {13, kx::ui::FontRole::System}, {11, kx::ui::FontRole::SmallSystem}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        const QFont label = kx::ui::Theme::font(c.role);
        // QFontInfo tells the size of the font that was really matched, not the one requested, so
        // the comparison holds for what is drawn.
        EXPECT_EQ(QFontInfo(NSFont::system(c.size)->font()).pixelSize(), QFontInfo(label).pixelSize());
        EXPECT_EQ(QFontMetrics(NSFont::system(c.size)->font()).height(), QFontMetrics(label).height());
    }
    // The drawn size is whole pixels while the object keeps what it was asked for: 12.4 draws at
    // 12 pixels, and pointSize still answers 12.4.
    EXPECT_EQ(QFontInfo(NSFont::named(family, 12.4)->font()).pixelSize(), 12);
    EXPECT_EQ(NSFont::named(family, 12.4)->pointSize(), 12.4);
}

// Equal-width digits come from the program's own fixed-pitch family, which
// scripts/setup installs, also where fontconfig's "monospace" is a
// proportional face.
TEST_F(AppKitObjectsTest, EqualWidthDigitsAreFixedPitchWhateverFontconfigPrefers)
{
    using kx::ui::appkit::NSFont;
    EXPECT_EQ(NSFont::fixedPitchFamily(), QStringLiteral("DejaVu Sans Mono"));
    // The third argument asks for equal-width digits, the same request the monospaced-digit
    // selector makes by name.
    const auto digits = NSFont::system(13, 0.23, true);
    EXPECT_EQ(digits->fontName(), QStringLiteral("DejaVu Sans Mono-Medium"));
    // The name checked above could be right even if the family were not installed. QFontInfo
    // describes the face Qt ended up with, so a fallback shows here as another family or as
    // proportional.
    const QFontInfo drawn(digits->font());
    EXPECT_EQ(drawn.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(drawn.fixedPitch());
    const QString config = m_sandbox.path(QStringLiteral("contrary-fonts.conf"));
    ASSERT_TRUE(kxtest::writeContraryFontConfig(config));
    // FONTCONFIG_FILE has to be in the environment before fontconfig loads its configuration, so
    // the test is repeated in a process started with it. The body of the if belongs to the process
    // that started that run, and checks that the configuration really was contrary.
    if (kxtest::ranAgainWith({QStringLiteral("FONTCONFIG_FILE=") + config})) {
        // The other run's fontconfig did offer a proportional face for "monospace".
        EXPECT_EQ(kxtest::fontconfigMatch(config, QStringLiteral("monospace")), QStringLiteral("DejaVu Sans"));
    }
}

TEST_F(AppKitObjectsTest, SystemCursorsHaveTwoRepresentationsAndAHotSpot)
{
    for (const char* selector : {"arrowCursor", "contextualMenuCursor", "operationNotAllowedCursor", "dragCopyCursor", "dragLinkCursor"}) {
        SCOPED_TRACE(selector);
        const QVariant cursor = send("NSCursor", selector);
        ASSERT_TRUE(cursor.isValid());
        EXPECT_EQ(handle(cursor), handle(send("NSCursor", selector))); // one object each
        // A raw pointer into the cursor's image, used while cursor is still in scope.
        auto* image = kx::ui::appkit::imageFromValue(sendTo(cursor, "image"));
        ASSERT_NE(image, nullptr);
        const QSizeF size = image->size();
        EXPECT_GT(size.width(), 0);
        // The requested scale picks the representation: for a cursor 16 points wide the widths are
        // 16 and 32 pixels. The point size is truncated after multiplying, so a width of 16.5
        // would expect 16 and 33.
        EXPECT_EQ(image->bestImage(1.0).width(), int(size.width()));
        EXPECT_EQ(image->bestImage(2.0).width(), int(size.width() * 2));
        const auto kind = kx::ui::Cursors::fromSelector(QString::fromLatin1(selector));
        // Must hold before the optional is dereferenced on the next line.
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(sendTo(cursor, "hotSpot").toPointF(), QPointF(kx::ui::Cursors::hotSpot(*kind)));
    }
    // One made of an image keeps the hot spot it was given.
    QImage art(16, 16, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::black);
    // Fractions are used on purpose in the hot spot: a cursor that stored whole pixels would give
    // back something other than (4.5, 3.7).
    const QVariant made = sendTo(send("NSCursor", "alloc"), "initWithImage:hotSpot:", {kx::ui::appkit::imageValue(art), QPointF(4.5, 3.7)});
    EXPECT_EQ(sendTo(made, "hotSpot").toPointF(), QPointF(4.5, 3.7));
    EXPECT_EQ(kx::ui::appkit::imageFromValue(sendTo(made, "image"))->size(), QSizeF(16, 16));
}

TEST_F(AppKitObjectsTest, SharingServicesTellTheirDelegate)
{
    // The delegate class is registered once for the process, and its
    // methods hold this test's locals: run in a process of its own.
    if (kxtest::ranAgainWith({}))
        return;
    using kx::ui::appkit::NSSharingService;
    QStringList performed;
    // The handler's result decides which delegate message follows: nullopt means the items were
    // shared, a string is the text of the error the delegate receives. It captures performed by
    // reference, so it must not be called once this test has returned.
    NSSharingService::registerService(QStringLiteral("Test"), QStringLiteral("Test Share"),
                                      [&](const NSSharingService& service, const QVariantList& items) -> std::optional<QString> {
                                          performed << service.subject() + u':' + QString::number(items.size());
                                          if (service.subject() == QLatin1String("fail"))
                                              return QStringLiteral("It did not go.");
                                          return std::nullopt;
                                      });
    // The class is built in order: allocate the pair, add the methods, register it, and then make
    // an instance.
    const kx::ns::Class* delegateClass = kx::ns::Class::allocateClassPair(kx::ns::Class::NSObject(), QStringLiteral("TestShareDelegate"));
    QStringList told;
    delegateClass->addMethod("sharingService:didShareItems:", [&](Handle, const QByteArray&, const QVariantList&) {
        told << QStringLiteral("didShare");
        return QVariant();
    });
    delegateClass->addMethod("sharingService:didFailToShareItems:error:", [&](Handle, const QByteArray&, const QVariantList& a) {
        // The arguments are the service, the items and the error, so the error is at index 2.
        // value() yields an invalid QVariant if it is absent, and the cast then gives null, which
        // is recorded as "no error" instead of crashing.
        auto* error = dynamic_cast<kx::ns::Error*>(kx::ns::objectFromValue(a.value(2)));
        told << (error ? error->localizedDescription() : QStringLiteral("no error"));
        return QVariant();
    });
    kx::ns::Class::registerClassPair(delegateClass);
    auto delegate = kx::ns::NativeObject::make(delegateClass);

    EXPECT_TRUE(NSSharingService::registeredNames().contains(QStringLiteral("Test")));
    EXPECT_EQ(send("NSSharingService", "sharingServiceNamed:", {QStringLiteral("Nothing")}), QVariant());
    for (const char* subject : {"ok", "fail"}) {
        const QVariant service = send("NSSharingService", "sharingServiceNamed:", {QStringLiteral("Test")});
        EXPECT_EQ(sendTo(service, "title").toString(), QStringLiteral("Test Share"));
        sendTo(service, "setDelegate:", {kx::ns::handleValue(delegate->handle())});
        sendTo(service, "setSubject:", {QString::fromLatin1(subject)});
        const QVariantList items{QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")};
        // The list is wrapped in a QVariant so that it travels as one argument. Passing items
        // directly would send the two paths as two arguments, and the count recorded by the
        // handler would not be 2.
        sendTo(service, "performWithItems:", QVariantList{QVariant(items)});
    }
    // One entry for each subject, in loop order, so neither share told the delegate both of
    // success and of failure.
    EXPECT_EQ(told, (QStringList{QStringLiteral("didShare"), QStringLiteral("It did not go.")}));
    EXPECT_EQ(performed, (QStringList{QStringLiteral("ok:2"), QStringLiteral("fail:2")}));
    // Registers the name again with a null handler, since the one above refers to a local that is
    // about to go.
    NSSharingService::registerService(QStringLiteral("Test"), {}, nullptr);
}

TEST_F(AppKitObjectsTest, DocumentControllerAttributedStringsAndNamedImages)
{
    const QVariant controller = send("NSDocumentController", "sharedDocumentController");
    EXPECT_EQ(handle(controller), handle(send("NSDocumentController", "sharedDocumentController")));
    // Starts from an empty list, so that the count below depends on this test's documents alone.
    sendTo(controller, "clearRecentDocuments:", {QVariant()});
    // Twelve documents, 0 to 11, are noted, and then number 5 once more. The list holds ten at
    // most with the latest noted first, so the count is 10 and /docs/5.kestrix is at index 0.
    for (int i = 0; i < 12; ++i)
        sendTo(controller, "noteNewRecentDocumentURL:", {kx::ns::objectValue(kx::ns::Url::fileURLWithPath(QStringLiteral("/docs/%1.kestrix").arg(i)))});
    sendTo(controller, "noteNewRecentDocumentURL:", {kx::ns::objectValue(kx::ns::Url::fileURLWithPath(QStringLiteral("/docs/5.kestrix")))});
    const QVariant recent = sendTo(controller, "recentDocumentURLs");
    EXPECT_EQ(sendTo(recent, "count").toInt(), 10);
    auto* first = dynamic_cast<kx::ns::Url*>(kx::ns::objectFromValue(sendTo(recent, "objectAtIndex:", {0})));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->path(), QStringLiteral("/docs/5.kestrix"));

    auto attributes = kx::ns::Dictionary::makeMutable({{QStringLiteral("NSFont"), kx::ns::String::make(QStringLiteral("f"))},
                                                        {QStringLiteral("NSUnderline"), kx::ns::String::make(QStringLiteral("1"))}});
    const QVariant text = sendTo(send("NSAttributedString", "alloc"), "initWithString:attributes:",
                                 {QStringLiteral("Label"), kx::ns::objectValue(attributes)});
    EXPECT_EQ(sendTo(text, "string").toString(), QStringLiteral("Label"));
    // A QVariantMap returns its keys sorted, so the expected list has to be alphabetical whatever
    // order the attributes were given in. The invalid QVariant stands for a null effectiveRange.
    EXPECT_EQ(sendTo(text, "attributesAtIndex:effectiveRange:", {0, QVariant()}).toMap().keys(),
              (QStringList{QStringLiteral("NSFont"), QStringLiteral("NSUnderline")}));

    // A catalogue image by name: one object, kept; nothing for unknown names.
    const QVariant caution = send("NSImage", "imageNamed:", {QStringLiteral("NSCaution")});
    ASSERT_TRUE(caution.isValid());
    EXPECT_EQ(handle(caution), handle(send("NSImage", "imageNamed:", {QStringLiteral("NSCaution")})));
    EXPECT_GE(sendTo(sendTo(caution, "representations"), "count").toInt(), 1);
    // A representation tells its size in points and its pixels: a 64 x 32
    // picture at two pixels per point is 32 x 16 points.
    QImage picture(64, 32, QImage::Format_ARGB32_Premultiplied);
    // The ratio is what separates points from pixels: 64 / 2.0 is 32 points wide and 32 / 2.0 is
    // 16 high, while pixelsWide and pixelsHigh stay 64 and 32.
    picture.setDevicePixelRatio(2.0);
    const auto rep = kx::ui::appkit::NSImageRep::make(picture);
    const QVariant repValue = kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(rep.get()));
    EXPECT_EQ(sendTo(repValue, "size").toSizeF(), QSizeF(32, 16));
    EXPECT_EQ(sendTo(repValue, "pixelsWide").toLongLong(), 64);
    EXPECT_EQ(sendTo(repValue, "pixelsHigh").toLongLong(), 32);
    EXPECT_EQ(send("NSImage", "imageNamed:", {QStringLiteral("NoSuchImageAnywhere")}), QVariant());
}

TEST_F(AppKitObjectsTest, ButtonsKeepTheirControlSizeAndFont)
{
    kx::ui::appkit::installButtonMessages();
    const Handle button = makeView("NSButton", QRectF(0, 0, 80, 32));
    QWidget* widget = kx::ui::appkit::viewOfHandle(button);
    ASSERT_NE(widget, nullptr);
    // Taken before the first size is set, for the comparison at the end.
    const QFont font = widget->font();
    EXPECT_EQ(send(button, "controlSize").toInt(), 0) << "regular until sized";
    // 0 comes last so that going back to the regular size is tested as a real change from 2, not
    // just as the initial value.
    for (int size : {3, 1, 2, 0}) {
        send(button, "setControlSize:", {size});
        EXPECT_EQ(send(button, "controlSize").toInt(), size);
        EXPECT_EQ(widget->property("NSControlSize").toInt(), size) << "where the kit's helpers keep it";
    }
    EXPECT_EQ(widget->font(), font) << "the size alone leaves the font";
}

// The box's picture in place of its mark: the image while unchecked, the
// alternate image while checked, scaled up to fit at scaling 3; a template
// image in the box's text colour. Clicking anywhere on the picture toggles.
TEST_F(AppKitObjectsTest, ImageCheckBoxesShowTheImageOfTheirState)
{
    kx::ui::appkit::installButtonMessages();
    ShownWindow shown(200, 100);
    // Ownership moves to the window with addControl; the returned pointer is used from then on and
    // is good while shown lives.
    auto made = std::make_unique<kx::ui::CheckBox>();
    made->setFrame(20, 20, 25, 25);
    kx::ui::CheckBox* box = shown.window->addControl(std::move(made));
    // The pictures are 8 x 8, much smaller than the 25 x 25 box, so that scaling up can be told
    // from drawing at natural size.
    const auto square = [](QColor colour) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        return kx::ui::appkit::NSImage::fromQImage(image);
    };
    // These two references keep the images alive for the whole test, which the pointer comparisons
    // below rely on.
    const auto off = square(Qt::red);
    const auto on = square(Qt::black);
    // As a template the picture gives its shape only, and its own black is replaced when drawn.
    on->setTemplate(true);
    const Handle button = box->handle();
    EXPECT_EQ(send(button, "image"), QVariant()) << "none until given";
    send(button, "setImage:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(off.get()))});
    send(button, "setAlternateImage:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(on.get()))});
    send(button, "setImageScaling:", {3});
    EXPECT_EQ(kx::ns::objectFromValue(send(button, "image")), off.get());
    EXPECT_EQ(kx::ns::objectFromValue(send(button, "alternateImage")), on.get());
    EXPECT_EQ(send(button, "imageScaling").toInt(), 3);

    // Grabs the widget afresh on each call, so it shows the state at that moment. The point is in
    // widget coordinates and is multiplied by the device pixel ratio: at a ratio of 2, (12, 12)
    // reads pixel (24, 24).
    const auto pixel = [&](QPoint at) {
        const QImage grabbed = box->widget()->grab().toImage();
        return grabbed.pixelColor(at * grabbed.devicePixelRatio());
    };
    EXPECT_EQ(pixel({12, 12}), QColor(Qt::red)) << "unchecked: the image";
    // Unscaled and centred, the 8-point picture would span about 8.5 to 16.5, and x = 1 would miss
    // it.
    EXPECT_EQ(pixel({1, 12}), QColor(Qt::red)) << "scaled up to the full 25 points";
    box->setValue(true);
    const QColor text = box->widget()->palette().color(QPalette::WindowText);
    // rgb() drops the alpha, so a text colour that is partly transparent does not upset the
    // comparison.
    EXPECT_EQ(pixel({12, 12}).rgb(), text.rgb()) << "checked: the template image in the text colour";

    // The box is checked at this point, so one click has to uncheck it and bring the red image
    // back.
    QTest::mouseClick(box->widget(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(box->value()) << "the picture's corner is the box too";
    EXPECT_EQ(pixel({12, 12}), QColor(Qt::red));

    send(button, "setImage:", {QVariant()});
    EXPECT_EQ(box->shownImage(), nullptr) << "no image: the mark again";
}

} // namespace
