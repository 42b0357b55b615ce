// The insert-image sheet over an editor window: its controls and slot table,
// the button layout by system, the file's largest image (PNG files written
// by Qt, icon files by png2icns), ticking by clicks, the elements Add makes
// (sizes, placement, no enlarging, mask type, table order), Cancel and
// Escape, and a file without an image.
#include "app/tools/icon-editor/insertImageToIcon.h"

#include "tests/app/tools/icon-editor/IconEditorFixture.h"
#include "tests/app/tools/AppearanceSwitch.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/Foundation.h"

#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using kx::ui::ListBox;

// The tests share one path: shown() gives an editor window, sheetFor() drops a file on it and
// finds the sheet that opens, click() ticks slots with real mouse events, and types() and
// opaqueBounds() read back what Add put into the editor's icon.
class InsertImageToIconTest : public kxtest::IconEditorFixture {
protected:
    // Handling one event may post further ones, so the queue is emptied several times rather than
    // once.
    static void run()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // A PNG of that size: opaque red, or transparent with an opaque red frame
    // one pixel wide (which shows where the image lands).
    kx::FileItem png(const QString& name, int width, int height)
    {
        // Every pixel is filled opaque, so the opaque rectangle found later in an element is
        // exactly the area the scaled picture covers.
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(QColor(220, 30, 30));
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return kx::FileItem(path);
    }
    // The sheet the editor shows for a dropped file.
    static insertImageToIcon* sheetFor(iconEditor& editor, const kx::FileItem& file)
    {
        // The file goes through the editor's own drop handler, so these tests also cover the way
        // from the drop to the sheet. The result is null if no sheet opened, which is why callers
        // assert it before use.
        editor.handleDroppedFile(file);
        run();
        return openSheetOn(editor);
    }
    // Several editors can be open within one test, so a sheet counts only if it is open and its
    // parent is this very editor. Null therefore also serves as the sign that the editor's sheet
    // has closed.
    static insertImageToIcon* openSheetOn(iconEditor& editor)
    {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            if (auto* sheet = dynamic_cast<insertImageToIcon*>(window); sheet && sheet->isOpen() && sheet->sheetParent() == &editor)
                return sheet;
        return nullptr;
    }
    // The comparison is case sensitive, and it has to be: icsB and icsb are two different slots.
    // An unknown type gives -1.
    static int rowOf(ListBox& list, const QString& type)
    {
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.cell(row, 0) == type)
                return row;
        return -1;
    }
    // A click on the row's check box, the row scrolled into sight first.
    static void click(insertImageToIcon& sheet, const QString& type)
    {
        ListBox& list = sheet.Listbox1();
        const int row = rowOf(list, type);
        ASSERT_GE(row, 0) << type.toStdString();
        // The last visible row counts as out of sight, since it may be cut off at the bottom edge.
        // Two rows are kept above the target where possible: row 18 scrolls to 16, row 1 to 0.
        if (row < list.scrollPosition() || row >= list.scrollPosition() + list.visibleRowCount() - 1)
            list.setScrollPosition(std::max(0, row - 2));
        run();
        // cellRect is in the list's content coordinates while the mouse event needs viewport
        // coordinates, so the scroll offset is subtracted. This must come after the scrolling and
        // the event run above, or the click would land on another row.
        const QRect cell = list.cellRect(row, 0).translated(-list.view()->viewportOffset());
        // Nine points from the cell's left edge hits the check box rather than the text beside it.
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 9, cell.top() + cell.height() / 2));
    }
    static QStringList types(const iconEditor& window)
    {
        QStringList out;
        for (const auto& element : window.icns()->elements)
            out << element->identifier();
        return out;
    }
    // The rectangle of pixels that are nearly opaque.
    static QRect opaqueBounds(const QImage& image)
    {
        // Starts as a null rectangle, which uniting with the first pixel simply replaces. An image
        // without opaque pixels returns it unchanged. The threshold of 250 leaves out half
        // transparent edge pixels that smooth scaling can produce.
        QRect bounds;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 250)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }
};

TEST_F(InsertImageToIconTest, TheSheetHoldsTheSlotTableAndShowsTheFilesLargestImage)
{
    auto editor = shown();
    const kx::FileItem file = png(QStringLiteral("wide picture.png"), 2048, 1024);
    insertImageToIcon* sheet = sheetFor(*editor, file);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->document(), editor.get());
    EXPECT_EQ(sheet->file().nativePath(), file.nativePath());
    EXPECT_EQ(sheet->width(), 300);
    EXPECT_EQ(sheet->height(), 516);

    ListBox& list = sheet->Listbox1();
    EXPECT_EQ((QStringList{list.heading(0), list.heading(1), list.heading(2), list.heading(3)}),
              (QStringList{"ID", "Size", "@x", "OS"}));
    // Each entry is one row's four cells joined by spaces, sorted by falling size. This order
    // matters beyond the display, because Add creates its elements in it and not in click order.
    const QStringList expected = {
        "ic10 512 2x 10.7", "ic09 512 1x 10.5", "ic14 256 2x 10.8", "ic08 256 1x 10.5", "ic13 128 2x 10.8",
        "ic07 128 1x 10.7", "it32 128 1x 10.0", "icp6 64 1x 10.7",  "ih32 48 1x 8.5",   "ic12 32 2x 10.8",
        "icp5 32 1x 10.7",  "ic05 32 1x ???",   "il32 32 1x 8.5",   "icsB 18 2x ???",   "icsb 18 1x ???",
        "ic11 16 2x 10.8",  "icp4 16 1x 10.7",  "ic04 16 1x ???",   "is32 16 1x 8.5"};
    // Rows are gathered as text and compared as a whole, so one check covers the number of rows,
    // their order and each cell.
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        rows << QStringList{list.cell(row, 0), list.cell(row, 1), list.cell(row, 2), list.cell(row, 3)}.join(' ');
        EXPECT_EQ(list.cellType(row, 0), kx::ui::ListBoxCellType::CheckBox);
        EXPECT_FALSE(list.cellCheck(row, 0));
    }
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(list.columnAlignmentAt(0), ListBox::Alignment::Default);
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(list.columnAlignmentAt(column), ListBox::Alignment::Right);
    // The first column is left out of the comparison; only the three right-aligned columns have
    // widths expected here.
    EXPECT_EQ(list.columnWidthsInPoints().mid(1), (QList<int>{50, 40, 50}));

    EXPECT_EQ(sheet->fileName().text(), QStringLiteral("wide picture.png"));
    EXPECT_EQ(sheet->imageSize().text(), QStringLiteral("Dimensions: 2048 x 1024"));
    ASSERT_TRUE(sheet->ImageWell1().image());
    EXPECT_EQ(sheet->ImageWell1().image()->Width(), 2048);
    EXPECT_EQ(sheet->ImageWell1().image()->Height(), 1024);
    EXPECT_EQ(sheet->ImageWell1().frameStyle(), kx::ui::ImageWell::FrameNone);
    EXPECT_EQ(sheet->ImageWell1().imageScaling(), kx::ui::ImageWell::ScaleProportionallyUpOrDown);
    // No slot is ticked yet, so there is nothing to add even though the image has loaded.
    EXPECT_FALSE(sheet->addButton().enabled());
    EXPECT_TRUE(sheet->addButton().isDefault());
    EXPECT_TRUE(sheet->cancelButton().isCancel());

    // From 11 on the buttons share the list's width; before, they keep their design places.
    struct Layout {
        // Both layouts end 20 points before the right edge of the 300 point sheet with 12 points
        // between the buttons. For 14.5: 20 + 124 = 144, then 156 + 124 = 280. For 10.15.7: 108 +
        // 80 = 188, then 200 + 80 = 280.
        const char* system;
        int width, cancelLeft, addLeft;
    };
    for (const Layout& layout : {Layout{"14.5", 124, 20, 156}, Layout{"10.15.7", 80, 108, 200}}) {
        SCOPED_TRACE(layout.system);
        // The system is set before the sheet opens, and each pass opens a new editor and sheet, so
        // the buttons are laid out for that version from the start.
        system(layout.system);
        insertImageToIcon* opened = sheetFor(*shown(), file);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->cancelButton().width(), layout.width);
        EXPECT_EQ(opened->addButton().width(), layout.width);
        EXPECT_EQ(opened->cancelButton().left(), layout.cancelLeft);
        EXPECT_EQ(opened->addButton().left(), layout.addLeft);
        EXPECT_EQ(opened->addButton().top(), 476);
        opened->cancelButton().Push();
    }
}

TEST_F(InsertImageToIconTest, TickingEnablesAddAndUntickingTheLastDisablesIt)
{
    auto editor = shown();
    insertImageToIcon* sheet = sheetFor(*editor, png(QStringLiteral("p.png"), 64, 64));
    ASSERT_TRUE(sheet);
    ListBox& list = sheet->Listbox1();
    // ic10 is the first row and is32 the last of 19, so these clicks also make the list scroll
    // back and forth between its ends.
    click(*sheet, QStringLiteral("ic10"));
    EXPECT_TRUE(list.cellCheck(rowOf(list, QStringLiteral("ic10")), 0));
    EXPECT_TRUE(sheet->addButton().enabled());
    click(*sheet, QStringLiteral("is32"));
    // The second click on a row takes its tick away. Add must follow the number of ticks left, not
    // the state of the row clicked last.
    click(*sheet, QStringLiteral("ic10"));
    EXPECT_TRUE(sheet->addButton().enabled()) << "is32 is still ticked";
    click(*sheet, QStringLiteral("is32"));
    EXPECT_FALSE(sheet->addButton().enabled());

    // A file that gives no image keeps the design texts, and Add stays off.
    QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture here");
    // Closing writes the buffered text to disk before the editor reads the file.
    text.close();
    insertImageToIcon* none = sheetFor(*shown(), kx::FileItem(m_dir.filePath(QStringLiteral("notes.txt"))));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->fileName().text(), QStringLiteral("Add Image"));
    EXPECT_EQ(none->imageSize().text(), QStringLiteral("Add Image"));
    EXPECT_FALSE(none->ImageWell1().image());
    // Add needs both an image and a tick; here the tick alone must not enable it.
    click(*none, QStringLiteral("ic08"));
    EXPECT_FALSE(none->addButton().enabled());
    // The handler is called directly because a disabled button would not pass a push on. It has to
    // check for the image itself and leave the sheet open.
    none->addButton_Action();
    EXPECT_EQ(openSheetOn(*none->document()), none) << "nothing to add without an image";
}

TEST_F(InsertImageToIconTest, AddAppendsTheTickedSlotsInTableOrderShrunkButNeverEnlarged)
{
    struct Element {
        const char* type;
        // The element's side length in pixels, which is the table size times its scale: icsB is 18
        // at 2x, so 36.
        int pixels;
        QRect opaque; // where the image lands in the square
    };
    struct Case {
        const char* name;
        int width, height;
        QStringList ticks; // in click order
        QList<Element> made;
    };
    // A picture too large is fitted with its proportions kept, then centred: 2048 x 1024 becomes
    // 1024 x 512 in ic10, with (1024 - 512) / 2 = 256 rows free above. A smaller one keeps its
    // size: 300 in 1024 starts at (1024 - 300) / 2 = 362. Several cases tick in an order that
    // differs from the table, so that click order would show up as a failure.
    const QList<Case> cases = {
        {"wide", 2048, 1024, {"ic09", "ic10"}, {{"ic10", 1024, QRect(0, 256, 1024, 512)}, {"ic09", 512, QRect(0, 128, 512, 256)}}},
        {"small", 300, 300, {"ic10"}, {{"ic10", 1024, QRect(362, 362, 300, 300)}}},
        {"sidebar", 64, 64, {"icsb", "icsB"}, {{"icsB", 36, QRect(0, 0, 36, 36)}, {"icsb", 18, QRect(0, 0, 18, 18)}}},
        {"classic and ic08", 128, 128, {"is32", "ic08", "it32"},
         {{"ic08", 256, QRect(64, 64, 128, 128)}, {"it32", 128, QRect(0, 0, 128, 128)}, {"is32", 16, QRect(0, 0, 16, 16)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = shown();
        // An icon that already has an ic08: it stays, the new ones follow it.
        auto icon = std::make_shared<icnsObject>();
        // In the last case ic08 is also ticked, so the icon ends up with two elements of that
        // type. Add appends and does not replace or merge an element with the same identifier.
        auto existing = std::make_shared<icnsElement>();
        existing->setIdentifier(QStringLiteral("ic08"));
        QImage own(256, 256, QImage::Format_ARGB32);
        own.fill(Qt::green);
        existing->setImage(own);
        icon->elements.append(existing);
        editor->setIcns(icon);
        // Cleared after setting up the icon, so that a set flag further down can only come from
        // Add.
        editor->setContentsChanged(false);

        insertImageToIcon* sheet = sheetFor(*editor, png(QStringLiteral("%1.png").arg(c.name), c.width, c.height));
        ASSERT_TRUE(sheet);
        for (const QString& type : c.ticks)
            click(*sheet, type);
        ASSERT_TRUE(sheet->addButton().enabled());
        // A weak pointer neither keeps the sheet alive nor dangles. After Add the sheet may be
        // destroyed or merely closed, and the raw pointer must not be used from there on.
        const std::weak_ptr<kx::ui::Window> alive = sheet->guard();
        sheet->addButton().Push();
        run();

        EXPECT_TRUE(alive.expired() || alive.lock()->isClosed()) << "Add closes the sheet";
        EXPECT_FALSE(openSheetOn(*editor));
        EXPECT_TRUE(editor->contentsChanged());
        EXPECT_EQ(editor->icns(), icon) << "the same icon, assigned again";
        QStringList expectedTypes{QStringLiteral("ic08")};
        for (const Element& e : c.made)
            expectedTypes << QString::fromLatin1(e.type);
        EXPECT_EQ(types(*editor), expectedTypes);
        EXPECT_EQ(editor->Listbox1().rowCount(), expectedTypes.size()) << "the list was rebuilt";
        // Compares pointers: the element from before must be the same object, not an equal copy.
        EXPECT_EQ(icon->elements[0], existing);
        for (int i = 0; i < c.made.size(); ++i) {
            const Element& e = c.made[i];
            SCOPED_TRACE(e.type);
            // Index 0 holds the element that was there before, so the added ones start at 1.
            const auto& element = icon->elements[i + 1];
            const QImage image = element->qimage();
            EXPECT_EQ(image.size(), QSize(e.pixels, e.pixels));
            EXPECT_EQ(opaqueBounds(image), e.opaque);
            if (QString::fromLatin1(e.type).endsWith(QLatin1String("32"))) {
                // The mask type takes the second letter of the element type: it32 gives t8mk and
                // is32 gives s8mk. The other types made here have no expectation for a mask.
                EXPECT_EQ(element->maskIdentifier, QString::fromLatin1(e.type).mid(1, 1) + QStringLiteral("8mk"));
            }
        }
        // Closing happens with the flag cleared, so the window goes without unsaved changes.
        editor->setContentsChanged(false);
        editor->Close();
    }
}

TEST_F(InsertImageToIconTest, CancelAndEscapeChangeNothing)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        auto editor = shown();
        auto icon = std::make_shared<icnsObject>();
        editor->setIcns(icon);
        editor->setContentsChanged(false);
        insertImageToIcon* sheet = sheetFor(*editor, png(QStringLiteral("c.png"), 32, 32));
        ASSERT_TRUE(sheet);
        // With a slot ticked, Add would have something to do, so the unchanged icon below shows
        // that the choice was really discarded.
        click(*sheet, QStringLiteral("ic07"));
        // The key goes to the list and not to the button, so Escape has to find its way from there
        // to Cancel.
        if (escape)
            QTest::keyClick(sheet->Listbox1().view(), Qt::Key_Escape);
        else
            sheet->cancelButton().Push();
        run();
        EXPECT_FALSE(openSheetOn(*editor));
        EXPECT_EQ(editor->icns(), icon);
        EXPECT_TRUE(icon->elements.isEmpty());
        EXPECT_FALSE(editor->contentsChanged());
        editor->Close();
    }
}

TEST_F(InsertImageToIconTest, AnIconFileShowsAndUsesItsLargestImage)
{
    auto editor = shown();
    // The largest size stands in the middle of the list, so taking simply the first or the last
    // image would not pass.
    insertImageToIcon* sheet = sheetFor(*editor, png2icns(QStringLiteral("several.icns"), {16, 128, 32}, QColor(30, 30, 200)));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->imageSize().text(), QStringLiteral("Dimensions: 128 x 128"));
    ASSERT_TRUE(sheet->image());
    EXPECT_EQ(sheet->image()->width(), 128u);
    click(*sheet, QStringLiteral("ic10"));
    sheet->addButton().Push();
    run();
    // This editor was given no icon beforehand, so the added element is the only one. The
    // assertion also guards the access to index 0 below.
    ASSERT_EQ(editor->icns()->elements.size(), 1);
    // The 128 pixel image is used unscaled and centred in ic10: (1024 - 128) / 2 = 448.
    EXPECT_EQ(opaqueBounds(editor->icns()->elements[0]->qimage()), QRect(448, 448, 128, 128));
}

TEST_F(InsertImageToIconTest, ScreenshotsOfTheSheetOverTheWindow)
{
    QImage art(512, 512, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is saved. Both shapes are centred:
        // 50 + 412 + 50 and 180 + 152 + 180 each make 512.
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 110, 210));
        painter.drawRoundedRect(QRectF(50, 50, 412, 412), 90, 90);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(180, 180, 152, 152));
    }
    const QString path = m_dir.filePath(QStringLiteral("App Icon.png"));
    ASSERT_TRUE(art.save(path, "PNG"));
    for (const bool dark : {false, true}) {
        // The appearance is switched before the editor and the sheet are created, so both are
        // built in it.
        kxtest::setDarkAppearance(dark);
        auto editor = shown();
        editor->editView_Pressed(2);
        insertImageToIcon* sheet = sheetFor(*editor, kx::FileItem(path));
        ASSERT_TRUE(sheet);
        click(*sheet, QStringLiteral("ic10"));
        click(*sheet, QStringLiteral("ic09"));
        // Back to the top, so the picture shows the ticked rows wherever the clicks left the list.
        sheet->Listbox1().setScrollPosition(0);
        run();
        // The sheet hangs from the top of the window's content, in its middle.
        QImage window = editor->widget()->grab().toImage();
        // Grabbing a widget does not include another window above it, so the sheet is grabbed on
        // its own and painted onto the window's picture.
        const QImage onTop = sheet->widget()->grab().toImage();
        {
            QPainter painter(&window);
            const double ratio = window.devicePixelRatio();
            // Positions are in points, while image widths are in pixels, hence the division by
            // each image's ratio. At ratio 2 a window 1600 pixels wide is 800 points and the sheet
            // 300, so it starts at 250.
            painter.drawImage(QPointF((window.width() / ratio - onTop.width() / onTop.devicePixelRatio()) / 2, 0), onTop);
        }
        EXPECT_TRUE(hasContent(screenshot(sheet->widget(), dark ? QStringLiteral("insert-image-sheet-dark")
                                                                : QStringLiteral("insert-image-sheet-light"))));
        // The combined picture is only for looking at: it is written when the variable names a
        // folder, and nothing checks it.
        if (const QByteArray dir = qgetenv("KX_SCREENSHOT_DIR"); !dir.isEmpty())
            window.save(QString::fromLocal8Bit(dir) + (dark ? QStringLiteral("/insert-image-over-window-dark.png")
                                                             : QStringLiteral("/insert-image-over-window-light.png")));
        sheet->cancelButton().Push();
        run();
        editor->Close();
    }
    // Put back to light, because the setting outlives this test's windows.
    kxtest::setDarkAppearance(false);
}

} // namespace
