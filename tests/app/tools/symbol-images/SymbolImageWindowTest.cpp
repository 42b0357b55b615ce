// The symbol image sheet on a bare window, linked to a page double that
// holds a real document package: its controls after opening, the restored
// and stored settings (read back by plistlib), rendering at pixel sizes,
// the size lists, the preview, and the TIFF it saves (read by tiffinfo).
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "tests/app/tools/AppearanceSwitch.h"
#include "tests/app/controls/wrappers/HostedFixture.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"

#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CGImageDestination.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/NumberText.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTest>

#include <cmath>

using kx::ui::appkit::NSImage;

namespace {

using kxtest::setDarkAppearance;

// Lets what a click or a close leaves for later be carried out. Handling one event may queue
// another, hence ten passes; the fixed number also ends the call if events keep coming.
void run()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The pixels of at least this alpha, as a rectangle (top-down rows).
QRect opaqueBounds(const QImage& image, int alpha = 250)
{
    // Starts as an empty rectangle and grows by each pixel that passes, so an image with none
    // gives an empty result. The default of 250 leaves out partly covered edges: a row at alpha
    // 128 is not counted.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= alpha)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Adds up all alpha values as a measure of how much is drawn. A transparent image gives 0 and a
// heavier stroke a larger sum; four opaque pixels make 1020.
qint64 ink(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// A 20 × 16 point test symbol: opaque red with its two leftmost columns blue.
kx::ns::Ref<NSImage> testSymbol()
{
    QImage pixels(20, 16, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    // The blue strip marks the left edge. After rendering, a red left edge means that the strip
    // was cut off, which an image of one colour could not show. The temporary painter ends with
    // the statement, before the image is used.
    QPainter(&pixels).fillRect(0, 0, 2, 16, Qt::blue);
    return NSImage::fromQImage(pixels);
}

QString tiffInfo(const QString& path)
{
    kxtest::RunOptions options;
    options.timeoutMs = 20000;
    const kxtest::ProgramResult shown = kxtest::runProgram(QStringLiteral("tiffinfo"), {path}, options);
    // Standard output and error come back as one text, so a complaint from tiffinfo is kept with
    // the rest. If the program gives nothing, the size list is empty and the comparison fails.
    return QString::fromUtf8(shown.out + shown.err);
}

// "Image Width: 16 Image Length: 16" of each directory in tiffinfo's text, in
// file order.
QStringList tiffSizesIn(const QString& info)
{
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("Image Width: (\\d+) Image Length: (\\d+)"));
    for (auto match = size.globalMatch(info); match.hasNext();) {
        const auto found = match.next();
        sizes << found.captured(1) + QLatin1Char('x') + found.captured(2);
    }
    return sizes;
}

QStringList tiffSizes(const QString& path)
{
    return tiffSizesIn(tiffInfo(path));
}

// Holds a shown parent window, a document whose file is a real package folder in the home
// directory, and the record of what the sheet handed to its page. Tests change pageAlive or the
// document's file to make the sheet meet a missing page or an unsaved document.
class SymbolImageWindowTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        // The base comes first; Foundation, the canvas delegates and the dialogs are then set up
        // before a window is made. The folder is created before it is given to the document, so
        // that saving has a place to write.
        HostedTest::SetUp();
        Foundation::init();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        parent = window(900, 600);
        parent->Show();
        document = kestrixDocument::create();
        QDir().mkpath(packagePath());
        document->setFile(kx::FileItem(packagePath()));
    }
    void TearDown() override
    {
        // The write fault and the window registry are global. They are cleared here even after a
        // failed test, so that a fault or a hook set in one test does not reach the next.
        CoreGraphics::ImageDestination::setWriteFaultForTesting(nullptr);
        WindowRegistry::reset();
        HostedTest::TearDown();
    }

    QString packagePath() const { return QDir::home().filePath(QStringLiteral("Doc.kx4")); }
    QString settingsFile() const
    {
        return kx::ns::UserDefaults::preferencesFolder() + u'/' + kx::ns::UserDefaults::standardDomainName()
               + QStringLiteral(".plist");
    }

    // The sheet on the bare window; the page double adds each handed file as
    // the page does: a name inside the package, destination 0.
    addSFSymbolWindow& open()
    {
        symbolImageBundleLink link;
        // Evaluated at each request, not at opening: a test can open the sheet, set pageAlive to
        // false and then press Save, and the sheet finds no document.
        link.document = [this] { return pageAlive ? document : nullptr; };
        link.addFileIntoBundle = [this](const kx::FileItem& file) {
            handed << file.nativePath();
            auto item = std::make_shared<kxdBundleItem>(nullptr, document->bundleContents());
            item->setDestination(kxdBundleItem::Resources);
            item->setPath(file.name());
            item->setOptions(kxdBundleItem::kInsidePackage);
            document->bundleContents()->append(item);
        };
        addSFSymbolWindow* made = addSFSymbolWindow::sheetFor(*parent, link);
        // Held past its close, so that tests can look at it afterwards.
        kept.push_back(made->shared_from_this());
        run();
        return *made;
    }

    void storeRecord(const QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>>& entries)
    {
        // Replaces the whole record. Settings not named in the entries are then absent, which the
        // restore cases rely on.
        kx::ns::UserDefaults::standard().setObject(kx::ns::Dictionary::make(entries), addSFSymbolWindow::kSettingsKey);
    }

    static kx::ns::Ref<kx::ns::Object> text(const char* value) { return kx::ns::String::make(QString::fromUtf8(value)); }
    static kx::ns::Ref<kx::ns::Object> integers(const QList<int>& values)
    {
        auto array = kx::ns::Array::makeMutable();
        for (int value : values)
            array->addObject(kx::ns::Number::withInteger(value));
        return array;
    }

    std::vector<bool> checkedBoxes(addSFSymbolWindow& w) const
    {
        std::vector<bool> checked;
        for (int index = 0; index < 7; ++index)
            checked.push_back(w.sizeCheckbox(index).value());
        return checked;
    }

    QStringList bundlePaths() const
    {
        QStringList paths;
        for (std::uint64_t index = 0; index < document->bundleContents()->count(); ++index)
            paths << document->bundleContents()->item(index)->path();
        return paths;
    }

public:
    std::vector<std::shared_ptr<kx::ui::Window>> kept;
    std::shared_ptr<kx::ui::Window> parent;
    std::shared_ptr<kestrixDocument> document;
    bool pageAlive = true;
    QStringList handed;
};

// Nothing is stored, so these are the sheet's own starting values. They differ from those of a
// stored record without offsets, where the two offset fields come up empty and not as 0%.
TEST_F(SymbolImageWindowTest, OpensWithItsDesignedStateAndTheSizeTagsWhenNothingIsStored)
{
    addSFSymbolWindow& w = open();
    EXPECT_EQ(w.sheetParent(), parent.get());
    EXPECT_EQ(w.width(), 600);
    EXPECT_EQ(w.height(), 454);
    EXPECT_FALSE(w.resizeable());
    EXPECT_FALSE(w.closeButton());
    EXPECT_FALSE(w.saveButton().enabled());
    EXPECT_TRUE(w.saveButton().isDefault());
    EXPECT_TRUE(w.cancelButton().isCancel());
    EXPECT_FALSE(w.resampleQuality().enabled());
    EXPECT_EQ(w.SFSymbolWeight().selectedRowValue(), QStringLiteral("Regular"));
    EXPECT_EQ(w.sizeScaleMode().selectedRowValue(), QStringLiteral("Fit within"));
    EXPECT_EQ(w.resampleQuality().selectedRowValue(), QStringLiteral("Smooth"));
    EXPECT_EQ(w.offsetHorizontal().text(), QStringLiteral("0%"));
    EXPECT_EQ(w.offsetVertical().text(), QStringLiteral("0%"));
    EXPECT_EQ(w.customSize().text(), QStringLiteral("64"));
    EXPECT_TRUE(w.symbolName().text().isEmpty());
    EXPECT_EQ(w.imageInfo().text(), QStringLiteral("Size"));
    EXPECT_TRUE(w.fileName().text().isEmpty());
    EXPECT_EQ(w.NSColorWell1().radoColor(), kx::Color{});
    EXPECT_EQ(checkedBoxes(w), std::vector<bool>(7, false));
    EXPECT_FALSE(w.currentImage());
    EXPECT_FALSE(w.currentPreview());
    // A box's tag is the size it stands for in points; the last one follows the text of the custom
    // field, 64 at first.
    const QList<qint64> tags = {16, 18, 20, 24, 26, 32, 64};
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(w.sizeCheckbox(index).tag.toInt64(), tags[index]) << index;
    // The labels' array has no member 2.
    EXPECT_EQ(w.tLabel(0).text(), QStringLiteral("Offset"));
    EXPECT_EQ(w.tLabel(1).text(), QStringLiteral("Weight"));
    EXPECT_EQ(w.tLabel(3).text(), QStringLiteral("x"));
    EXPECT_EQ(w.tLabel(4).text(), QStringLiteral("Scale"));
    EXPECT_FALSE(w.findControl(QStringLiteral("tLabel"), 2));
    // "Custom" shows right of the field that covers the caption's blanks.
    EXPECT_TRUE(w.sizeCheckbox(6).caption().startsWith(QString(14, QLatin1Char(' ')) + QStringLiteral("Custom")));
    // The caption begins 20 points right of the box's edge, and 14 blanks of at least 3 points
    // each add 42. Their end must not lie more than 12 points left of the field's right edge, or
    // the word would slip beneath the field.
    EXPECT_GE(w.sizeCheckbox(6).left() + 20 + 14 * 3, w.customSize().left() + w.customSize().width() - 12);
}

TEST_F(SymbolImageWindowTest, WeightRowsCarryTheirConstantsAndShowTheirTitlesInTheirOwnWeight)
{
    addSFSymbolWindow& w = open();
    kx::ui::PopupMenu& popup = w.SFSymbolWeight();
    ASSERT_EQ(popup.RowCount(), 9);
    EXPECT_EQ(popup.RowTagAt(0).toString(), QStringLiteral("NSFontWeightBlack"));
    EXPECT_EQ(popup.RowTagAt(3).toString(), QStringLiteral("NSFontWeightSemibold"));
    EXPECT_EQ(popup.RowTagAt(8).toString(), QStringLiteral("NSFontWeightUltraLight"));
    // Row 5 is Regular and the rows run from heavy to light. The last loop therefore expects a
    // weight above Regular's for rows 0 to 4 and not for 5 to 8; row 5 compared with itself is not
    // greater.
    QList<double> weights;
    for (int row = 0; row < 9; ++row) {
        kx::ui::MenuItem* item = popup.itemAtIndex(row);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Text(), popup.RowValueAt(row));
        weights << double(item->titleFont().weight());
    }
    // Black is the heaviest, UltraLight the lightest, Regular in between.
    EXPECT_GT(weights[0], weights[5]);
    EXPECT_LT(weights[8], weights[5]);
    // Heavier rows draw heavier, lighter ones lighter.
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(weights[row] > weights[5], row < 5) << row;
}

TEST_F(SymbolImageWindowTest, RestoresEachStoredCaseAndStoresTheRecordOnCancel)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> record;
        std::vector<bool> checked;
        QString custom, horizontal, vertical, weight, mode;
    };
    const std::vector<bool> none(7, false);
    // A stored size ticks the first box whose tag equals it: 64 ticks box 6, but 32 goes to box 5
    // even though Custom also reads 32. Offsets are cut at the colons, so "7" leaves the vertical
    // field empty and "1:2:3" drops the 3. A value of the wrong type or a row out of range leaves
    // the default.
    const std::vector<Case> cases = {
        {"16 and 64 with custom 64",
         {{"sizes", integers({16, 64})}, {"customSize", text("64")}},
         {true, false, false, false, false, false, true}, "64", "", "", "Regular", "Fit within"},
        {"custom 32 with size 32: the first box wins",
         {{"sizes", integers({32})}, {"customSize", text("32")}},
         {false, false, false, false, false, true, false}, "32", "", "", "Regular", "Fit within"},
        {"empty custom keeps 64 and a stored 0 checks nothing",
         {{"sizes", integers({0})}, {"customSize", text("")}}, none, "64", "", "", "Regular", "Fit within"},
        {"offsets with one colon", {{"offsets", text("10%:-5%")}}, none, "64", "10%", "-5%", "Regular", "Fit within"},
        {"offsets without a colon", {{"offsets", text("7")}}, none, "64", "7", "", "Regular", "Fit within"},
        {"offsets with two colons", {{"offsets", text("1:2:3")}}, none, "64", "1", "2", "Regular", "Fit within"},
        {"a weight and a mode", {{"symbolWeight", kx::ns::Number::withInteger(2)}, {"sizeMode", kx::ns::Number::withInteger(1)}},
         none, "64", "", "", "Bold", "Cover"},
        {"values of other types read as absent",
         {{"sizes", text("16")}, {"symbolWeight", text("2")}, {"customSize", integers({20})}}, none, "64", "", "",
         "Regular", "Fit within"},
        {"a row outside the popup leaves it", {{"symbolWeight", kx::ns::Number::withInteger(40)}}, none, "64", "", "",
         "Regular", "Fit within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before each opening, and needed each time: the Cancel of the previous round
        // stored a record of its own.
        storeRecord(c.record);
        addSFSymbolWindow& w = open();
        EXPECT_EQ(checkedBoxes(w), c.checked);
        EXPECT_EQ(w.customSize().text(), c.custom);
        EXPECT_EQ(w.offsetHorizontal().text(), c.horizontal);
        EXPECT_EQ(w.offsetVertical().text(), c.vertical);
        EXPECT_EQ(w.SFSymbolWeight().selectedRowValue(), c.weight);
        EXPECT_EQ(w.sizeScaleMode().selectedRowValue(), c.mode);
        EXPECT_FALSE(w.updating);
        w.cancelButton().Push();
        run();
        EXPECT_TRUE(w.isClosed());
    }

    // Cancel stored the last window's record, in the types the record takes.
    storeRecord({{"symbolName", text(" heart ")}, {"sizes", integers({16})}, {"resample", kx::ns::Number::withBool(true)},
                 {"resmapleQuality", kx::ns::Number::withInteger(2)}, {"colorizeImage", kx::ns::Number::withBool(true)}});
    addSFSymbolWindow& w = open();
    EXPECT_TRUE(w.resampleImage().value());
    EXPECT_TRUE(w.resampleQuality().enabled()) << "restoring resample enables the quality";
    EXPECT_EQ(w.resampleQuality().selectedRowValue(), QStringLiteral("Sharp"));
    ASSERT_TRUE(w.currentImage()) << "the lookup trims the name";
    EXPECT_TRUE(w.currentPreview()) << "the restore renders once at its end";
    // The lookup trims the name but the file name does not: the typed blanks stay on both sides of
    // heart.
    EXPECT_EQ(w.fileName().text(), QStringLiteral(" heart Colorized.tiff"));
    // The Custom box is off, so 20.5 must not appear among the stored sizes; the text is stored
    // all the same, as typed.
    w.customSize().setText(QStringLiteral("20.5"));
    w.cancelButton().Push();
    run();
    const QJsonObject stored = kxtest::plistlib::read(settingsFile()).toObject().value(addSFSymbolWindow::kSettingsKey).toObject();
    EXPECT_EQ(stored.value("symbolName").toString(), QStringLiteral(" heart "));
    EXPECT_EQ(stored.value("sizes").toArray(), QJsonArray({16}));
    // Both offset fields are empty, and joined by the colon they leave just the colon.
    EXPECT_EQ(stored.value("offsets").toString(), QStringLiteral(":"));
    EXPECT_EQ(stored.value("resample").toBool(), true);
    EXPECT_EQ(stored.value("resmapleQuality").toInt(), 2);
    EXPECT_EQ(stored.value("sizeMode").toInt(), 0);
    EXPECT_EQ(stored.value("symbolWeight").toInt(), 5);
    EXPECT_EQ(stored.value("customSize").toString(), QStringLiteral("20.5"));
    // JSON has no type for raw data, so Python is asked for the types themselves. Sorted keys give
    // a fixed order to compare; the names must match the record letter for letter, resmapleQuality
    // included.
    const QString types = kxtest::plistlib::run(QStringLiteral(
        "d = plistlib.load(open(sys.argv[1], 'rb'))['addFSymbolWindow.settings']\n"
        "print(' '.join(k + '=' + type(d[k]).__name__ for k in sorted(d)))"), {settingsFile()}).outText().trimmed();
    EXPECT_EQ(types, QStringLiteral("colorizeImage=bool colorizeImageColor=bytes customSize=str offsets=str resample=bool "
                                    "resmapleQuality=int sizeMode=int sizes=list symbolName=str symbolWeight=int"));
}

TEST_F(SymbolImageWindowTest, ControlsFollowTheNameAndTheBoxes)
{
    addSFSymbolWindow& w = open();
    // Typed key by key, as by a user; the message quotes the text with its trailing blank. With no
    // symbol found the size controls go off, while the name field, Cancel and Help stay usable so
    // that the user can correct the name or leave.
    QTest::keyClicks(w.symbolName().widget(), QStringLiteral("nosuch.symbol "));
    EXPECT_EQ(w.imageInfo().text(), QStringLiteral("Symbol not found: \"nosuch.symbol \""));
    EXPECT_FALSE(w.sizeScaleMode().enabled());
    EXPECT_FALSE(w.sizeCheckbox(0).enabled());
    EXPECT_TRUE(w.symbolName().enabled());
    EXPECT_TRUE(w.cancelButton().enabled());
    EXPECT_TRUE(w.helpButton().enabled());

    w.symbolName().setText(QStringLiteral("star"));
    ASSERT_TRUE(w.currentImage());
    EXPECT_TRUE(w.imageInfo().text().startsWith(QStringLiteral("Size: ")));
    EXPECT_FALSE(w.imageInfo().text().contains(QLatin1Char('.')));
    EXPECT_TRUE(w.resampleQuality().enabled()) << "enabled with the symbol until the box is toggled";
    EXPECT_FALSE(w.saveButton().enabled()) << "no size yet";
    // Two changes are needed. The quality popup was enabled along with the other controls when the
    // symbol was found, and it takes the box's state when the box changes.
    w.resampleImage().setValue(true);
    w.resampleImage().setValue(false);
    EXPECT_FALSE(w.resampleQuality().enabled());

    w.sizeCheckbox(0).setValue(true);
    // A ticked box stands for its size and twice its size: 16 gives 16 and 32. The preview checked
    // below is the 16.
    EXPECT_EQ(w.iconSizesToMake, (QList<std::int64_t>{16, 32}));
    EXPECT_TRUE(w.saveButton().enabled());
    EXPECT_EQ(w.fileName().text(), QStringLiteral("starTemplate.tiff"));
    ASSERT_TRUE(w.currentPreview());
    EXPECT_TRUE(w.currentPreview()->isTemplate());
    EXPECT_EQ(w.currentPreview()->size(), QSizeF(16, 16));
    // Typing in the custom field with its box off re-renders the same list.
    NSImage* before = w.currentPreview();
    w.customSize().setText(QStringLiteral("40"));
    // The tag follows the text even with the box off; the list of sizes does not change.
    EXPECT_EQ(w.sizeCheckbox(6).tag.toDouble(), 40.0);
    EXPECT_EQ(w.iconSizesToMake, (QList<std::int64_t>{16, 32}));
    EXPECT_NE(w.currentPreview(), before);
    w.colorizeImage().setValue(true);
    EXPECT_EQ(w.fileName().text(), QStringLiteral("starColorized.tiff"));
    // Every box off: the last preview stays, Save goes off.
    w.sizeCheckbox(0).setValue(false);
    EXPECT_TRUE(w.iconSizesToMake.isEmpty());
    EXPECT_TRUE(w.currentPreview());
    EXPECT_FALSE(w.saveButton().enabled());
    EXPECT_TRUE(w.fileName().text().isEmpty());

    // Return is Save while it can be used; Escape is Cancel.
    w.sizeCheckbox(0).setValue(true);
    // Save is enabled again at this point, and Escape must still go to Cancel, though the key is
    // sent to the name field.
    QTest::keyClick(w.symbolName().widget(), Qt::Key_Escape);
    run();
    EXPECT_TRUE(w.isClosed());
}

TEST_F(SymbolImageWindowTest, SizeListsAreSortedWithoutRepeatsAndRefuseImpossibleCustomSizes)
{
    struct Case {
        QList<int> boxes;
        const char* custom;
        QList<std::int64_t> sizes;
    };
    // Each box brings its size and the double. Boxes 0 to 5 give 16, 18, 20, 24, 26, 32 and 32,
    // 36, 40, 48, 52, 64; 32 comes up twice and is listed once. 20.5 is doubled before its
    // fraction is cut, hence 20 and 41, not 40. A custom text that is refused adds nothing and
    // leaves the sizes of the other boxes.
    const std::vector<Case> cases = {
        {{0, 1, 2, 3, 4, 5}, "64", {16, 18, 20, 24, 26, 32, 36, 40, 48, 52, 64}},
        {{0, 5}, "64", {16, 32, 64}},
        {{6}, "20.5", {20, 41}},
        {{0, 6}, "0", {16, 32}},
        {{0, 6}, "-5", {16, 32}},
        {{0, 6}, "2000", {16, 32}},
        {{6}, "abc", {}},
        {{6}, "", {}},
    };
    addSFSymbolWindow& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.custom);
        w.customSize().setText(QString::fromLatin1(c.custom));
        for (int index = 0; index < 7; ++index)
            w.sizeCheckbox(index).setValue(c.boxes.contains(index));
        w.updateSizes();
        EXPECT_EQ(w.iconSizesToMake, c.sizes);
    }
}

// The custom size and the offsets are read whole, in the C form the program
// shows numbers in, the same under the C locale and under one with a decimal
// comma (set here for the program's number format and Qt's default): what is
// not such a number makes no image, and the sheet says why in the place of
// the file name, with Save off.
TEST_F(SymbolImageWindowTest, TypedSizesAndOffsetsAreReadWholeInTheCFormOrRefusedWithTheReason)
{
    struct Case {
        const char* name;
        const char* custom;
        const char* horizontal;
        const char* vertical;
        QList<std::int64_t> sizes;   // with the Custom box alone checked
        const char* refusal;         // empty: Save is on
    };
    // Blanks around a number and a percent sign after an offset are accepted, and an empty offset
    // too; an empty custom size is not. 3.2e1 is 32 and gives 32 and 64, 12.5 gives 12 and 25. A
    // bad offset leaves the list at 64 and 128 but still turns Save off, so the refusal does not
    // depend on an empty list.
    const std::vector<Case> cases = {
        {"a fraction", "12.5", "0%", "0%", {12, 25}, ""},
        {"blanks around", " 20 ", "10 %", "-5", {20, 40}, ""},
        {"an exponent", "3.2e1", "", "1e1%", {32, 64}, ""},
        {"a word", "abc", "0%", "0%", {}, "Custom size: \"abc\" is not a number."},
        {"a unit", "64px", "0%", "0%", {}, "Custom size: \"64px\" is not a number."},
        {"a decimal comma", "12,5", "0%", "0%", {}, "Custom size: \"12,5\" is not a number."},
        {"nothing", "", "0%", "0%", {}, "Custom size: \"\" is not a number."},
        {"too large", "2000", "0%", "0%", {}, "Custom size: \"2000\" is not a size the sheet makes. Type 1 to 1024"},
        {"a horizontal word", "64", "left%", "0%", {64, 128}, "Horizontal offset: \"left\" is not a number."},
        {"a vertical comma", "64", "0%", "1,5%", {64, 128}, "Vertical offset: \"1,5\" is not a number."},
        {"a number and more", "64", "-10abc", "0", {64, 128}, "Horizontal offset: \"-10abc\" is not a number."},
        {"no finite offset", "64", "inf", "0", {64, 128}, "Horizontal offset: \"inf\" is not a finite number"},
    };
    // A default-made QLocale is the present default, kept here to be put back after the loop.
    const QLocale before;
    // In the German format 12,5 is a number and the point groups digits, so this round would fail
    // if the fields were read in the user's locale.
    const std::pair<const char*, QLocale> locales[] = {{"C", QLocale::c()},
                                                       {"de_DE", QLocale(QLocale::German, QLocale::Germany)}};
    for (const auto& [localeName, locale] : locales) {
        kx::setNumberLocale(locale);
        QLocale::setDefault(locale);
        addSFSymbolWindow& w = open();
        // The image is put in without a symbol name. The name part of the file name is therefore
        // empty and a good case shows just Template.tiff.
        w.setCurrentImage(testSymbol().get());
        for (int index = 0; index < 7; ++index)
            w.sizeCheckbox(index).setValue(index == 6);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(localeName) + ": " + c.name);
            w.offsetHorizontal().setText(QString::fromUtf8(c.horizontal));
            w.offsetVertical().setText(QString::fromUtf8(c.vertical));
            w.customSize().setText(QString::fromUtf8(c.custom));
            EXPECT_EQ(w.iconSizesToMake, c.sizes);
            const QString refusal = QString::fromUtf8(c.refusal);
            const QString shown = w.fileName().text();
            EXPECT_EQ(w.saveButton().enabled(), refusal.isEmpty()) << shown.toStdString();
            if (refusal.isEmpty()) {
                EXPECT_EQ(shown, QStringLiteral("Template.tiff"));
                continue;
            }
            EXPECT_TRUE(shown.startsWith(refusal)) << shown.toStdString();
            // Nothing is written, whichever way the save is asked for.
            const QString path = QDir::home().filePath(QStringLiteral("refused.tiff"));
            QString reason;
            // Goes past the disabled button to the saving code itself, which must refuse with the
            // same text as the label and create no file.
            EXPECT_FALSE(w.saveToFile(kx::FileItem(path), reason));
            EXPECT_EQ(reason, shown);
            EXPECT_FALSE(QFile::exists(path));
        }
        // The Custom box unchecked, its text no longer stops the others.
        w.offsetHorizontal().setText(QStringLiteral("0%"));
        w.offsetVertical().setText(QStringLiteral("0%"));
        w.customSize().setText(QStringLiteral("64px"));
        w.sizeCheckbox(0).setValue(true);
        w.sizeCheckbox(6).setValue(false);
        EXPECT_EQ(w.iconSizesToMake, (QList<std::int64_t>{16, 32}));
        EXPECT_EQ(w.fileName().text(), QStringLiteral("Template.tiff"));
        EXPECT_TRUE(w.saveButton().enabled());
        w.Close();
    }
    // Both settings are global to the process and would change how later tests read and show
    // numbers.
    QLocale::setDefault(before);
    kx::setNumberLocale(std::nullopt);
}

// A refusal takes the file name's place below the preview: the longest the
// sheet gives is read whole there, wrapped within the label, and the label
// stays clear of the preview, the offsets and the buttons.
TEST_F(SymbolImageWindowTest, ARefusalInPlaceOfTheFileNameIsShownWhole)
{
    addSFSymbolWindow& w = open();
    w.setCurrentImage(testSymbol().get());
    for (int index = 0; index < 7; ++index)
        w.sizeCheckbox(index).setValue(index == 6);
    struct Case {
        const char* name;
        const char* custom;
        const char* horizontal;
    } cases[] = {
        {"too-large", "2000", "0%"},
        {"no-finite-offset", "64", "-infinity"},
        {"not-a-number", "64", "-12.5 per cent"},
    };
    const QRect label = w.fileName().widget()->geometry();
    for (const char* other : {"previewCanvas", "offsetHorizontal", "offsetVertical", "cancelButton", "saveButton"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(label.intersects(w.findControl(QString::fromLatin1(other))->widget()->geometry()));
    }
    EXPECT_TRUE(w.widget()->rect().contains(label));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.offsetHorizontal().setText(QString::fromUtf8(c.horizontal));
        w.customSize().setText(QString::fromUtf8(c.custom));
        ASSERT_FALSE(w.saveButton().enabled());
        auto* shown = qobject_cast<QLabel*>(w.fileName().widget());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(), w.typedRefusal());
        const QRect room = shown->contentsRect();
        // Lays the text out at the label's real width with a height of 10000 to spare, so the
        // result is the height it needs. The width is checked too, because a word longer than the
        // line cannot be wrapped and sticks out.
        const QRect needed = QFontMetrics(shown->font())
                                 .boundingRect(QRect(0, 0, room.width(), 10000),
                                               shown->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine, shown->text());
        EXPECT_LE(needed.width(), room.width()) << shown->text().toStdString();
        EXPECT_LE(needed.height(), room.height()) << shown->text().toStdString();
        EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("symbol-image-refused-") + QString::fromUtf8(c.name))));
    }
    w.Close();
}

TEST_F(SymbolImageWindowTest, RendersTheFittedOrCoveringRectangleWithOffsets)
{
    addSFSymbolWindow& w = open();
    w.setCurrentImage(testSymbol().get());
    // The expected rectangles hold the fully covered pixels. Fitted, the symbol covers y 3.5 to
    // 28.5, so rows 4 to 27 are full: 24 of them. An offset is a share of the image: 10% of 32 is
    // 3.2, which moves the left edge to 3.2 and the first full column to 4, leaving 28. Upwards it
    // gives 0.3 to 25.3, rows 1 to 24.
    struct Case {
        const char* name;
        int mode;
        const char *horizontal, *vertical;
        QRect opaque;
        // The blue strip is 2 of 20 columns. Covering doubles it to 4 and cuts away exactly 4 on
        // the left; fitted it is 3.2 wide, and an offset of -10% moves it out by 3.2. Both leave
        // red at the edge.
        bool blueAtLeft;
    };
    // 20 × 16 at 32: fitted into x 0, y 3.5, 32 × 25; covering x -4, y 0, 40 × 32.
    const std::vector<Case> cases = {
        {"fit", 0, "0%", "0%", QRect(0, 4, 32, 24), true},
        {"cover cuts the outer columns", 1, "0%", "0%", QRect(0, 0, 32, 32), false},
        {"10% right", 0, "10%", "0", QRect(4, 4, 28, 24), true},
        {"10% up, not down", 0, "0", "10%", QRect(0, 1, 32, 24), true},
        {"left and down", 0, "-10", "-10%", QRect(0, 7, 28, 24), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.sizeScaleMode().setSelectedRowIndex(c.mode);
        w.offsetHorizontal().setText(QString::fromLatin1(c.horizontal));
        w.offsetVertical().setText(QString::fromLatin1(c.vertical));
        const kx::ns::Ref<CoreGraphics::Image> image = w.CGImageOfSize(32);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->image().size(), QSize(32, 32));
        EXPECT_EQ(opaqueBounds(image->image()), c.opaque);
        const QColor left = QColor::fromRgba(image->image().pixel(c.opaque.left(), 16));
        EXPECT_EQ(left.blue() > left.red(), c.blueAtLeft);
    }
    // Fitted: the half-covered row keeps its partial alpha.
    w.sizeScaleMode().setSelectedRowIndex(0);
    w.offsetHorizontal().setText(QStringLiteral("0%"));
    w.offsetVertical().setText(QStringLiteral("0%"));
    const QImage plain = w.CGImageOfSize(32)->image();
    EXPECT_NEAR(qAlpha(plain.pixel(10, 3)), 128, 8);
    EXPECT_EQ(qAlpha(plain.pixel(10, 1)), 0);

    // Colourising lands only on the symbol's pixels and keeps their alpha,
    // the anti-aliased edge included.
    w.symbolName().setText(QStringLiteral("star"));
    // The same symbol uncoloured, kept for comparison. Format_ARGB32 does not multiply colours by
    // alpha, so a half-covered pixel reads with its full colour and can be held against 200.
    const QImage outline = w.CGImageOfSize(32)->image().convertToFormat(QImage::Format_ARGB32);
    w.colorizeImage().setValue(true);
    w.NSColorWell1().radoColor(kx::Color{0, 200, 0, 0});
    const QImage coloured = w.CGImageOfSize(32)->image().convertToFormat(QImage::Format_ARGB32);
    int edges = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor before = QColor::fromRgba(outline.pixel(x, y));
            const QColor after = QColor::fromRgba(coloured.pixel(x, y));
            ASSERT_NEAR(after.alpha(), before.alpha(), 1) << x << "," << y;
            // Faint pixels are compared by alpha alone. In a premultiplied image one step of
            // colour at alpha 64 is worth about 4 of 255, so further down rounding eats up the
            // tolerance of 6.
            if (before.alpha() < 64)
                continue;
            // Counts pixels with alpha from 64 to 249, the soft edge. Without any, the claim about
            // edges would hold without having been tested.
            edges += before.alpha() < 250;
            EXPECT_NEAR(after.green(), 200, 6) << x << "," << y;
            EXPECT_LE(after.red() + after.blue(), 6) << x << "," << y;
        }
    }
    EXPECT_GT(edges, 4) << "the heart has soft edges to check";
    w.colorizeImage().setValue(false);

    // Without a symbol: a transparent image of the size asked for.
    w.setCurrentImage(nullptr);
    const QImage empty = w.CGImageOfSize(24)->image();
    EXPECT_EQ(empty.size(), QSize(24, 24));
    EXPECT_EQ(ink(empty), 0);
}

TEST_F(SymbolImageWindowTest, ResamplingReducesATwiceSizedRenderingAndWeightsChangeTheStroke)
{
    addSFSymbolWindow& w = open();
    w.setCurrentImage(testSymbol().get());
    // Rendered at 32 with resampling off. It is what a resampled 16 starts from, so its alpha
    // values are the ones a method that merely picks pixels can return.
    const QImage twice = w.CGImageOfSize(32)->image();
    const auto valuesOf = [](const QImage& image) {
        QSet<int> alphas;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alphas << qAlpha(image.pixel(x, y));
        return alphas;
    };
    w.resampleImage().setValue(true);
    struct Case {
        int row;
        bool onlySourceValues;
    };
    // Popup rows: 2 is Sharp, 0 is Smooth. In the 32 pixel rendering row 3 has alpha about 128 and
    // row 2 has 0; picking returns one of the two, averaging gives about 64, which the source does
    // not contain.
    for (const Case c : {Case{2, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(c.row);
        w.resampleQuality().setSelectedRowIndex(c.row);
        const QImage reduced = w.CGImageOfSize(16)->image();
        EXPECT_EQ(reduced.size(), QSize(16, 16));
        // Sharp picks source pixels; the others blend the half-covered edge.
        EXPECT_EQ(valuesOf(twice).contains(valuesOf(reduced)), c.onlySourceValues);
    }
    w.resampleImage().setValue(false);

    // Regular draws the symbol as found; other rows configure its weight.
    w.symbolName().setText(QStringLiteral("heart"));
    ASSERT_TRUE(w.currentImage());
    // Selects the row by its title, so it does not rely on the order of the popup, and returns the
    // ink of a 64 pixel rendering at that weight.
    const auto inkAt = [&](const char* weight) {
        for (int row = 0; row < 9; ++row)
            if (w.SFSymbolWeight().RowValueAt(row) == QLatin1String(weight))
                w.SFSymbolWeight().setSelectedRowIndex(row);
        return ink(w.CGImageOfSize(64)->image());
    };
    const qint64 regular = inkAt("Regular");
    EXPECT_GT(inkAt("Black"), regular);
    EXPECT_LT(inkAt("UltraLight"), regular);
    // Back at Regular the sum is the same as at first: each weight is applied to the symbol as
    // found, not on top of the previous one.
    EXPECT_EQ(inkAt("Regular"), regular);
}

TEST_F(SymbolImageWindowTest, ThePreviewIsDrawnFittedOrAtActualSize)
{
    addSFSymbolWindow& w = open();
    EXPECT_TRUE(w.previewRect().isEmpty());
    w.symbolName().setText(QStringLiteral("star"));
    w.customSize().setText(QStringLiteral("64"));
    w.sizeCheckbox(6).setValue(true);
    ASSERT_TRUE(w.currentPreview());
    EXPECT_EQ(w.currentPreview()->size(), QSizeF(64, 64));
    // Fitted, the 64 point image is enlarged to 310 square at 12, 5. At actual size it sits in the
    // middle of the same square: 12 + (310 - 64) / 2 = 135 and 5 + 123 = 128.
    EXPECT_EQ(w.previewRect(), QRectF(12, 5, 310, 310));
    w.viewAtActualSize().setValue(true);
    EXPECT_EQ(w.previewRect(), QRectF(135, 128, 64, 64));
    w.viewAtActualSize().setValue(false);
    // Pointing at an offset field shows the guides; leaving removes them.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w.offsetVertical().widget(), &enter);
    EXPECT_TRUE(w.mouseIsWithinPreview());
    const QImage guided = screenshot(w.widget(), QStringLiteral("symbol-image-guides"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.offsetVertical().widget(), &leave);
    EXPECT_FALSE(w.mouseIsWithinPreview());
    const QImage plain = screenshot(w.widget(), QStringLiteral("symbol-image-fitted"));
    // The tint lies around the drawn preview, inside the canvas.
    const QPoint corner(245 + 4, 80 + 160);
    EXPECT_NE(guided.pixel(corner), plain.pixel(corner));
    EXPECT_TRUE(w.gridPattern()) << "made at the first paint";
}

TEST_F(SymbolImageWindowTest, SaveWritesEverySizeIntoThePackageAndAddsOneItem)
{
    addSFSymbolWindow& first = open();
    first.symbolName().setText(QStringLiteral("star"));
    first.sizeCheckbox(0).setValue(true);
    EXPECT_EQ(first.fileName().text(), QStringLiteral("starTemplate.tiff"));
    // Pressing Save renders, writes the file into the package, adds the item through the link and
    // closes the sheet; run() lets the close finish before anything is read.
    first.saveButton().Push();
    run();
    const QString saved = QDir(packagePath()).filePath(QStringLiteral("starTemplate.tiff"));
    const QString info = tiffInfo(saved);
    EXPECT_EQ(tiffSizesIn(info), (QStringList{QStringLiteral("16x16"), QStringLiteral("32x32")}));
    EXPECT_TRUE(info.contains(QStringLiteral("Samples/Pixel: 4")));
    // A second reader: every page RGBA, in ascending sizes.
    kxtest::RunOptions options;
    options.timeoutMs = 20000;
    // The system python, which has python3-pil (scripts/setup).
    const kxtest::ProgramResult pil = kxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(
        "import sys\nfrom PIL import Image, ImageSequence\n"
        "im = Image.open(sys.argv[1])\n"
        "print(' '.join('%s:%dx%d' % (f.mode, f.width, f.height) for f in ImageSequence.Iterator(im)))"), saved}, options);
    EXPECT_EQ(pil.outText().trimmed(), QStringLiteral("RGBA:16x16 RGBA:32x32")) << pil.err.toStdString();
    EXPECT_EQ(bundlePaths(), QStringList{QStringLiteral("starTemplate.tiff")});
    EXPECT_EQ(document->bundleContents()->item(0)->options(), kxdBundleItem::kInsidePackage);
    EXPECT_EQ(document->bundleContents()->item(0)->destination(), 0);
    EXPECT_TRUE(first.isClosed());
    // Hidden files are listed as well, since a temporary file may well begin with a dot.
    EXPECT_EQ(QDir(packagePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("starTemplate.tiff")})
        << "no temporary file is left";

    // The same again (restored from the record) replaces the file and adds nothing.
    addSFSymbolWindow& again = open();
    // Name and size come from the record that Save stored; nothing is typed in this sheet.
    EXPECT_EQ(again.fileName().text(), QStringLiteral("starTemplate.tiff"));
    // Adds 32 and 64 to the 16 and 32 already chosen, which makes the three images checked below.
    again.sizeCheckbox(5).setValue(true);
    // Return is the default button's.
    QTest::keyClick(again.symbolName().widget(), Qt::Key_Return);
    run();
    EXPECT_TRUE(again.isClosed());
    EXPECT_EQ(tiffSizes(saved), (QStringList{QStringLiteral("16x16"), QStringLiteral("32x32"), QStringLiteral("64x64")}));
    EXPECT_EQ(bundlePaths().size(), 1);

    // Colourised is a second file with its own item.
    addSFSymbolWindow& coloured = open();
    // The restored record still says star; colouring alone changes the file name and so leads to a
    // new item.
    coloured.colorizeImage().setValue(true);
    coloured.saveButton().Push();
    run();
    EXPECT_TRUE(QFile::exists(QDir(packagePath()).filePath(QStringLiteral("starColorized.tiff"))));
    EXPECT_EQ(bundlePaths(), (QStringList{QStringLiteral("starTemplate.tiff"), QStringLiteral("starColorized.tiff")}));
}

TEST_F(SymbolImageWindowTest, AnItemOfAFileSpelledInOtherLettersIsAnotherFile)
{
    // On this system "StarTemplate.tiff" and "starTemplate.tiff" are two files.
    const QString other = QDir(packagePath()).filePath(QStringLiteral("StarTemplate.tiff"));
    // Left empty on purpose: a size of 0 at the end shows that nothing was written to it.
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto item = std::make_shared<kxdBundleItem>(nullptr, document->bundleContents());
    item->setPath(QStringLiteral("StarTemplate.tiff"));
    item->setOptions(kxdBundleItem::kInsidePackage);
    document->bundleContents()->append(item);

    addSFSymbolWindow& w = open();
    w.symbolName().setText(QStringLiteral("star"));
    w.sizeCheckbox(0).setValue(true);
    w.saveButton().Push();
    run();
    // Paths are compared letter by letter. If case were ignored, the new file would be taken for
    // the existing item and not be added.
    EXPECT_EQ(bundlePaths(), (QStringList{QStringLiteral("StarTemplate.tiff"), QStringLiteral("starTemplate.tiff")}));
    EXPECT_EQ(QFileInfo(other).size(), 0) << "the other file is left alone";
}

TEST_F(SymbolImageWindowTest, AFailedSaveIsReportedAndChangesNothing)
{
    struct Case {
        const char* name;
        // Run after the sheet is filled in and before Save is pressed, so that the trouble starts
        // between choosing and saving.
        std::function<void(SymbolImageWindowTest&)> prepare;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"the write fails",
         [](SymbolImageWindowTest&) {
             CoreGraphics::ImageDestination::setWriteFaultForTesting([](const QString&) { return true; });
         },
         QStringLiteral("The images could not be written to the file.")},
        {"the page is gone", [](SymbolImageWindowTest& t) { t.pageAlive = false; },
         QStringLiteral("The document's window has been closed.")},
        {"the document was never saved", [](SymbolImageWindowTest& t) { t.document->setFile(kx::FileItem()); },
         QStringLiteral("The document has not been saved yet.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addSFSymbolWindow& w = open();
        w.symbolName().setText(QStringLiteral("star"));
        w.sizeCheckbox(0).setValue(true);
        c.prepare(*this);
        // The questions of earlier rounds stay in the list, so the new one is recognised by the
        // count going up by 1.
        const int before = int(interaction().questions().size());
        w.saveButton().Push();
        run();
        ASSERT_EQ(int(interaction().questions().size()), before + 1);
        const auto& shown = interaction().questions().last().dialog;
        EXPECT_EQ(shown.message, QStringLiteral("Unable to create the image \"starTemplate.tiff\" at this location."));
        EXPECT_TRUE(shown.explanation.contains(c.reason)) << shown.explanation.toStdString();
        EXPECT_TRUE(bundlePaths().isEmpty());
        EXPECT_TRUE(handed.isEmpty());
        EXPECT_FALSE(w.isClosed());
        EXPECT_FALSE(QFile::exists(QDir(packagePath()).filePath(QStringLiteral("starTemplate.tiff"))));
        // Undoes all three preparations whichever one was used, so each round starts from a
        // working page, document and writer.
        CoreGraphics::ImageDestination::setWriteFaultForTesting(nullptr);
        pageAlive = true;
        document->setFile(kx::FileItem(packagePath()));
        w.cancelButton().Push();
        run();
    }
}

TEST_F(SymbolImageWindowTest, FileSaveSuggestsTheNameAndLeavesTheDocumentAlone)
{
    addSFSymbolWindow& w = open();
    w.symbolName().setText(QStringLiteral("star"));
    w.colorizeImage().setValue(true);
    w.sizeCheckbox(1).setValue(true);
    const QString elsewhere = QDir::home().filePath(QStringLiteral("chosen.tiff"));
    // The answer has to be ready before the command that brings up the save panel.
    interaction().choose({elsewhere});
    kx::ui::MenuItem item(QStringLiteral("Save"));
    item.setName(QStringLiteral("fileSave"));
    EXPECT_TRUE(w.menuAction(item));
    run();
    ASSERT_FALSE(interaction().questions().isEmpty());
    // The suggestion is the plain symbol name, without the Colorized that a save into the package
    // would add.
    EXPECT_EQ(interaction().questions().last().savePanel.nameFieldStringValue, QStringLiteral("star.tiff"));
    // Box 1 stands for 18, so the file has 18 and 36. It lies outside the package: no item is
    // added and the sheet stays open.
    EXPECT_EQ(tiffSizes(elsewhere), (QStringList{QStringLiteral("18x18"), QStringLiteral("36x36")}));
    EXPECT_TRUE(bundlePaths().isEmpty());
    EXPECT_FALSE(w.isClosed());
}

// The sheet has no menu bar: its Save key presses its Save button, and does
// nothing while there is nothing to save.
TEST_F(SymbolImageWindowTest, TheSaveKeyOnTheSheetPressesSave)
{
    addSFSymbolWindow& w = open();
    w.symbolName().setText(QStringLiteral("star"));
    for (int index = 0; index < 7; ++index)
        w.sizeCheckbox(index).setValue(false);
    run();
    ASSERT_FALSE(w.saveButton().enabled());
    // Has to be without effect: the sheet stays open and no item appears. The same key is sent
    // again below once a size is ticked.
    QTest::keyClick(w.symbolName().widget(), Qt::Key_S, Qt::ControlModifier);
    run();
    EXPECT_FALSE(w.isClosed());
    EXPECT_TRUE(bundlePaths().isEmpty());

    w.sizeCheckbox(1).setValue(true);
    run();
    ASSERT_TRUE(w.saveButton().enabled());
    QTest::keyClick(w.symbolName().widget(), Qt::Key_S, Qt::ControlModifier);
    run();
    EXPECT_TRUE(w.isClosed());
    EXPECT_EQ(bundlePaths().size(), 1);
}

TEST_F(SymbolImageWindowTest, HelpShowsTheSymbolPage)
{
    QStringList pages;
    // The hook keeps a reference to the local list. TearDown resets the registry, so it is not
    // left for the next test.
    WindowRegistry::instance().helpViewer.showPage = [&](const QString& page) { pages << page; };
    addSFSymbolWindow& w = open();
    w.helpButton().Push();
    EXPECT_EQ(pages, QStringList{QStringLiteral("interface/paneContentsAddSFSymbol.html")});
}

TEST_F(SymbolImageWindowTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        // Switched before the sheet is opened, so that it is built in the appearance to be
        // pictured.
        setDarkAppearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        addSFSymbolWindow& w = open();
        w.symbolName().setText(QStringLiteral("star"));
        w.sizeCheckbox(0).setValue(true);
        w.sizeCheckbox(5).setValue(true);
        EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("symbol-image") + suffix)));
        w.symbolName().setText(QStringLiteral("no.such.symbol"));
        EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("symbol-image-not-found") + suffix)));
        w.cancelButton().Push();
        run();
    }
    // Puts the light appearance back for the tests that follow.
    setDarkAppearance(false);
}

} // namespace
