// The icon editor's List view (preview, sorting, contextual menu and its
// actions, dropped files, export) and the whole-icon clipboard by page; icons
// from png2icns and the program's writer, clipboard bytes read back by the
// program's reader and Qt's icns reader, exported files by python3-pil.
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/icon-editor/insertImageToIcon.h"

#include "tests/app/tools/icon-editor/IconEditorFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icon-views/QeltImageExportPanel.h"
#include "app/tools/icon-views/iconPreviewCanvas.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/LRLayer.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CGImage.h"
#include "shared/kit/FileType.h"

#include "platform/core/ManualClock.h"
#include "platform/core/MemoryBlock.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Exercises the editor's page 2 through its handlers: a test fills the window with setIcns,
// selects a row of Listbox1 and sends a menu tag with act, or a named command with invoke. It then
// compares the places that must agree: the elements of icns(), the first column of the list, the
// well for the type and the contentsChanged mark. Clipboard and file results are read back by
// separate readers. The clipboard outlives a test, so SetUp clears it. Dialog answers are queued
// before the action that asks for them.
class IconEditorListTest : public kxtest::IconEditorFixture {
protected:
    void SetUp() override
    {
        IconEditorFixture::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    // An icon of PNG elements of these types, each of its own colour.
    static std::shared_ptr<icnsObject> icon(const QList<QPair<QString, int>>& elements)
    {
        // Hue steps by 40 degrees: element 0 gets 40, element 8 gets 360 % 360 = 0, and element 9
        // would repeat 40. Up to nine elements can thus be told apart by colour.
        return kxtest::solidIcon(elements, [](int i) { return QColor::fromHsv(40 * (i + 1) % 360, 200, 200); });
    }
    // Reads the icon itself, in element order and with repeated types kept; firstCells reads what
    // the list shows, so comparing both finds a list that was not refreshed.
    static QStringList types(const iconEditor& window)
    {
        QStringList out;
        for (const auto& element : window.icns()->elements)
            out << element->identifier();
        return out;
    }
    static QStringList firstCells(kx::ui::ListBox& list)
    {
        QStringList out;
        for (int row = 0; row < list.rowCount(); ++row)
            out << list.cell(row, 0);
        return out;
    }
    // Gives the first match, or -1, which as a list index means no selection; a wrong type
    // therefore makes a test act on nothing.
    static int rowOf(kx::ui::ListBox& list, const QString& type)
    {
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.cell(row, 0) == type)
                return row;
        return -1;
    }
    // A point inside the row, or below the last one for -1.
    static QPoint pointOn(kx::ui::ListBox& list, int row)
    {
        for (int y = 0; y < list.height(); ++y) {
            const int hit = list.RowFromXY(10, y);
            // For a row, the first hit is moved 4 pixels down, off the row's edge. For -1, a miss
            // above the rows must not count, so y has to be past 30 and past 24 * (rows + 1): with
            // two rows the first candidate is 73. The pixel above has to miss as well.
            if (row >= 0 ? hit == row : (hit < 0 && y > 30 && list.RowFromXY(10, y - 1) < 0 && y > 24 * (list.rowCount() + 1)))
                return {10, y + (row >= 0 ? 4 : 0)};
        }
        // No such point in the list's height; the caller checks the point again with RowFromXY.
        return {-1, -1};
    }
    static QStringList menu(iconEditor& window, QPoint at)
    {
        kx::ui::MenuItem base;
        // Fills a local base item, so a menu is built for the test without one being opened.
        // Separators come back as "-".
        window.Listbox1_ConstructContextualMenu(base, at.x(), at.y());
        QStringList out;
        for (int i = 0; i < base.Count(); ++i)
            out << base.Item(i)->Text();
        return out;
    }
    static void act(iconEditor& window, const char* tag)
    {
        // The action is chosen by the tag; the caption "x" matches none of the menu's entries.
        kx::ui::MenuItem item(QStringLiteral("x"), kx::Variant(QString::fromLatin1(tag)));
        window.Listbox1_ContextualMenuAction(item);
    }
    // Null when none of the ten wells has the type. The tests dereference the result, so they ask
    // for types that have a well.
    static IconContainer* well(iconEditor& window, const QString& type)
    {
        for (int i = 0; i < 10; ++i)
            if (window.iWell(i).identifier == type)
                return &window.iWell(i);
        return nullptr;
    }
    // Gives back whether the command was handled, which is also true for a command that finds
    // nothing to do.
    static bool invoke(iconEditor& window, const char* name)
    {
        kx::ui::MenuItem item(QString::fromLatin1(name));
        item.setName(QString::fromLatin1(name));
        return window.menuHandlers().invoke(item);
    }
    static QString icnsType() { return QStringLiteral("com.apple.icns"); }
};

TEST_F(IconEditorListTest, TheSelectionShowsItsElementInThePreview)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic10"), 1024}}));
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    list.setListIndex(rowOf(list, QStringLiteral("ic10")));
    // The handler is called by hand after a selection, so the preview is current whether or not
    // setListIndex raises the change itself.
    window->Listbox1_Change();
    ASSERT_NE(window->listViewPreview().image(), nullptr);
    EXPECT_EQ(window->listViewPreview().image()->width(), 1024u);
    // "ic10" holds 1024 pixels for 512 points, hence the factor 2; "ic07" has one pixel to a
    // point.
    EXPECT_EQ(window->listViewPreview().multiplier, 2.0);
    list.setListIndex(rowOf(list, QStringLiteral("ic07")));
    window->Listbox1_Change();
    EXPECT_EQ(window->listViewPreview().multiplier, 1.0);
    list.setListIndex(-1);
    window->Listbox1_Change();
    EXPECT_EQ(window->listViewPreview().image(), nullptr);
    // Without a selection the factor has to fall back to 1 together with the image, or the next
    // picture could start from a stale one.
    EXPECT_EQ(window->listViewPreview().multiplier, 1.0);
}

TEST_F(IconEditorListTest, TheContextualMenuDependsOnTheRowAndTheClipboard)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("it32"), 128}, {QStringLiteral("ic08"), 256}}));
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    // Convert is offered for "it32" but not for "ic08". The separators on both sides of it stay,
    // which is why the second list has two in a row.
    const QStringList it32{"Cut", "Copy", "-", "Convert", "-", "Clear", "-", "Export..."};
    const QStringList ic08{"Cut", "Copy", "-", "-", "Clear", "-", "Export..."};
    struct Case {
        int row;
        bool picture;
        QStringList expected;
    };
    // A picture on the clipboard adds Paste after Copy. Below the rows there is no element to act
    // on, so the menu is empty or holds Paste alone.
    const Case cases[] = {
        {rowOf(list, "it32"), false, it32},
        {rowOf(list, "it32"), true, QStringList{"Cut", "Copy", "Paste", "-", "Convert", "-", "Clear", "-", "Export..."}},
        {rowOf(list, "ic08"), false, ic08},
        {rowOf(list, "ic08"), true, QStringList{"Cut", "Copy", "Paste", "-", "-", "Clear", "-", "Export..."}},
        {-1, false, {}},
        {-1, true, QStringList{"Paste"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SCOPED_TRACE(c.picture);
        // Cleared for each case, so that the picture of the case before does not bring Paste
        // along.
        QGuiApplication::clipboard()->clear();
        if (c.picture) {
            QImage picture(8, 8, QImage::Format_ARGB32);
            picture.fill(Qt::green);
            QGuiApplication::clipboard()->setImage(picture);
        }
        const QPoint at = pointOn(list, c.row);
        // Makes sure the point found belongs to the intended row before the menu is judged by it.
        ASSERT_EQ(list.RowFromXY(at.x(), at.y()), c.row);
        EXPECT_EQ(menu(*window, at), c.expected);
    }
}

// Convert onto a type the icon holds already asks first: Replace puts the
// converted element in the old one's place, Cancel leaves the icon as it was.
TEST_F(IconEditorListTest, ConvertOntoAnIc07ThatIsThereReplacesItAfterAsking)
{
    using Kind = kxtest::ScriptedInteraction::Question::Kind;
    const struct {
        const char* name;
        bool held;             // an "ic07" there before
        const char* answer;    // the alert's button; null: no alert
        QStringList types;     // of the elements and of the rows afterwards
        bool converted;
    } cases[] = {
        {"none there", false, nullptr, {"ic07", "ic08"}, true},
        {"replace", true, "Replace", {"ic07", "ic08"}, true},
        {"cancel", true, "Cancel", {"ic07", "it32", "ic08"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        auto window = shown();
        QList<QPair<QString, int>> elements{{QStringLiteral("it32"), 128}, {QStringLiteral("ic08"), 256}};
        // Put in front, so the order tells the outcomes apart: ic07, it32, ic08 becomes ic07, ic08
        // after Replace and stays as it is after Cancel.
        if (c.held)
            elements.prepend({QStringLiteral("ic07"), 128});
        window->setIcns(icon(elements));
        window->editView_Pressed(2);
        kx::ui::ListBox& list = window->Listbox1();
        // Both elements are held before the action, because a conversion renames one and drops the
        // other, and a later search by type would find something else. The second is null when no
        // "ic07" is there, and is then not used.
        const auto it32 = window->icns()->elementViaIdentifier(QStringLiteral("it32"));
        const auto before = window->icns()->elementViaIdentifier(QStringLiteral("ic07"));
        list.setListIndex(rowOf(list, QStringLiteral("it32")));
        window->setContentsChanged(false);
        // Queued first, since the alert is answered while act is still running.
        if (c.answer)
            interaction().pressCaption(QString::fromLatin1(c.answer));
        act(*window, "convert");

        QList<kxtest::ScriptedInteraction::Question> alerts;
        for (const auto& question : interaction().questions())
            if (question.kind == Kind::Alert)
                alerts << question;
        // ASSERT, because the checks below read alerts[0]. Without an "ic07" in the way no alert
        // may come.
        ASSERT_EQ(alerts.size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(alerts[0].alert.messageText,
                      QStringLiteral("The icon already holds an \"ic07\" element. Do you want to replace it?"));
            EXPECT_TRUE(alerts[0].alert.informativeText.contains(QStringLiteral("(128 × 128 pixels)")))
                << alerts[0].alert.informativeText.toStdString();
        }
        EXPECT_EQ(types(*window), c.types);
        EXPECT_EQ(firstCells(list), c.types);
        // The same element object changes its type; it is not replaced by a new one.
        EXPECT_EQ(it32->identifier(), QLatin1String(c.converted ? "ic07" : "it32"));
        EXPECT_EQ(well(*window, QStringLiteral("ic07"))->image(), c.converted ? it32->image : before->image);
        // Cancel must leave the mark clear as well as the elements, which is why it was reset just
        // before the action.
        EXPECT_EQ(window->contentsChanged(), c.converted);
        // A changed window would ask before it closes, and that question has no answer queued.
        window->setContentsChanged(false);
        window->Close();
    }

    // Another type: only the changed mark.
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic08"), 256}}));
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    list.setListIndex(rowOf(list, QStringLiteral("ic08")));
    window->setContentsChanged(false);
    interaction().clear();
    act(*window, "convert");
    EXPECT_EQ(types(*window), (QStringList{"ic07", "ic08"}));
    EXPECT_TRUE(interaction().questions().isEmpty());
    // The mark is set although the types stay the same and no question is asked.
    EXPECT_TRUE(window->contentsChanged());
}

// Convert on png2icns's "it32" element: the picture is written anew as PNG
// under "ic07", its run-length bytes and "t8mk" mask gone, and icns2png reads
// the 128-pixel picture; the other elements keep their bytes.
TEST_F(IconEditorListTest, ConvertWritesTheIt32PictureAnewAsAnIc07ThatOtherReadersRead)
{
    const QString path = m_dir.filePath(QStringLiteral("classic.icns"));
    // Works on a copy, because the test saves over the file it opened.
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/Sample.icns")), path));
    QString error;
    auto window = iconEditor::open(kx::FileItem(path), error);
    ASSERT_TRUE(window) << error.toStdString();
    window->Show();
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    // Taken before the conversion as the reference for both readers; afterwards no element is
    // called "it32".
    const QImage picture = window->icns()->elementViaIdentifier(QStringLiteral("it32"))->qimage();
    QHash<QString, QByteArray> kept;
    // The stored bytes, not the pictures, are kept by type, so that a re-encoding that looks the
    // same is still noticed.
    for (const auto& element : window->icns()->elements)
        if (element->identifier() != QLatin1String("it32"))
            kept.insert(element->identifier(), element->data.toByteArray());
    list.setListIndex(rowOf(list, QStringLiteral("it32")));
    act(*window, "convert");
    // Written back to the path the window was opened from, so what follows reads the file and not
    // the editor's memory.
    ASSERT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));

    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray file = in.readAll();
    QStringList blockTypes;
    // An icns file starts with 8 bytes, its mark and total length. Each block then has a 4-byte
    // type and a big-endian length that counts its own 8-byte header: a block at 8 with length
    // 1000 puts the next at 1008. The condition keeps the header read inside the file.
    for (qsizetype pos = 8; pos + 8 <= file.size(); pos += qFromBigEndian<quint32>(file.constData() + pos + 4))
        blockTypes << QString::fromLatin1(file.mid(pos, 4));
    EXPECT_FALSE(blockTypes.contains(QStringLiteral("it32"))) << blockTypes.join(',').toStdString();
    EXPECT_FALSE(blockTypes.contains(QStringLiteral("t8mk"))) << blockTypes.join(',').toStdString();
    // icns2png lists the file whole, without a 128-pixel run-length picture
    // or its mask (it knows "ic07" by name only); python3-pil reads the
    // "ic07" picture, its first choice at 128 pixels.
    const kxtest::ProgramResult listed = kxtest::runProgram(QStringLiteral("icns2png"), {QStringLiteral("-l"), path});
    EXPECT_TRUE(listed.outText().contains(QStringLiteral("'ic07' 0x0 0-bit"))) << listed;
    EXPECT_TRUE(listed.outText().contains(QStringLiteral("7 elements total found"))) << listed;
    EXPECT_FALSE(listed.outText().contains(QStringLiteral("128x128"))) << listed;
    // In ARGB32 the pixels are not premultiplied, and qAlpha reads the same channel that PIL
    // prints as the fourth value of RGBA.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const auto read = kxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(import sys
from PIL.IcnsImagePlugin import IcnsFile
with open(sys.argv[1], "rb") as f:
    im = IcnsFile(f).getimage((128, 128, 1)).convert("RGBA")
print(im.size[0], im.size[1], [im.getpixel((x, 64))[3] for x in (0, 4, 64, 127)])
)"), path});
    ASSERT_TRUE(read.ok()) << read;
    // Four alpha values from row 64: the left edge, just inside it, the middle and the right edge.
    // They show that the mask's transparency went into the PNG.
    EXPECT_EQ(read.outText().trimmed(), QStringLiteral("128 128 [%1, %2, %3, %4]")
                                            .arg(qAlpha(source.pixel(0, 64)))
                                            .arg(qAlpha(source.pixel(4, 64)))
                                            .arg(qAlpha(source.pixel(64, 64)))
                                            .arg(qAlpha(source.pixel(127, 64))));

    const auto saved = icnsObject::openICNSFile(kx::FileItem(path), error);
    ASSERT_TRUE(saved);
    const auto ic07 = saved->elementViaIdentifier(QStringLiteral("ic07"));
    ASSERT_TRUE(ic07);
    // The element must carry its transparency in the PNG itself, with no separate mask left beside
    // it.
    EXPECT_TRUE(ic07->dataIsPNG());
    EXPECT_FALSE(ic07->maskData);
    // The element comes from the file as data; the image is made from it here, before it is read.
    ic07->dataToImage();
    ASSERT_TRUE(ic07->image);
    const QImage written = ic07->qimage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(written.size(), QSize(128, 128));
    // Every seventh pixel from 0 to 126 is 19 positions each way, 361 samples in all. Alpha must
    // match exactly; colours are not compared.
    for (int y = 0; y < 128; y += 7)
        for (int x = 0; x < 128; x += 7)
            EXPECT_EQ(qAlpha(written.pixel(x, y)), qAlpha(source.pixel(x, y))) << x << "," << y;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const auto element = saved->elementViaIdentifier(it.key());
        ASSERT_TRUE(element) << it.key().toStdString();
        // Equal byte for byte, so saving did not encode the untouched elements again.
        EXPECT_EQ(element->data.toByteArray(), it.value()) << it.key().toStdString();
    }
    window->Close();
}

// png2icns's icon with "ic07" pictures of its own beside its "it32": converted
// with Replace or left with Cancel, or holding two "ic07" elements (as an
// insert beside one leaves it). The file written holds every element the
// icon holds, and the 128-pixel picture that PIL reads is the one the
// editor's well shows.
TEST_F(IconEditorListTest, AWrittenIconKeepsEveryElementAndReadersFindTheOneShown)
{
    // Two plain colours, so that the picture a reader returns says which "ic07" it came from.
    const QColor green(10, 200, 30), red(200, 10, 30);
    const struct {
        const char* name;
        QList<QColor> own;     // "ic07" elements added, in order
        const char* answer;    // Convert's alert answered so; null: no Convert
        bool converted;        // the it32 picture is the one read
        QColor read;           // else this colour, opaque
        int held;              // "ic07" blocks in the file
    } cases[] = {
        {"convert, replace", {green}, "Replace", true, {}, 1},
        {"convert, cancel", {green}, "Cancel", false, green, 1},
        {"two held", {green, red}, nullptr, false, red, 2},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        // A separate file per case, beside1.icns and so on, because QFile::copy does not overwrite
        // an existing one.
        const QString path = m_dir.filePath(QStringLiteral("beside%1.icns").arg(++made));
        ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/Sample.icns")), path));
        QString error;
        auto window = iconEditor::open(kx::FileItem(path), error);
        ASSERT_TRUE(window) << error.toStdString();
        window->Show();
        window->editView_Pressed(2);
        // The counts of "ic07" blocks below rest on the sample having none of its own.
        ASSERT_FALSE(window->icns()->elementViaIdentifier(QStringLiteral("ic07")));
        const auto it32 = window->icns()->elementViaIdentifier(QStringLiteral("it32"));
        // Read now, since Replace gives the element another type and the comparison needs the
        // picture as it was.
        const QImage picture = it32->qimage().convertToFormat(QImage::Format_ARGB32);
        // This is the window's own icon object, so the appended elements are in it at once;
        // setting it again below is what brings the list and the wells up to date.
        const std::shared_ptr<icnsObject> icon = window->icns();
        QList<std::shared_ptr<icnsElement>> added;
        for (const QColor& colour : c.own) {
            auto own = std::make_shared<icnsElement>();
            own->setIdentifier(QStringLiteral("ic07"));
            QImage solid(128, 128, QImage::Format_ARGB32);
            solid.fill(colour);
            own->setImage(solid);
            // Order matters here: with two elements of one type, the last one appended is the one
            // the well shows and the reader finds, red in the third case.
            icon->elements.append(own);
            added << own;
        }
        window->setIcns(icon);
        kx::ui::ListBox& list = window->Listbox1();
        if (c.answer) {
            list.setListIndex(rowOf(list, QStringLiteral("it32")));
            interaction().pressCaption(QString::fromLatin1(c.answer));
            act(*window, "convert");
        }
        // The well shows the element whose picture the readers are to find.
        EXPECT_EQ(well(*window, QStringLiteral("ic07"))->image(), c.converted ? it32->image : added.last()->image);
        ASSERT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));

        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray file = in.readAll();
        QStringList blockTypes;
        for (qsizetype pos = 8; pos + 8 <= file.size(); pos += qFromBigEndian<quint32>(file.constData() + pos + 4))
            blockTypes << QString::fromLatin1(file.mid(pos, 4));
        // With two elements of the type held, both must be written, even though a reader picks one
        // of them.
        EXPECT_EQ(blockTypes.count(QStringLiteral("ic07")), c.held) << blockTypes.join(',').toStdString();
        const kxtest::ProgramResult listed = kxtest::runProgram(QStringLiteral("icns2png"), {QStringLiteral("-l"), path});
        EXPECT_EQ(listed.outText().count(QStringLiteral("'ic07'")), c.held) << listed;
        const auto read = kxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(import sys
from PIL.IcnsImagePlugin import IcnsFile
with open(sys.argv[1], "rb") as f:
    im = IcnsFile(f).getimage((128, 128, 1)).convert("RGBA")
print(*[im.getpixel((x, 64)) for x in (0, 4, 64, 127)])
)"), path});
        ASSERT_TRUE(read.ok()) << read;
        QStringList expected;
        for (const int x : {0, 4, 64, 127}) {
            // After Replace the expected values come from the old "it32" picture; otherwise all
            // four are the same opaque colour.
            const QRgb pixel = c.converted ? picture.pixel(x, 64) : c.read.rgba();
            expected << QStringLiteral("(%1, %2, %3, %4)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel)).arg(qAlpha(pixel));
        }
        if (c.converted) {
            // PNG keeps the opacity exactly; the colour of a translucent pixel is the writer's to round.
            QStringList alphas, readAlphas;
            // Cut at the spaces, "(10, 200, 30, 255)" has "255)" as its field 3, so the alpha
            // keeps the closing bracket.
            for (const QString& tuple : expected)
                alphas << tuple.section(QLatin1Char(' '), 3);
            // Splitting at ") (" takes the bracket from each tuple but the last. Removing it and
            // adding it back gives "255)" in every case, the same form as the expected values.
            for (const QString& tuple : read.outText().trimmed().split(QStringLiteral(") (")))
                readAlphas << tuple.section(QLatin1Char(' '), 3).remove(QLatin1Char(')')).append(QLatin1Char(')'));
            EXPECT_EQ(readAlphas, alphas) << read;
        } else {
            // The colours are opaque, so nothing is rounded and the whole line can be compared.
            EXPECT_EQ(read.outText().trimmed(), expected.join(QLatin1Char(' '))) << read;
        }
        window->Close();
    }
}

TEST_F(IconEditorListTest, CutClearAndCopyActOnTheSelectedRowNotTheClickedOne)
{
    auto window = shown();
    // The type "ic07" is there twice on purpose, to see what Cut does with the second one.
    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic07"), 128}, {QStringLiteral("ic08"), 256},
                          {QStringLiteral("is32"), 16}}));
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    // Copied out before the cut takes the element from the icon.
    const QImage ic07 = window->icns()->elements[0]->qimage();

    // Nothing selected: nothing happens.
    list.setListIndex(-1);
    window->setContentsChanged(false);
    // Without a selection the five actions must neither touch the icon nor set the mark.
    for (const char* tag : {"cut", "copy", "clear", "convert", "paste"})
        act(*window, tag);
    EXPECT_EQ(window->icns()->elements.size(), 4);
    EXPECT_FALSE(window->contentsChanged());

    list.setListIndex(0);
    act(*window, "cut");
    // One selected row was cut, yet both "ic07" elements are gone: removal goes by type, not by
    // row.
    EXPECT_EQ(types(*window), (QStringList{"ic08", "is32"}));
    EXPECT_EQ(firstCells(list), (QStringList{"ic08", "is32"}));
    EXPECT_EQ(well(*window, QStringLiteral("ic07"))->image(), nullptr);
    EXPECT_TRUE(window->contentsChanged());
    const QImage cut = QGuiApplication::clipboard()->image();
    EXPECT_EQ(cut.size(), QSize(128, 128));
    // The clipboard has the element's picture at its full 128 pixels, compared here at one point.
    EXPECT_EQ(cut.pixel(5, 5), ic07.pixel(5, 5));

    list.setListIndex(rowOf(list, QStringLiteral("is32")));
    act(*window, "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(16, 16));
    // Copy leaves the icon alone, and the row stays selected for the clear that follows.
    EXPECT_EQ(types(*window), (QStringList{"ic08", "is32"}));

    act(*window, "clear");
    EXPECT_EQ(types(*window), (QStringList{"ic08"}));
    EXPECT_EQ(well(*window, QStringLiteral("is32"))->image(), nullptr);
    // Clear does not touch the clipboard, which still holds the 16-pixel picture from Copy; that
    // sets it apart from Cut.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(16, 16));
}

TEST_F(IconEditorListTest, PasteReplacesTheSelectedTypeAtItsPixelSize)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic13"), 256}, {QStringLiteral("ic13"), 256}, {QStringLiteral("ic08"), 256}}));
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    // Smaller than the element and not square, so the paste has to bring it to the type's size.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(0, 255, 0));
    QGuiApplication::clipboard()->setImage(picture);
    list.setListIndex(rowOf(list, QStringLiteral("ic13")));
    window->setContentsChanged(false);
    act(*window, "paste");
    // Both old "ic13" elements make way for one new one, which is added at the end and not put in
    // their place.
    EXPECT_EQ(types(*window), (QStringList{"ic08", "ic13"}));
    EXPECT_EQ(firstCells(list), (QStringList{"ic08", "ic13"}));
    const auto pasted = window->icns()->elements.last();
    EXPECT_EQ(pasted->qimage().size(), QSize(256, 256));
    // Looked at in the middle, where the picture lies whichever way its 2 to 1 shape was fitted
    // into the square.
    EXPECT_EQ(QColor(pasted->qimage().pixel(128, 128)), QColor(0, 255, 0));
    EXPECT_EQ(well(*window, QStringLiteral("ic13"))->image(), pasted->image);
    // The list shows points, not pixels: 256 pixels at two to a point are 128.
    EXPECT_EQ(list.cell(1, 1), QStringLiteral("128"));
    EXPECT_TRUE(window->contentsChanged());

    // An older type that is not square keeps its own shape, in the list and
    // in the file icns2png reads.
    auto small = std::make_shared<icnsObject>();
    auto icm = std::make_shared<icnsElement>();
    icm->setIdentifier(QStringLiteral("icm#"));
    // 16 by 12 is the size of "icm#", a type whose picture is not square.
    QImage classic(16, 12, QImage::Format_ARGB32);
    classic.fill(Qt::black);
    icm->setImage(classic);
    small->elements.append(icm);
    window->setIcns(small);
    list.setListIndex(rowOf(list, QStringLiteral("icm#")));
    // The green 40 by 20 picture is still on the clipboard and is pasted a second time.
    act(*window, "paste");
    EXPECT_EQ(types(*window), (QStringList{"icm#"}));
    // The size comes from the type, so the result is 16 by 12 and no square.
    EXPECT_EQ(window->icns()->elements.last()->qimage().size(), QSize(16, 12));
    const int row = rowOf(list, QStringLiteral("icm#"));
    EXPECT_EQ((QStringList{list.cell(row, 1), list.cell(row, 2)}), (QStringList{"16", "12"}));
    const QString path = m_dir.filePath(QStringLiteral("pasted.icns"));
    QString error;
    ASSERT_TRUE(window->icns()->writeToICNSFile(kx::FileItem(path), error, QStringLiteral("test"))) << error.toStdString();
    const kxtest::ProgramResult listed = kxtest::runProgram(QStringLiteral("icns2png"), {QStringLiteral("-l"), path});
    // A separate reader must recognise the type with its mask, which shows that the written block
    // has the form the type needs.
    EXPECT_TRUE(listed.outText().contains(QStringLiteral("'icm#' 16x12 1-bit icon with mask"))) << listed;
    window->setContentsChanged(false);
}

TEST_F(IconEditorListTest, WidthAndHeightSortByPixelWidthAlike)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic10"), 1024}, {QStringLiteral("il32"), 32}, {QStringLiteral("is32"), 16},
                          {QStringLiteral("ic11"), 32}, {QStringLiteral("ic07"), 128}}));
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    // A value that no comparison here is expected to give, so a result left unset would be seen.
    int result = 7;
    EXPECT_FALSE(window->Listbox1_CompareRows(0, 1, 0, result));
    // False for columns 0 and 3 means the handler makes no decision there; columns 1 and 2 are the
    // ones it compares itself.
    EXPECT_FALSE(window->Listbox1_CompareRows(0, 1, 3, result));
    // "ic11" (16 points, 32 pixels) sorts level with "il32".
    EXPECT_TRUE(window->Listbox1_CompareRows(rowOf(list, "ic11"), rowOf(list, "il32"), 1, result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(window->Listbox1_CompareRows(rowOf(list, "ic10"), rowOf(list, "is32"), 2, result));
    // 1 puts the first row after the second, here 1024 pixels after 16.
    EXPECT_EQ(result, 1);

    QList<QStringList> orders;
    for (int column : {1, 2}) {
        // Fills the list again in the icon's own order, so the second sort does not start from the
        // result of the first.
        window->setIcns(window->icns());
        list.setSortedColumn(column);
        list.Sort();
        orders << firstCells(list);
    }
    // The whole order must match, including the tie between "il32" and "ic11", both 32 pixels
    // wide.
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(orders[0].first(), QStringLiteral("is32"));
    EXPECT_EQ(orders[0].last(), QStringLiteral("ic10"));
}

TEST_F(IconEditorListTest, ADroppedFileOpensTheInsertSheetSixteenMillisecondsLater)
{
    // Time moves by hand here, so the delay can be checked to the millisecond without waiting. The
    // clock is made before the window, so it is in place before the drop starts its delay.
    kx::ManualClock clock;
    auto window = shown();
    window->editView_Pressed(2);
    const auto sheets = [&] {
        QList<insertImageToIcon*> found;
        // Looks through the open windows by type and skips a sheet that is still listed but no
        // longer open.
        for (kx::ui::Window* open : kx::ui::Window::windowsFrontToBack())
            if (auto* sheet = dynamic_cast<insertImageToIcon*>(open); sheet && sheet->isOpen())
                found << sheet;
        return found;
    };
    const kx::FileItem file = png2icns(QStringLiteral("dropped.icns"), {32});
    kx::ui::DragItem drag;
    drag.setFolderItem(file);
    EXPECT_FALSE(window->Listbox1_DragEnter());
    // The drop handler returns before any sheet exists; the sheet comes from a delayed call.
    window->Listbox1_DropObject(drag);
    EXPECT_EQ(window->Listbox1().rowCount(), 0);
    // 15 and then 1 bracket the delay: nothing at 15 milliseconds, one sheet at 16.
    clock.advanceMilliseconds(15);
    EXPECT_TRUE(sheets().isEmpty());
    clock.advanceMilliseconds(1);
    ASSERT_EQ(sheets().size(), 1);
    insertImageToIcon* sheet = sheets().first();
    // The sheet must hang on this window, write to this document and hold the dropped file.
    EXPECT_EQ(sheet->sheetParent(), window.get());
    EXPECT_EQ(sheet->document(), window.get());
    EXPECT_EQ(sheet->file().nativePath(), file.nativePath());
    EXPECT_EQ(window->Listbox1().rowCount(), 0) << "the list is unchanged";
    // Closes the sheet without inserting, so it does not stay open on the window at the end.
    sheet->cancelButton().Push();
}

// "Export..." of a row: the save panel as the menu sets it up, then the
// confirmed export of the selected row's element, read back by python3-pil.
TEST_F(IconEditorListTest, ExportWritesTheSelectedRowsElement)
{
    kx::ManualClock clock;
    auto window = shown();
    auto made = icon({{"is32", 16}, {"ic10", 1024}});
    QImage marked = made->elements[1]->qimage();
    // One pixel in another colour at (1000, 20), a place the 16-pixel element does not have.
    // Finding it in the file shows that the right element was exported at full size.
    marked.setPixelColor(1000, 20, QColor(10, 200, 30));
    made->elements[1]->setImage(marked);
    window->setIcns(made);
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    list.setListIndex(rowOf(list, QStringLiteral("ic10")));
    const QString target = m_dir.filePath(QStringLiteral("exported.png"));
    // The answer is queued before the action; the panel takes it when it is shown.
    interaction().choose({target});
    act(*window, "export");
    // The panel is asked from the event loop, so the question exists after this and not directly
    // after act.
    QCoreApplication::processEvents();
    ASSERT_FALSE(interaction().questions().isEmpty());
    const auto& asked = interaction().questions().last();
    EXPECT_EQ(asked.savePanel.title, QStringLiteral("Export as an Image"));
    EXPECT_EQ(asked.savePanel.prompt, QStringLiteral("Export"));
    // The suggested name ends in .jpg, while the test answers with a .png path and picks PNG
    // below.
    EXPECT_EQ(asked.savePanel.nameFieldStringValue, QStringLiteral("icon (ic10).jpg"));
    EXPECT_TRUE(asked.savePanel.canSelectHiddenExtension && asked.savePanel.showsTagField);
    // PNG chosen in the options view before the answer arrives.
    QeltImageExportPanel* options = nullptr;
    // The options view is one of the window's own controls, so it can be found and set while the
    // panel's answer is pending.
    for (kx::ui::Control* child : window->controls())
        if (auto* view = dynamic_cast<QeltImageExportPanel*>(child))
            options = view;
    ASSERT_TRUE(options);
    EXPECT_LT(options->top(), 0) << "out of sight";
    // The row is found by its tag, so the test does not depend on the order or the captions of the
    // formats.
    for (int row = 0; row < options->formatSelector()->RowCount(); ++row)
        if (options->formatSelector()->RowTagAt(row).toString() == QLatin1String("public.png"))
            options->formatSelector()->setSelectedRowIndex(row);
    // The format has to be chosen before this point: the clock and the events now deliver the
    // answer, and the export runs with what is selected then.
    clock.advanceMilliseconds(5);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(target));
    const auto read = kxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.size[0], im.size[1], im.convert("RGBA").getpixel((1000, 20)))
)"), target});
    ASSERT_TRUE(read.ok()) << read.errText().toStdString();
    // PIL tells the format from the contents and not from the file name, so this proves the
    // selector's choice was used.
    EXPECT_EQ(read.outText().trimmed(), QStringLiteral("PNG 1024 1024 (10, 200, 30, 255)"));
    // A closed control is let go of from the event loop.
    QCoreApplication::processEvents();
    bool optionsLeft = false;
    for (kx::ui::Control* child : window->controls())
        optionsLeft = optionsLeft || dynamic_cast<QeltImageExportPanel*>(child);
    // If the view stayed, each export would leave one more hidden control in the window.
    EXPECT_FALSE(optionsLeft) << "the options view goes with its export";
    EXPECT_TRUE(interaction().dialogs().isEmpty());

    // A completion without an element writes nothing and shows nothing.
    const QString other = m_dir.filePath(QStringLiteral("nothing.png"));
    auto panel = std::make_shared<NSSavePanel2019>();
    // Called directly with a null element, as a confirmed panel for which there is nothing to
    // write.
    window->exportPanelCompleted(kx::FileItem(other), *panel, nullptr);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(IconEditorListTest, CopyOnGridPastesOnTheListOfAnotherWindow)
{
    auto from = shown();
    from->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("is32"), 16}}));
    from->editView_Pressed(1);
    // Reset first, so the check below shows that copying does not count as a change.
    from->setContentsChanged(false);
    EXPECT_TRUE(invoke(*from, "editcopyAsIcon"));
    EXPECT_FALSE(from->contentsChanged());
    const QByteArray bytes = kx::ui::Clipboard().rawData(icnsType());
    ASSERT_FALSE(bytes.isEmpty());
    // An icns file begins with these four letters, so the clipboard holds a complete file and not
    // just a picture.
    EXPECT_TRUE(bytes.startsWith("icns"));

    // Qt's own icns reader reads the bytes too.
    QBuffer buffer;
    buffer.setData(bytes);
    // The format is named, so no other image plugin is tried; the buffer must live as long as the
    // reader.
    QImageReader reader(&buffer, "icns");
    EXPECT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), 2);

    auto to = shown();
    to->setIcns(icon({{QStringLiteral("ic10"), 1024}}));
    to->editView_Pressed(2);
    to->setContentsChanged(false);
    EXPECT_TRUE(invoke(*to, "editPasteIcon"));
    // The paste replaces the whole icon: the "ic10" that was there is gone and nothing is merged.
    EXPECT_EQ(types(*to), (QStringList{"ic07", "is32"}));
    EXPECT_EQ(firstCells(to->Listbox1()), (QStringList{"ic07", "is32"}));
    // The other window gets an object of its own, so a later edit in one does not reach the other.
    EXPECT_NE(to->icns(), from->icns());
    EXPECT_TRUE(to->contentsChanged());
}

TEST_F(IconEditorListTest, CopyByPage)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic07"), 128}}));
    // Compare: the clipboard stays as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    window->editView_Pressed(3);
    EXPECT_TRUE(invoke(*window, "editcopyAsIcon"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // The text could survive beside new icon data, so the icon format is checked on its own.
    EXPECT_FALSE(kx::ui::Clipboard().rawDataAvailable(icnsType()));

    // Make with no size ticked: an icon without elements.
    window->editView_Pressed(0);
    for (int i = 0; i < 10; ++i)
        window->sizeCheckBox(i).setValue(false);
    EXPECT_TRUE(invoke(*window, "editcopyAsIcon"));
    const QByteArray bytes = kx::ui::Clipboard().rawData(icnsType());
    QString error;
    auto parsed = icnsObject::createFromData(kx::MemoryBlock::fromBytes(bytes), error);
    ASSERT_NE(parsed, nullptr) << error.toStdString();
    // An icon with no elements is still written and parsed as a valid one, which sets it apart
    // from data that cannot be read.
    EXPECT_TRUE(parsed->elements.isEmpty());
    // Copying on the Make page builds a separate icon and leaves the window's own elements as they
    // were.
    EXPECT_EQ(types(*window), QStringList{"ic07"});
}

TEST_F(IconEditorListTest, PasteOnMakeKeepsOneMainImageAtTheEnd)
{
    auto window = shown();
    window->editView_Pressed(0);
    layerRenderer& renderer = window->makePreview();
    // Counted before the first paste, as the base for the limit checked at the end.
    const std::size_t layers = renderer.item.size();
    // Two different icons, so the second paste meets the layer left by the first and has to
    // replace it.
    for (const kx::FileItem& file : {png2icns(QStringLiteral("a.icns"), {32, 128}), png2icns(QStringLiteral("b.icns"), {256})}) {
        kx::ui::Clipboard clipboard;
        QFile in(file.nativePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        clipboard.setRawData(icnsType(), in.readAll());
        // Closed before the command runs, so that the command finds the finished data on the
        // clipboard.
        clipboard.close();
        window->setContentsChanged(false);
        EXPECT_TRUE(invoke(*window, "editPasteIcon"));
        // On this page a paste changes the preview's layers and not the icon, so the mark stays
        // clear.
        EXPECT_FALSE(window->contentsChanged());
    }
    int mains = 0;
    for (const auto& layer : renderer.item)
        mains += layer->identifier == QLatin1String("mainImage");
    EXPECT_EQ(mains, 1);
    ASSERT_FALSE(renderer.item.empty());
    EXPECT_EQ(renderer.item.back()->identifier, QStringLiteral("mainImage"));
    EXPECT_EQ(renderer.item.back()->displayName, QStringLiteral("Pasted image"));
    // After two pastes there may be one layer more than at the start, or none more if a main image
    // was there before.
    EXPECT_LE(renderer.item.size(), layers + 1);
}

// The pasted data is read back through a file in the temporary folder: a
// TMPDIR that names nothing leaves the picture as it was and makes nothing.
TEST_F(IconEditorListTest, PasteWithoutAUsableTemporaryFolderChangesNothing)
{
    auto window = shown();
    window->editView_Pressed(0);
    const std::size_t layers = window->makePreview().item.size();
    // The icon is made while TMPDIR is still usable, so the change below affects the paste alone.
    QFile in(png2icns(QStringLiteral("a.icns"), {32}).nativePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    kx::ui::Clipboard clipboard;
    clipboard.setRawData(icnsType(), in.readAll());
    clipboard.close();
    const QString missing = m_sandbox.path(QStringLiteral("missing"));
    const QByteArray before = qgetenv("TMPDIR");
    m_sandbox.setEnv("TMPDIR", QFile::encodeName(missing));
    // The command still counts as handled, although nothing could be pasted.
    EXPECT_TRUE(invoke(*window, "editPasteIcon"));
    // Put back before the checks, so that a failing one does not leave the variable changed.
    m_sandbox.setEnv("TMPDIR", before);
    EXPECT_EQ(window->makePreview().item.size(), layers);
    for (const auto& layer : window->makePreview().item)
        EXPECT_NE(layer->displayName, QStringLiteral("Pasted image"));
    // The folder named by TMPDIR must not be created as a way out.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(IconEditorListTest, PasteWithoutIconDataOrWithDamagedDataChangesNothing)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic07"), 128}}));
    const auto before = window->icns();
    struct Case {
        int page;
        bool damaged;
    };
    // The three pages take a pasted icon in different ways, so each is tried without icon data and
    // with damaged data.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{0, false}, Case{1, true}, Case{2, true}, Case{0, true}}) {
        SCOPED_TRACE(c.page);
        // Plain text replaces what the case before left, so the undamaged cases have no icon data
        // at all.
        QGuiApplication::clipboard()->setText(QStringLiteral("text only"));
        if (c.damaged) {
            kx::ui::Clipboard clipboard;
            // The mark "icns", a length of 0x40 = 64 and seven more letters: 4 + 4 + 7 = 15 bytes,
            // far fewer than the header claims. The size is passed because the zero bytes would
            // end a plain C string after the mark.
            clipboard.setRawData(icnsType(), QByteArray("icns\x00\x00\x00\x40garbage", 15));
            clipboard.close();
        }
        window->editView_Pressed(c.page);
        // Counted after the page change, so that layers made by opening the page are not taken for
        // pasted ones.
        const std::size_t layers = window->makePreview().item.size();
        window->setContentsChanged(false);
        EXPECT_TRUE(invoke(*window, "editPasteIcon"));
        // The same object, not just an equal icon, so a failed paste does not set a new one.
        EXPECT_EQ(window->icns(), before);
        EXPECT_FALSE(window->contentsChanged());
        EXPECT_EQ(window->makePreview().item.size(), layers);
    }
}

TEST_F(IconEditorListTest, ScreenshotOfTheListWithASelectedIc10RowZoomed)
{
    auto window = shown();
    auto made = std::make_shared<icnsObject>();
    for (const auto& [type, pixels] : QList<QPair<QString, int>>{{"is32", 16}, {"il32", 32}, {"ic07", 128}, {"ic10", 1024}}) {
        QImage picture(pixels, pixels, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before a shape that leaves the
        // corners free is drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(40, 110, 210));
        painter.setPen(Qt::NoPen);
        // Measures are parts of the pixel size, so the four pictures look alike: at 16 pixels the
        // square runs from 1.6 to 14.4, at 1024 from 102.4 to 921.6.
        painter.drawRoundedRect(QRectF(pixels * 0.1, pixels * 0.1, pixels * 0.8, pixels * 0.8), pixels * 0.18, pixels * 0.18);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(pixels * 0.35, pixels * 0.35, pixels * 0.3, pixels * 0.3));
        // The painter has to let go of the picture before the element takes it.
        painter.end();
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(type);
        element->setImage(picture);
        made->elements.append(element);
    }
    window->setIcns(made);
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    list.setListIndex(rowOf(list, QStringLiteral("ic10")));
    // Brings the selected element into the preview before the zoom is applied.
    window->Listbox1_Change();
    window->zoomButton_Pressed(0);
    const QImage shot = screenshot(window->widget(), QStringLiteral("icon-editor-list-ic10"));
    // Checks just that something was drawn; how it looks is left to the saved picture.
    EXPECT_TRUE(hasContent(shot));
}

} // namespace
