// The insert-image sheet: its control table and slot table, the loading of
// the dropped file, and the two buttons.
#include "app/tools/icon-editor/insertImageToIcon.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/NumberText.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/listbox/ListBox.h"

#include <cmath>

namespace {

using InsertWindow = insertImageToIcon;
using kx::ui::Control;

using namespace kx::ui::table;

// The two buttons at the bottom: regular size.
void regularSize(InsertWindow&, TWPushButton& button)
{
    button.controlSize = 3;
}

// Builds the rows that describe the sheet's controls. The name in a row is the key that the
// accessors further down look up, so renaming a control means changing both places. Handlers
// receive the window as a parameter instead of capturing one, because controlTable keeps a single
// table for every window of this class. The inner lambdas do capture that window by reference, so
// it has to outlive its controls.
std::vector<InsertWindow::controlRow> makeTable()
{
    std::vector<InsertWindow::controlRow> t;
    t.push_back({.name = "ImageWell1", .left = 118, .top = 20, .width = 64, .height = 64,
                 .make = make<kx::ui::ImageWell>(),
                 .handlers = [](InsertWindow& w, Control& c) { c.Open.attach([&w](Control&) { w.ImageWell1_Open(); }); }});
    // Centred, with their design text until a file is dropped.
    t.push_back(label<InsertWindow>({.name = "fileName", .left = 30, .top = 88, .width = 250, .height = 20},
                                    {.text = "Add Image", .font = "System", .align = kx::ui::TextAlign::Center}));
    t.push_back(label<InsertWindow>({.name = "imageSize", .left = 30, .top = 106, .width = 250, .height = 20},
                                    {.text = "Add Image", .font = "SmallSystem", .align = kx::ui::TextAlign::Center}));
    t.push_back({.name = "Listbox1", .left = 20, .top = 138, .width = 260, .height = 326, .lockBottom = true,
                 .make = make<kx::ui::ListBox>(),
                 .handlers = [](InsertWindow& w, Control& c) {
                     auto& l = as<kx::ui::ListBox>(c);
                     l.setColumnCount(4);
                     l.setColumnWidths(QStringLiteral("*, 50, 40, 50"));
                     l.setHasHeading(true);
                     l.setInitialValue(QStringLiteral("ID\tSize\t@x\tOS"));
                     l.setHasBorder(true);
                     l.setHasVerticalScrollbar(false);
                     l.setHasHorizontalScrollbar(false);
                     l.setSelectionType(kx::ui::ListBox::SelectionType::Single);
                     l.setGridLines(false);
                     // One list row per slot, with its fields in heading order. Code elsewhere
                     // reads these cells by position: column 0 is the type, 1 the size, 2 the
                     // scale. Moving a column therefore also means changing addButton_Action and
                     // Listbox1_Open.
                     for (const InsertWindow::slotRow& slot : InsertWindow::slotTable())
                         l.AddRow(QString::fromLatin1(slot.type), QString::fromLatin1(slot.size), QString::fromLatin1(slot.scale),
                                  QString::fromLatin1(slot.os));
                     l.Open.attach([&w](Control&) { w.Listbox1_Open(); });
                     l.CellAction.attach([&w](kx::ui::ListBox&, int row, int column) { w.Listbox1_CellAction(row, column); });
                 }});
    t.push_back(button<InsertWindow, TWPushButton>(
        {.name = "cancelButton", .left = 108, .top = 476, .width = 80, .height = 20, .lockTop = false, .lockBottom = true},
        {.caption = "Cancel", .isCancel = true}, &InsertWindow::cancelButton_Action, regularSize));
    // Starts disabled; updateMakeButton enables it once there is both an image and a ticked row.
    t.push_back(button<InsertWindow, TWPushButton>(
        {.name = "addButton", .left = 200, .top = 476, .width = 80, .height = 20, .lockTop = false, .lockBottom = true,
         .enabled = false},
        {.caption = "Add", .isDefault = true}, &InsertWindow::addButton_Action, regularSize));
    return t;
}

} // namespace

// The table is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const std::vector<insertImageToIcon::controlRow>& insertImageToIcon::controlTable()
{
    static const std::vector<controlRow> table = makeTable();
    return table;
}

// The slots offered in the list, larger point sizes first and, within one size, 2x before 1x. The
// size is in points, so the pixels come from size and scale together: "512" at "2x" means 1024
// pixels. Several types can share the same size and scale, as it32 and ic07 do, and they differ
// only in the type and the OS text.
const std::vector<insertImageToIcon::slotRow>& insertImageToIcon::slotTable()
{
    static const std::vector<slotRow> table = {
        {"ic10", "512", "2x", "10.7"}, {"ic09", "512", "1x", "10.5"}, {"ic14", "256", "2x", "10.8"},
        {"ic08", "256", "1x", "10.5"}, {"ic13", "128", "2x", "10.8"}, {"ic07", "128", "1x", "10.7"},
        {"it32", "128", "1x", "10.0"}, {"icp6", "64", "1x", "10.7"},  {"ih32", "48", "1x", "8.5"},
        {"ic12", "32", "2x", "10.8"},  {"icp5", "32", "1x", "10.7"},  {"ic05", "32", "1x", "???"},
        {"il32", "32", "1x", "8.5"},   {"icsB", "18", "2x", "???"},   {"icsb", "18", "1x", "???"},
        {"ic11", "16", "2x", "10.8"},  {"icp4", "16", "1x", "10.7"},  {"ic04", "16", "1x", "???"},
        {"is32", "16", "1x", "8.5"},
    };
    return table;
}

insertImageToIcon::insertImageToIcon()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setWidth(kWidth);
    setHeight(kHeight);
    setResizeable(false);
    setCloseButton(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    kx::ui::table::Builder<insertImageToIcon>(*this, "insertImageToIcon").buildAll(controlTable());
}

insertImageToIcon::~insertImageToIcon() = default;

// The lookup behind the typed accessors below. The type an accessor casts to must match the
// control its table row makes.
kx::ui::Control& insertImageToIcon::named(const char* name) const
{
    return kx::ui::table::named(*this, "insertImageToIcon", QString::fromLatin1(name));
}

kx::ui::ImageWell& insertImageToIcon::ImageWell1() const { return as<kx::ui::ImageWell>(named("ImageWell1")); }
kx::ui::Label& insertImageToIcon::fileName() const { return as<kx::ui::Label>(named("fileName")); }
kx::ui::Label& insertImageToIcon::imageSize() const { return as<kx::ui::Label>(named("imageSize")); }
kx::ui::ListBox& insertImageToIcon::Listbox1() const { return as<kx::ui::ListBox>(named("Listbox1")); }
TWPushButton& insertImageToIcon::cancelButton() const { return as<TWPushButton>(named("cancelButton")); }
TWPushButton& insertImageToIcon::addButton() const { return as<TWPushButton>(named("addButton")); }

// ---- properties ----

iconEditor* insertImageToIcon::document() const
{
    return mdocumentAlive.expired() ? nullptr : mdocument;
}

// Pointer and guard are set together, since document() judges the one by the other.
void insertImageToIcon::setDocument(iconEditor& editor)
{
    mdocument = &editor;
    mdocumentAlive = editor.guard();
}

void insertImageToIcon::setFile(const kx::FileItem& file)
{
    mfile = file;
    const kx::ns::Ref<CoreGraphics::ImageSource> source = CoreGraphics::CGImageSourceCreateWithURL(file.nativePath());
    // No source: the design texts stay and the well stays empty.
    if (!source)
        return;
    // A file may hold several images; the largest is taken, as every ticked slot is later scaled
    // from this one picture. The result can be null even though the source opened; then only the
    // file's name is shown and the Add button stays disabled.
    mimage = CoreGraphics::CGImageSourceCreateImageAtIndex(source.get(), CoreGraphics::CGImageSourceLargestImage(source.get()));
    fileName().setText(file.displayName());
    if (mimage) {
        imageSize().setText(QStringLiteral("Dimensions: ") + QString::number(mimage->width()) + QStringLiteral(" x ")
                            + QString::number(mimage->height()));
        ImageWell1().setImage(kx::ui::Picture::fromQImages(int(mimage->width()), int(mimage->height()), {mimage->image()}));
    }
    // Rows may have been ticked before the image arrived, so the button is judged again here.
    updateMakeButton();
}

// Turns a row's size and scale texts into the pixel width of its picture: "128" with "1x" gives
// 128, "18" with "2x" gives 36. A size that is no whole number from 1 to 1024 gives 0, and
// doubling leaves that at 0. The limit applies to the points, before the scale.
int insertImageToIcon::pixelsOfRow(const QString& size, const QString& scale)
{
    // The sizes are the slot table's own digits, never typed.
    const kx::TypedNumberReading points = kx::readTypedNumber(size, kx::TypedNumberForm::Whole);
    int pixels = points && points.number->integer > 0 && points.number->integer <= 1024 ? int(points.number->integer) : 0;
    if (scale.compare(QLatin1String("2x"), Qt::CaseInsensitive) == 0)
        pixels *= 2;
    return pixels;
}

// ---- handlers ----

void insertImageToIcon::updateMakeButton()
{
    kx::ui::ListBox& list = Listbox1();
    bool wanted = false;
    for (int row = 0; row < list.rowCount() && !wanted; ++row)
        wanted = list.cellCheck(row, 0);
    // Without an image there is nothing to add.
    wanted = wanted && mimage;
    if (addButton().enabled() != wanted)
        addButton().setEnabled(wanted);
}

void insertImageToIcon::addButton_Action()
{
    iconEditor* editor = document();
    // With the editor, the image or the icon gone, nothing is added and the sheet stays open.
    if (!editor || !mimage || !editor->icns())
        return;
    const std::shared_ptr<icnsObject> icon = editor->icns();
    kx::ui::ListBox& list = Listbox1();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (!list.cellCheck(row, 0))
            continue;
        auto element = std::make_shared<icnsElement>();
        // Column 0 holds the tick and also the type text, which becomes the element's identifier.
        element->setIdentifier(list.cell(row, 0));
        element->image = IconContainer::createSizedCGImageFromCGImage(mimage.get(), pixelsOfRow(list.cell(row, 1), list.cell(row, 2)),
                                                                      1, false);
        // An element of the same type already there stays.
        icon->elements.append(element);
    }
    // The elements were appended to the editor's own icon object, so this hands the same object
    // back, now changed, before the document is marked as changed.
    editor->setIcns(icon);
    editor->setContentsChanged(true);
    Close();
}

void insertImageToIcon::cancelButton_Action()
{
    Close();
}

void insertImageToIcon::Listbox1_Open()
{
    kx::ui::ListBox& list = Listbox1();
    for (int column = 1; column <= 3; ++column)
        list.setColumnAlignmentAt(column, kx::ui::ListBox::Alignment::Right);
    // Makes the first column tickable; cellCheck(row, 0) in the other methods reads these boxes.
    list.setColumnTypeAt(0, kx::ui::ListBoxCellType::CheckBox);
}

// Row and column are ignored: unticking one row may leave others ticked, so the whole list is
// scanned again.
void insertImageToIcon::Listbox1_CellAction(int, int)
{
    updateMakeButton();
}

void insertImageToIcon::ImageWell1_Open()
{
    ImageWell1().setFrameStyle(kx::ui::ImageWell::FrameNone);
    // Small pictures grow and large ones shrink to fit the well with their proportions kept: 1024
    // x 512 appears as 64 x 32.
    ImageWell1().setImageScaling(kx::ui::ImageWell::ScaleProportionallyUpOrDown);
}

void insertImageToIcon::Event_Open()
{
    // From 11 on the two buttons share the list's width.
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        const kx::ui::ListBox& list = Listbox1();
        // Two equal widths with a gap of 12 between them. For the table's list width of 260 that
        // is 124 each: Cancel starts at 20, Add at 156, and Add ends at 280, level with the list's
        // right edge.
        const int width = int(std::trunc((list.width() - 12) / 2.0));
        cancelButton().setWidth(width);
        addButton().setWidth(width);
        cancelButton().setLeft(list.left());
        addButton().setLeft(Tarnkit::right(cancelButton()) + 12);
    }
    kx::ui::Window::Event_Open();
}

void insertImageToIcon::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // Colours are refreshed first, so that the label below takes its colour from the current set.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    imageSize().setTextColor(macOSThemeColors::labelSecondaryColor);
    kx::ui::Window::Event_Paint(g, areas);
}
