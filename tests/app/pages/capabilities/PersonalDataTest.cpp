// The personal-data page: what its boxes and usage fields write, how a
// document fills it (application texts as hints), the required marks and
// the paired fields' widths at the layout size, the four blank-text
// variants of usage fields, the row icons and control sets, and the frame.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "tests/support/placedControl.h"
#include "app/pages/capabilities/cGroupAccessPersonalData.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/tools/icons/IcnsImageReader.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/art/IcnsReader.h"

#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace kxtest {
namespace {

using PersonalDataPage = cGroupAccessPersonalData;

// Each of these keys is also the tag of its check box, which the first test compares.
const QString kCalendars = QStringLiteral("com.apple.security.personal-information.calendars");
const QString kAddressBook = QStringLiteral("com.apple.security.personal-information.addressbook");
const QString kPhotos = QStringLiteral("com.apple.security.personal-information.photos-library");

// Tests here prepare a document by writing to its dictionaries directly, then let a page fill
// itself from it. Changes made through the controls go through the page's handlers; changes made
// through the store helpers do not.
class PersonalDataTest : public CapabilitiesTest {
protected:
    // The base class runs first, because host and stack are used right after it.
    void SetUp() override
    {
        CapabilitiesTest::SetUp();
        // The layout size: the widths of the paired fields hold at 800.
        host->setBounds(40, 40, 820, 760);
        // The page is as wide as the stack. The field widths of 614 and 580 expected further down
        // hold at 800 only, so another width here would break them.
        stack->setFrame(0, 0, 800, 760);
        settle();
        // The applications' icon files read as the program reads them.
        IcnsImageReader::registerReader();
    }
    void TearDown() override
    {
        // The reader is registered through a free function and not held by this fixture, so it
        // would outlive the test. An empty one is put in its place before the base class tears
        // down.
        kx::ui::registerIcnsReader({});
        CapabilitiesTest::TearDown();
    }

    static kx::Variant entitlement(kestrixDocument& doc, const QString& key) { return doc.entitlements()->value(key); }
    kx::Variant entitlement(const QString& key) const { return entitlement(*document, key); }
    kx::Variant usage(const QString& key) const { return document->infoPlist()->value(key); }
    // Writes to the dictionary without touching a field. No text event is raised, so the page does
    // not re-check its marks; one test below relies on that.
    static void storeUsage(kestrixDocument& doc, const QString& key, const QString& text)
    {
        doc.infoPlist()->value(key, kx::ns::String::make(text).get());
    }
    static void storeBool(kestrixDocument& doc, const QString& key, bool on)
    {
        // With on false this stores a real NO, which the tests keep apart from a missing key.
        doc.entitlements()->value(key, kx::ns::Number::withBool(on).get());
    }
    // The application's own Info.plist text under the key.
    void storeOwn(const QString& key, const QString& text)
    {
        // Goes through the document's sourceApp, so useSourceApp() has to succeed first. It uses
        // the fixture's document and not the one handed to a preparation function, so the two must
        // already be the same when that function runs.
        document->sourceApp->info()->value(key, kx::ns::String::make(text).get());
    }
    // A system application that the workspace finds by identifier, with an
    // icon of its own (a coloured disc packed by png2icns).
    void installApplication(const QString& name, const QString& identifier)
    {
        // The bundle is built under the sandbox root, so the machine's own /System/Applications
        // plays no part.
        const QString contents = m_sandbox.root() + QStringLiteral("/System/Applications/") + name + QStringLiteral(".app/Contents");
        // An ASSERT macro returns from the function it stands in, which is why this helper returns
        // nothing. A failure here ends the helper and not the calling test.
        ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/MacOS")));
        ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/Resources")));
        const QString png = m_sandbox.path(name + QStringLiteral(".png"));
        // png2icns accepts only certain square sizes, and 128 is one of them.
        QImage picture(128, 128, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the picture is saved, since an image should
            // not be read out while a painter is still active on it.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // The hue comes from the name, so the icons can be told apart in a screenshot. qHash()
            // is unsigned, which keeps the remainder within 0 to 359, the hues that fromHsv()
            // takes.
            painter.setBrush(QColor::fromHsv(int(qHash(name) % 360), 160, 220));
            // 8 + 112 + 8 = 128, so the disc keeps a clear edge of 8 on every side.
            painter.drawEllipse(8, 8, 112, 112);
        }
        ASSERT_TRUE(picture.save(png));
        ASSERT_TRUE(kxtest::runProgram(QStringLiteral("png2icns"), {contents + QStringLiteral("/Resources/icon.icns"), png}).ok());
        // The file is closed, and so fully written, when this object goes out of scope. The
        // property list can be relied on once the helper has returned.
        QFile plist(contents + QStringLiteral("/Info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // The icon is named without its extension, which the CFBundleIconFile key allows; it
        // refers to the icon.icns packed above. arg() puts both values in at once, so a percent
        // sign in the first is not taken for a place marker.
        plist.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                   "<plist version=\"1.0\"><dict>"
                                   "<key>CFBundleIdentifier</key><string>%1</string>"
                                   "<key>CFBundleName</key><string>%2</string>"
                                   "<key>CFBundlePackageType</key><string>APPL</string>"
                                   "<key>CFBundleIconFile</key><string>icon</string>"
                                   "</dict></plist>\n")
                       .arg(identifier, name)
                       .toUtf8());
    }

    static textFieldWithTag* field(PersonalDataPage* p, const QString& name)
    {
        // Gives null both when no control has that name and when the control is of another class.
        return dynamic_cast<textFieldWithTag*>(p->general()->findControl(name));
    }
};

// The usage keys and layout hints the page must show, by field.
struct UsageRow {
    // The field's name is also the start of its handler's name: "siriUsage" is served by
    // "siriUsage_TextChange".
    const char* field;
    const char* key;
    const char* hint;
};
// The calendar, contacts and photos fields are each paired with a check box and can get a required
// mark. The other six have no box.
constexpr UsageRow kUsageRows[] = {
    {"appleMusicUsage", "NSAppleMusicUsageDescription", "Apple Music usage (macOS 11.0+)"},
    {"calendarUsage", "NSCalendarsUsageDescription", "Calendar usage (macOS 10.14+)"},
    {"contactsUsage", "NSContactsUsageDescription", "Contacts usage (macOS 10.14+)"},
    {"homeKitUsage", "NSHomeKitUsageDescription", "Home Kit usage (macOS 11.0+)"},
    {"motionUsage", "NSMotionUsageDescription", "Motion usage (macOS 10.15+)"},
    {"photosUsage", "NSPhotoLibraryUsageDescription", "Photos usage (macOS 10.14+)"},
    {"remindersUsage", "NSRemindersUsageDescription", "Reminders usage (macOS 10.14+)"},
    {"siriUsage", "NSSiriUsageDescription", "Siri usage (macOS 11.0+)"},
    {"speechUsage", "NSSpeechRecognitionUsageDescription", "Speech recognition usage (macOS 10.15+)"},
};

TEST_F(PersonalDataTest, BoxesStoreYesAndRemoveOnlyWhatIsThere)
{
    struct Case {
        // A pointer to the getter lets one loop body cover all three boxes.
        checkBoxWithTag* (PersonalDataPage::*box)() const;
        QString key;
    };
    for (const Case& c : {Case{&PersonalDataPage::calendarEntitlement, kCalendars}, Case{&PersonalDataPage::contactsEntitlement, kAddressBook},
                          Case{&PersonalDataPage::photosEntitlement, kPhotos}}) {
        SCOPED_TRACE(c.key.toStdString());
        // A stored NO shows cleared and stays until the box is ticked and cleared.
        PersonalDataPage* p = page<PersonalDataPage>([&](kestrixDocument& doc) { storeBool(doc, c.key, false); });
        // The inner parentheses are needed: a call binds more tightly than ->*, so without them
        // the line would not compile.
        checkBoxWithTag* box = (p->*c.box)();
        EXPECT_EQ(box->tag.toString(), c.key);
        EXPECT_FALSE(box->value());
        // The kind is checked along with the value, to show that the NO is still stored and was
        // not removed by the fill.
        EXPECT_EQ(entitlement(c.key).kind(), kx::Variant::Boolean);
        EXPECT_FALSE(entitlement(c.key).toBool());

        box->setValue(true);
        EXPECT_EQ(entitlement(c.key).kind(), kx::Variant::Boolean);
        EXPECT_TRUE(entitlement(c.key).toBool());
        EXPECT_EQ(document->needsSaving(), 1);

        box->setValue(false);
        // Clearing removes the key and does not store NO.
        EXPECT_TRUE(entitlement(c.key).isNil());

        // Clearing a box whose key went elsewhere changes nothing.
        box->setValue(true);
        // The box stays ticked while its key is removed behind it, so the clear below finds
        // nothing to take away.
        document->entitlements()->remove(c.key);
        // Reset after the removal, so that a mark could come only from the clear.
        document->setNeedsSaving(0);
        box->setValue(false);
        EXPECT_TRUE(entitlement(c.key).isNil());
        EXPECT_EQ(document->needsSaving(), 0);
        EXPECT_EQ(document->entitlements()->count(), 0);
    }
}

TEST_F(PersonalDataTest, EachControlAsksForTheMarksPassAtItsMoment)
{
    int passes = 0;
    bool lastAnimate = false;
    // Attached after the page has been made and filled, with the count set back to zero, so passes
    // asked for by the first fill are not counted.
    auto count = [&](PersonalDataPage& p) {
        passes = 0;
        p.updateRequiredFieldsEvent.attach([&](controlsHolder&, bool animate) {
            ++passes;
            lastAnimate = animate;
        });
    };
    struct Case {
        const char* what;
        std::function<void(PersonalDataPage&)> act;
        int passes;
    };
    // A paired text can settle or raise the mark beside its box, so it asks for a pass. The Siri
    // text has no box to be checked against, so 0 is expected.
    const Case cases[] = {
        {"Calendar", [](PersonalDataPage& p) { p.calendarEntitlement()->setValue(true); }, 1},
        {"Contacts", [](PersonalDataPage& p) { p.contactsEntitlement()->setValue(true); }, 1},
        {"Photos", [](PersonalDataPage& p) { p.photosEntitlement()->setValue(true); }, 1},
        {"a paired text (D)", [](PersonalDataPage& p) { p.photosUsage()->setText(QStringLiteral("x")); }, 1},
        {"an unpaired text (C)", [](PersonalDataPage& p) { p.siriUsage()->setText(QStringLiteral("x")); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PersonalDataPage* p = page<PersonalDataPage>();
        count(*p);
        c.act(*p);
        EXPECT_EQ(passes, c.passes);
        // The flag means something only if a pass took place; in the case without one it still
        // holds the value from the case before.
        if (c.passes) {
            EXPECT_TRUE(lastAnimate);
        }
    }

    // While the page is updating, a box and a paired text still ask first and
    // write nothing; the rows run by their handler names as the table gives them.
    PersonalDataPage* p = page<PersonalDataPage>();
    count(*p);
    p->updating = true;
    p->contactsEntitlement()->setValue(true);
    p->contactsUsage()->setText(QStringLiteral("x"));
    p->remindersUsage()->setText(QStringLiteral("x"));
    // One pass for the Contacts box and one for the Contacts text; the Reminders text is unpaired
    // and adds none.
    EXPECT_EQ(passes, 2);
    p->updating = false;
    // The box and both texts changed on screen, yet neither the entitlements nor the mark did:
    // while updating is set, the handlers stop before they write.
    EXPECT_EQ(document->entitlements()->count(), 0);
    EXPECT_EQ(document->needsSaving(), 0);
    // Handlers are looked up by text, so the compiler does not notice when a name no longer
    // matches. This check does.
    for (const char* name : {"calendarEntitlement_Action", "contactsEntitlement_Action", "photosEntitlement_Action"})
        EXPECT_TRUE(bool(p->handler(QString::fromLatin1(name)))) << name;
}

TEST_F(PersonalDataTest, UsageFieldsStoreTheirTextUntrimmedAndRemoveBlankOnlyWhenPresent)
{
    for (const UsageRow& row : kUsageRows) {
        SCOPED_TRACE(row.field);
        const QString key = QString::fromLatin1(row.key);
        PersonalDataPage* p = page<PersonalDataPage>();
        // A new document's Info.plist need not be empty, so the later check is made against this
        // count and not against zero.
        const std::int64_t stored = document->infoPlist()->count();
        textFieldWithTag* f = field(p, QString::fromLatin1(row.field));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->tag, key);
        EXPECT_EQ(f->hint(), row.hint);
        EXPECT_TRUE(f->helpTag().startsWith("Apple provides some examples of how to write a good privacy usage description."));

        // Blank with the key absent: nothing written, nothing marked.
        f->setText(QStringLiteral("   "));
        EXPECT_TRUE(usage(key).isNil());
        EXPECT_EQ(document->needsSaving(), 0);

        // Trimming serves only to decide whether a text is blank. The stored text keeps its outer
        // spaces and its quotation marks.
        f->setText(QStringLiteral("  To show your \"data\".  "));
        EXPECT_EQ(usage(key).toString(), QStringLiteral("  To show your \"data\".  "));
        EXPECT_EQ(document->needsSaving(), 1);
        // Exactly one key has been added, so the field wrote under its own key and no other.
        EXPECT_EQ(document->infoPlist()->count(), stored + 1);
        EXPECT_EQ(document->entitlements()->count(), 0);

        // A tab counts as blank too. This time the key is present, so the same kind of input that
        // did nothing above now removes it.
        f->setText(QStringLiteral(" \t"));
        EXPECT_TRUE(usage(key).isNil());
        EXPECT_EQ(f->text(), QStringLiteral(" \t")) << "the blanks stay on screen";

        // By its handler name, as the page runs it.
        ASSERT_TRUE(bool(p->handler(QString::fromLatin1(row.field) + "_TextChange")));
    }
}

TEST_F(PersonalDataTest, AFillShowsTheStoredValuesAndTheApplicationsOwnTextsAsHints)
{
    struct Case {
        const char* name;
        std::function<void(kestrixDocument&)> stored;
        bool ticked;
        // The number of log lines expected to name the key. The fixture's own logLines is the list
        // they are counted in.
        int logLines;
    };
    const Case cases[] = {
        {"absent", [](kestrixDocument&) {}, false, 0},
        {"YES", [](kestrixDocument& doc) { storeBool(doc, kCalendars, true); }, true, 0},
        {"NO", [](kestrixDocument& doc) { storeBool(doc, kCalendars, false); }, false, 0},
        {"a dictionary",
         [](kestrixDocument& doc) {
             // A value of the wrong kind shows the box cleared and is logged once, and the entry
             // itself stays as it was.
             doc.entitlements()->value(kCalendars, Foundation::NSMutableDictionary::createWithCapacity(1)->Handle());
         },
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before the page is made, since the line looked for is written during the fill.
        logLines.clear();
        PersonalDataPage* p = page<PersonalDataPage>(c.stored);
        EXPECT_EQ(p->calendarEntitlement()->value(), c.ticked);
        EXPECT_FALSE(p->contactsEntitlement()->value());
        EXPECT_FALSE(p->photosEntitlement()->value());
        EXPECT_EQ(linesWith(kCalendars).size(), c.logLines) << logLines.join("\n").toStdString();
        // The name is turned into a std::string because == on two character pointers would compare
        // addresses. The count is 1 in every case but "absent", the dictionary included.
        EXPECT_EQ(document->entitlements()->count(), std::string(c.name) == "absent" ? 0 : 1) << "nothing written";
    }

    // Texts shown as stored; hints from the application where it has a
    // non-blank text, whether or not the document overrides the key.
    PersonalDataPage* p = page<PersonalDataPage>([&](kestrixDocument& doc) {
        // Four situations in one fill: the calendar text is in the document alone, the contacts
        // text in both places, the speech text is blank in the application, and the Siri text is
        // in the application alone. The blank one must not replace the layout hint, and " Theirs "
        // has to keep its spaces.
        storeUsage(doc, "NSCalendarsUsageDescription", "  spaced  ");
        storeUsage(doc, "NSContactsUsageDescription", "Ours");
        ASSERT_TRUE(useSourceApp());
        storeOwn("NSContactsUsageDescription", " Theirs ");
        storeOwn("NSSpeechRecognitionUsageDescription", "   ");
        storeOwn("NSSiriUsageDescription", "Siri text");
    });
    EXPECT_EQ(p->calendarUsage()->text(), "  spaced  ");
    EXPECT_EQ(p->contactsUsage()->text(), "Ours");
    EXPECT_EQ(p->contactsUsage()->hint(), " Theirs ");
    EXPECT_EQ(p->siriUsage()->hint(), "Siri text");
    EXPECT_EQ(p->speechUsage()->hint(), "Speech recognition usage (macOS 10.15+)");
    EXPECT_EQ(p->calendarUsage()->hint(), "Calendar usage (macOS 10.14+)");
    // The 2 stands for the calendar and contacts texts stored above. The application's texts live
    // in its own dictionary and do not count. A new document supplies the starting number.
    EXPECT_EQ(document->infoPlist()->count(), kestrixDocument::create()->infoPlist()->count() + 2) << "nothing written";

    // A later fill without the application keeps the hints it took.
    document->sourceApp = nullptr;
    fill(p);
    EXPECT_EQ(p->contactsUsage()->hint(), " Theirs ");
    EXPECT_EQ(document->needsSaving(), 0);

    // No application: every layout hint.
    p = page<PersonalDataPage>();
    for (const UsageRow& row : kUsageRows)
        EXPECT_EQ(field(p, QString::fromLatin1(row.field))->hint(), row.hint) << row.field;
}

TEST_F(PersonalDataTest, MarksShowForATickedBoxWithoutAText)
{
    // {box, override, the application's own text} -> mark and field width.
    struct Case {
        bool ticked;
        // Null means that the key is not stored, which is a different case from a blank text.
        const char* override_; // nullptr: absent
        const char* own;       // nullptr: no application
        bool mark;
        int width;
    };
    // A stored override decides alone, even when blank: "  " over "Own" still shows the mark. The
    // application's text counts only where there is no override, and then it must not be blank.
    // When the mark shows, the field gives up 614 - 580 = 34 of its width.
    const Case cases[] = {
        {false, nullptr, nullptr, false, 614}, {true, nullptr, nullptr, true, 580},
        {true, "Why", nullptr, false, 614},    {true, "  ", nullptr, true, 580},
        {true, nullptr, "Own", false, 614},    {true, "  ", "Own", true, 580},
        {true, nullptr, "  ", true, 580},      {false, nullptr, "  ", false, 614},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticked << " " << (c.override_ ? c.override_ : "<absent>") << " "
                                        << (c.own ? c.own : "<none>"));
        PersonalDataPage* p = page<PersonalDataPage>([&](kestrixDocument& doc) {
            if (c.ticked)
                storeBool(doc, kAddressBook, true);
            if (c.override_)
                storeUsage(doc, "NSContactsUsageDescription", QString::fromLatin1(c.override_));
            // A blank text still needs the application, so the test is for null and not for an
            // empty string.
            if (c.own) {
                ASSERT_TRUE(useSourceApp());
                storeOwn("NSContactsUsageDescription", QString::fromLatin1(c.own));
            }
        });
        // The widths below hold at this page width only, so a different one stops the test here
        // instead of failing every row.
        ASSERT_EQ(p->width(), 800);
        EXPECT_EQ(p->reqIcon(1)->visible(), c.mark);
        EXPECT_EQ(p->contactsUsage()->width(), c.width);
        // Members 0, 1 and 2 belong to calendar, contacts and photos. Only the contacts pair was
        // prepared, so the calendar pair, and the motion field that has no box, have to keep their
        // full width.
        EXPECT_FALSE(p->reqIcon(0)->visible());
        EXPECT_EQ(p->calendarUsage()->width(), 614);
        EXPECT_EQ(p->motionUsage()->width(), 614);

        // Ticking by the user gives the same mark.
        if (!c.ticked) {
            p->contactsEntitlement()->setValue(true);
            // The unticked rows store no override, so the application's text alone decides.
            // Without an application, or with "  ", the mark appears; a text such as "Own" would
            // prevent it.
            EXPECT_EQ(p->reqIcon(1)->visible(), !c.own || QString::fromLatin1(c.own).trimmed().isEmpty());
        }
    }

    // Typing shows and hides the mark at once; clearing the box hides it.
    PersonalDataPage* p = page<PersonalDataPage>([&](kestrixDocument& doc) { storeBool(doc, kPhotos, true); });
    // Photos is stored as YES without a text, so the fill alone already shows the mark.
    EXPECT_TRUE(p->reqIcon(2)->visible());
    EXPECT_EQ(p->photosUsage()->width(), 580);
    p->photosUsage()->setText("W");
    EXPECT_FALSE(p->reqIcon(2)->visible());
    EXPECT_EQ(p->photosUsage()->width(), 614);
    // An empty text removes the key, so the ticked box is without a text again and the mark
    // returns.
    p->photosUsage()->setText("");
    EXPECT_TRUE(p->reqIcon(2)->visible());
    EXPECT_EQ(p->photosUsage()->width(), 580);
    p->photosEntitlement()->setValue(false);
    EXPECT_FALSE(p->reqIcon(2)->visible());
    EXPECT_EQ(p->photosUsage()->width(), 614);

    // Any change of the page re-checks every pair: a text stored behind the
    // page's back shows at the next pass.
    p->calendarEntitlement()->setValue(true);
    EXPECT_TRUE(p->reqIcon(0)->visible());
    // The text is now in the document, but no control was touched, so the mark still shows until
    // something asks for a pass.
    storeUsage(*document, "NSCalendarsUsageDescription", "Behind");
    EXPECT_TRUE(p->reqIcon(0)->visible());
    p->remindersUsage()->setText("x");
    EXPECT_TRUE(p->reqIcon(0)->visible()) << "variant C does not re-check";
    // The contacts text is paired and asks for a pass. That pass covers all pairs, so the calendar
    // mark goes although its own field was not edited.
    p->contactsUsage()->setText("y");
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->calendarUsage()->width(), 614);
}

TEST_F(PersonalDataTest, RowIconsComeFromTheSystemApplicationsAndTheSetsGrowFromMemberZero)
{
    const std::pair<const char*, const char*> installed[] = {
        {"Calendar", "com.apple.iCal"}, {"Contacts", "com.apple.AddressBook"}, {"Photos", "com.apple.Photos"},
        {"Reminders", "com.apple.reminders"}, {"Music", "com.apple.Music"}, {"Home", "com.apple.Home"},
        {"Siri", "com.apple.Siri"}};
    // Installed before the page is made, because the rows look for their applications as the page
    // comes up.
    for (const auto& [name, identifier] : installed)
        installApplication(QString::fromLatin1(name), QString::fromLatin1(identifier));
    // Emptied after the installation, so the lines counted below come from making the page.
    logLines.clear();
    PersonalDataPage* p = page<PersonalDataPage>();

    for (int index = 0; index < 8; ++index)
        EXPECT_NE(p->tlabelIcon(index)->NSImage(), nullptr) << "member " << index;
    // No voice-memo application here: the Speech row alone stays empty.
    EXPECT_EQ(p->tlabelIcon(8)->NSImage(), nullptr);
    // One such line in all, and the next check shows it is the voice memos one. Together they rule
    // out a failed lookup for any other row.
    EXPECT_EQ(linesWith("no URL for the bundleIdentifier").size(), 1);
    EXPECT_EQ(linesWith("AppKit.NSImageForBundleIdentifier no URL for the bundleIdentifier: \"com.apple.VoiceMemos\".").size(), 1)
        << logLines.join("\n").toStdString();
    EXPECT_NE(p->sectionIcon()->NSImage(), nullptr);

    // The Music label keeps U+F8FF byte for byte.
    EXPECT_EQ(p->privacyLabel(0)->text().toUtf8(), QByteArray("\xEF\xA3\xBF Music"));
    // The order is that of the set's members, so a label that moved to another index fails here.
    const char* labels[] = {"\xEF\xA3\xBF Music", "Reminders", "Home Kit", "Motion", "Siri", "Speech"};
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(p->privacyLabel(index)->text(), QString::fromUtf8(labels[index]));
    EXPECT_EQ(p->calendarEntitlement()->caption(), "      Calendar");
    EXPECT_EQ(p->photosEntitlement()->caption(), "      Photos");

    // A member made at run time is of the set's class, with member 0's
    // design and its Open handler (an index with no row changes nothing).
    kx::ui::Control* icon = p->tlabelIcon(0)->newMember();
    settle();
    // The static casts below depend on this check, which is why it ends the test when it fails.
    ASSERT_NE(dynamic_cast<PersonalDataPage::tlabelIconMember*>(icon), nullptr);
    EXPECT_EQ(icon->name(), "tlabelIcon");
    // Members 0 to 8 exist already, so the new one takes 9. The label set below has 0 to 5 and
    // goes on with 6 in the same way.
    EXPECT_EQ(icon->index(), 9);
    EXPECT_EQ(icon->width(), 16);
    EXPECT_EQ(icon->height(), 20);
    EXPECT_TRUE(static_cast<PersonalDataPage::tlabelIconMember*>(icon)->Open.isAttached());
    // The design is copied from member 0 but its picture is not: no row belongs to index 9, so the
    // image stays empty.
    EXPECT_EQ(static_cast<PersonalDataPage::tlabelIconMember*>(icon)->NSImage(), nullptr);
    kx::ui::Control* label = p->privacyLabel(0)->newMember();
    ASSERT_NE(dynamic_cast<PersonalDataPage::privacyLabelMember*>(label), nullptr);
    EXPECT_EQ(static_cast<kx::ui::Label*>(label)->text().toUtf8(), QByteArray("\xEF\xA3\xBF Music"));
    EXPECT_EQ(label->index(), 6);
    kx::ui::Control* mark = p->reqIcon(0)->newMember();
    ASSERT_NE(dynamic_cast<PersonalDataPage::reqIconMember*>(mark), nullptr);
    EXPECT_EQ(mark->width(), 22);
}

TEST_F(PersonalDataTest, TheFrameCollapsesToItsHeaderAndComesBackCollapsed)
{
    PersonalDataPage* p = page<PersonalDataPage>();
    // The stack records the collapsed state under this identifier, as the lookup further down
    // shows.
    EXPECT_EQ(p->identifier, "usersPersonalDataAccessAndUsage");
    EXPECT_EQ(p->sectionTitle()->text(), "Personal Data");
    EXPECT_TRUE(p->sectionTitle()->bold());
    EXPECT_EQ(p->height(), 289);
    EXPECT_TRUE(p->DisclosureTriangle1()->value());

    // The page is closed by its triangle here and opened by setCollapsed() below. Each way has to
    // keep the triangle, the height and collapsed() in step.
    p->DisclosureTriangle1()->setValue(false);
    // The change of height gets time to finish before the final value is read.
    run(600);
    settle();
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    EXPECT_FALSE(p->DisclosureTriangle1()->value());
    EXPECT_TRUE(p->general()->visible()) << "only the height changes";
    // The state is kept by the stack and not in the document, so folding a page must not ask the
    // user to save.
    EXPECT_TRUE(stack->collapsed().value(QStringLiteral("usersPersonalDataAccessAndUsage")).toBool());
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-personal-data-collapsed"))));

    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 289);
    EXPECT_TRUE(p->DisclosureTriangle1()->value());

    // A stored collapsed state comes back with the page, unrecorded again.
    auto* restored = restoredCollapsed<PersonalDataPage>(QStringLiteral("usersPersonalDataAccessAndUsage"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    EXPECT_FALSE(restored->DisclosureTriangle1()->value());
    // This page came up at height 44, so the 289 expected below cannot be taken from the height it
    // had when it was restored.
    restored->DisclosureTriangle1()->setValue(true);
    run(600);
    settle();
    EXPECT_EQ(restored->height(), 289);
}

TEST_F(PersonalDataTest, ThePageWithMarksShowing)
{
    // Every row's application but the voice memos one.
    const std::pair<const char*, const char*> installed[] = {
        {"Calendar", "com.apple.iCal"}, {"Contacts", "com.apple.AddressBook"}, {"Photos", "com.apple.Photos"},
        {"Reminders", "com.apple.reminders"}, {"Music", "com.apple.Music"}, {"Home", "com.apple.Home"},
        {"Siri", "com.apple.Siri"}};
    // As in the icon test, the applications have to be in place before the page looks for them.
    for (const auto& [name, identifier] : installed)
        installApplication(QString::fromLatin1(name), QString::fromLatin1(identifier));
    PersonalDataPage* p = page<PersonalDataPage>([&](kestrixDocument& doc) {
        storeBool(doc, kCalendars, true);
        storeBool(doc, kAddressBook, true);
        storeBool(doc, kPhotos, true);
        storeUsage(doc, "NSPhotoLibraryUsageDescription", "To pick the photos you print.");
        ASSERT_TRUE(useSourceApp());
        storeOwn("NSSiriUsageDescription", "The application's own Siri text");
    });
    // The marks and the field widths get time to settle, so the screenshot shows their final
    // positions.
    run(600);
    settle();
    // All three boxes are ticked and only Photos has a text, so the first two marks show and the
    // third does not. The application's Siri text has no part in this, since that field has no
    // box.
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_FALSE(p->reqIcon(2)->visible());
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-personal-data"))));
}

} // namespace
} // namespace kxtest
