// The icon editor's settings and its control tree: three tables, one per
// builder, in creation order. A builder stops at the first failure, and so do
// the ones after it; the construction test walks the tables.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icon-views/iconEditorToolbar.h"
#include "app/tools/icon-views/iconPreviewCanvas.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SegmentedButton.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/PopupMenu.h"

#include <stdexcept>
#include <string_view>

namespace {

using kx::ui::Control;
using W = iconEditor;

using kx::ui::table::make;
using kx::ui::table::set;

// Wraps a handler written for one control class so that it fits the untyped signature a row
// stores. T must be the class that the same row's make creates, as in the wells' rows, which use
// IconContainer for both.
template <typename T>
std::function<void(W&, Control&)> on(std::function<void(W&, T&)> attach)
{
    // The cast is unchecked, so a T that doesn't match the control is undefined behaviour, not an
    // exception. The attach function is captured by value because the returned function is kept in
    // the static tables long after on() has returned.
    return [attach](W& window, Control& control) { attach(window, static_cast<T&>(control)); };
}

// The Grid view's wells: index, type, points, scale, left, top.
struct wellRow {
    // Becomes the row's index and so the number iWell() takes. It follows neither size nor
    // position: 7 is the 128 point well at scale 2, while 5 and 6 are the 256 point ones.
    int index;
    const char* identifier;
    // Serves twice: as the well's width and height on the canvas, and as its imageSize. It is not
    // multiplied by the scale, so ic09 and ic10 both get a frame 512 wide.
    int size;
    double multiplier;
    int left, top;
};
// Places are relative to iconGrid, not to the window. The last well ends at 956 + 512 = 1468,
// inside the canvas width of 1492. A well that is moved or resized needs its caption in
// kGridCaptions moved too: ic07 ends at 200 + 128 = 328, which is where the "128 x 128" caption
// starts.
constexpr wellRow kWells[] = {
    {0, "is32", 16, 1, 62, 87},    {1, "ic11", 16, 2, 90, 87},    {2, "il32", 32, 1, 46, 135},
    {3, "ic12", 32, 2, 90, 135},   {4, "ic07", 128, 1, 20, 200},  {5, "ic08", 256, 1, 164, 20},
    {6, "ic14", 256, 2, 164, 308}, {7, "ic13", 128, 2, 20, 359},  {8, "ic09", 512, 1, 432, 20},
    {9, "ic10", 512, 2, 956, 20},
};

// Captions: index, text, left, top, width (height 20).
struct captionRow {
    // Both caption tables feed the one set of tLabel controls, so a number may appear only once
    // across the two. The grid uses numbers from 0 to 8, the size captions 9 to 15.
    int index;
    // Converted with fromLatin1, so a caption outside Latin-1 would come out garbled.
    const char* text;
    // The origin depends on the table. Grid captions count from the corner of iconGrid, while size
    // captions use the same coordinates as Canvas1 itself, which starts at 20, 518.
    int left, top, width;
};
constexpr captionRow kGridCaptions[] = {
    {0, "16 x 16", 62, 103, 43},        {1, "32 x 32", 46, 168, 76},         {2, "128 x 128", 20, 328, 128},
    {5, "128 x 128 @2x", 20, 487, 128}, {3, "256 x 256", 164, 276, 256},     {4, "256 x 256 @2x", 164, 564, 256},
    {7, "512 x 512", 432, 532, 512},    {8, "512 x 512 @2x", 956, 532, 512},
};
// The size grid's captions, made 15 down to 9.
constexpr captionRow kSizeCaptions[] = {
    {15, "@2x", 60, 561, 37}, {14, "@1x", 60, 540, 37}, {13, "512", 250, 518, 30}, {12, "256", 213, 518, 30},
    {11, "128", 178, 518, 30}, {10, "32", 141, 518, 30}, {9, "16", 104, 518, 30},
};
// The size boxes' places, member 0 to 9.
constexpr int kBoxLeft[] = {109, 146, 183, 220, 255, 109, 146, 183, 220, 255};

// Used for the grid captions and makeFileInfo; the other labels in the tables don't call it.
void smallFont(kx::ui::Label& label)
{
    label.setFontName(QStringLiteral("SmallSystem"));
}


// Fills a segment by value for AddSegment. The selected flag is the state the button starts in, so
// a single-selection button should get true for one segment, as editView does for "Make".
kx::ui::SegmentedButton::Segment segment(const char* caption, int width, bool selected)
{
    kx::ui::SegmentedButton::Segment s;
    s.caption = QString::fromLatin1(caption);
    s.selected = selected;
    s.width = width;
    return s;
}

// Each row that names a parent comes after that parent's row, and this order has to survive edits.
// It holds across tables too: content is made here, and most rows of table1 are placed in it.
std::vector<W::controlRow> table0()
{
    std::vector<W::controlRow> t;
    // The top of 664 lies below the window's initial height of 636, so the canvas starts out of
    // view. It has no parent, unlike the captions and wells that follow, which name it as theirs.
    t.push_back({.name = "iconGrid", .left = 20, .top = 664, .width = 1492, .height = 595,
                 .make = make<kx::ui::Canvas>(),
                 .settings = set<kx::ui::Canvas>([](auto& c) {
                     c.setAcceptFocus(false);
                     c.setTransparent(true);
                 }),
                 .handlers = on<kx::ui::Canvas>([](W& w, auto& c) {
                     // The window arrives as an argument when the row is built and is captured by
                     // reference only then. The row itself holds no window, which is what lets the
                     // static tables serve each iconEditor that is opened.
                     c.Paint.attach([&w](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { w.iconGrid_Paint(g); });
                     c.Open.attach([&w](Control&) { w.iconGrid_Open(); });
                 })});
    for (const captionRow& c : kGridCaptions) {
        // Made into a QString here and captured by value, because the settings function runs
        // later, when a window is built, and not while this loop is running.
        const QString text = QString::fromLatin1(c.text);
        t.push_back({.name = "tLabel", .index = c.index, .parent = "iconGrid",
                     .left = c.left, .top = c.top, .width = c.width, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .settings = set<kx::ui::Label>([text](auto& l) {
                         l.setText(text);
                         smallFont(l);
                         l.setTextAlign(kx::ui::TextAlign::Center);
                         l.setMultiline(false);
                         l.setSelectable(false);
                     })});
    }
    for (const wellRow& r : kWells) {
        const QString identifier = QString::fromLatin1(r.identifier);
        const int size = r.size;
        const double multiplier = r.multiplier;
        // The name is the same for all ten rows, and only the index tells the wells apart. Frame
        // and imageSize come from the same number, so the picture area matches the well's place on
        // the canvas.
        t.push_back({.name = "iWell", .index = r.index, .parent = "iconGrid",
                     .left = r.left, .top = r.top, .width = r.size, .height = r.size,
                     .make = make<IconContainer>(),
                     .settings = set<IconContainer>([identifier, size, multiplier](auto& well) {
                         well.identifier = identifier;
                         well.imageSize = size;
                         well.multiplier = multiplier;
                         well.setLabel(QString());
                         well.setAcceptFocus(true);
                         well.setUseFocusRing(true);
                         well.setTransparent(true);
                     }),
                     // The well registers its own edit commands.
                     .handlers = on<IconContainer>([](W& w, auto& well) {
                         // The container is passed along, so one window method serves every well
                         // and can tell from its argument which one changed.
                         well.changed.attach([&w](IconContainer& c) { w.iWell_changed(c); });
                     })});
    }
    // Built by its own lambda because the constructor needs the page count. The pages are 0 to 3,
    // and the rows' page values refer to them: 0 has the make controls, 1 the scroll view, 2 the
    // list and 3 the comparison. The frame equals the bounds set in Layout(), and the right and
    // bottom locks keep it filling the window. Adding a page means changing the 4.
    t.push_back({.name = "content",
                 .left = 0, .top = 0, .width = 1000, .height = 636, .lockRight = true, .lockBottom = true,
                 .make = [] { return std::make_unique<kx::ui::PagePanel>(4); },
                 .settings = set<kx::ui::PagePanel>([](auto& p) { p.setValue(0); }),
                 .handlers = on<kx::ui::PagePanel>([](W& w, auto& p) { p.Change.attach([&w](Control&) { w.content_Change(); }); })});
    // Ends at 20 + 300 = 320, which leaves a gap of 12 before GroupBox1 at 332. Only the bottom is
    // locked in addition, so the list grows in height while GroupBox1 takes the extra width.
    t.push_back({.name = "Listbox1", .parent = "content", .page = 2,
                 .left = 20, .top = 20, .width = 300, .height = 596, .lockBottom = true,
                 .make = make<kx::ui::ListBox>(),
                 .settings = set<kx::ui::ListBox>([](auto& l) {
                     // The column count, the widths and the tab-separated headings have to agree:
                     // four of each. Changing one without the others shifts or loses a column.
                     l.setColumnCount(4);
                     l.setColumnWidths(QStringLiteral("*, 50, 50, 50"));
                     l.setHasHeading(true);
                     l.setInitialValue(QStringLiteral("ID\tWidth\tHeight\t@x"));
                     l.setRowHeight(24);
                     l.setHasBorder(true);
                     l.setHasVerticalScrollbar(true);
                     l.setAllowAutoHideScrollbars(true);
                     l.setHasHorizontalScrollbar(false);
                     l.setAllowExpandableRows(true);
                     l.setSortedColumn(-1);
                 }),
                 .handlers = on<kx::ui::ListBox>([](W& w, auto& l) { w.attachListbox1(l); })});
    t.push_back({.name = "GroupBox1", .parent = "content", .page = 2,
                 .left = 332, .top = 20, .width = 648, .height = 596, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::GroupBox>(),
                 .settings = set<kx::ui::GroupBox>([](auto& g) { g.setCaption(QString()); })});
    // Inset by 4 on each side of GroupBox1: 332 + 4 = 336, 20 + 4 = 24, 648 - 8 = 640 and 596 - 8
    // = 588. The frame isn't relative to the group box; only children of iconGrid are placed that
    // way. Both controls carry the same locks, so the inset stays when the window is resized.
    t.push_back({.name = "listViewPreview", .parent = "GroupBox1",
                 .left = 336, .top = 24, .width = 640, .height = 588, .lockRight = true, .lockBottom = true,
                 .make = make<iconPreviewCanvas>(),
                 .settings = set<iconPreviewCanvas>([](auto& p) {
                     p.multiplier = 0;
                     p.Zoom = 0;
                     p.setTransparent(true);
                     p.setAcceptFocus(false);
                 })});
    // Ends at 332 + 612 = 944, just short of Slider1 at 950. GroupBox1 is wider, 648, because page
    // 2 has no slider at its right.
    t.push_back({.name = "GroupBox2", .parent = "content", .page = 0,
                 .left = 332, .top = 20, .width = 612, .height = 596, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::GroupBox>(),
                 .settings = set<kx::ui::GroupBox>([](auto& g) { g.setCaption(QString()); })});
    t.push_back({.name = "makePreview", .parent = "GroupBox2",
                 .left = 336, .top = 24, .width = 604, .height = 588, .lockRight = true, .lockBottom = true,
                 .make = make<layerRenderer>(),
                 .settings = set<layerRenderer>([](auto& r) {
                     // An icon of 512 fits the preview's initial frame of 604 by 588.
                     r.setIconSize(512);
                     r.dragWhat = 0;
                     r.setTransparent(true);
                 })});
    t.push_back({.name = "makeFileName", .parent = "content", .page = 0,
                 .left = 20, .top = 200, .width = 300, .height = 20,
                 .make = make<kx::ui::Label>(),
                 .settings = set<kx::ui::Label>([](auto& l) {
                     l.setText(QStringLiteral("Untitled"));
                     l.setBold(true);
                     l.setTextAlign(kx::ui::TextAlign::Center);
                 })});
    t.push_back({.name = "makeFileInfo", .parent = "content", .page = 0,
                 .left = 20, .top = 220, .width = 300, .height = 20,
                 .make = make<kx::ui::Label>(),
                 .settings = set<kx::ui::Label>([](auto& l) {
                     l.setText(QStringLiteral("Modified: Today"));
                     smallFont(l);
                     l.setTextAlign(kx::ui::TextAlign::Center);
                 })});
    // Only the frame around the template list. templateList is made later, in table1, with content
    // as its parent, and lies 3 inside this box, so the two frames and their locks must be changed
    // together.
    t.push_back({.name = "GroupBox3", .parent = "content", .page = 0,
                 .left = 20, .top = 252, .width = 300, .height = 185, .lockBottom = true,
                 .make = make<kx::ui::GroupBox>(),
                 .settings = set<kx::ui::GroupBox>([](auto& g) { g.setCaption(QString()); })});
    // With lockLeft off and lockRight on, the slider keeps its width of 30 and moves with the
    // window's right edge, while GroupBox2 beside it stretches. The orientation is set in the Open
    // handler and not among the settings.
    t.push_back({.name = "Slider1", .parent = "content", .page = 0,
                 .left = 950, .top = 20, .width = 30, .height = 596, .lockLeft = false, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::Slider>(),
                 .settings = set<kx::ui::Slider>([](auto& s) {
                     s.setMinimum(0);
                     s.setMaximum(700);
                     s.setValue(600);
                     s.setLineStep(1);
                     s.setPageStep(100);
                     s.setTickStyle(kx::ui::Slider::TickStyle::TopLeft);
                     s.setLiveScroll(true);
                 }),
                 .handlers = on<kx::ui::Slider>([](W&, auto& s) { s.Open.attach([&s](Control&) { s.setVertical(true); }); })});
    t.push_back({.name = "makeIconWell", .parent = "content", .page = 0,
                 .left = 20, .top = 20, .width = 300, .height = 175,
                 .make = make<IconContainer>(),
                 .settings = set<IconContainer>([](auto& well) {
                     // Here imageSize is independent of the frame: the well is 300 by 175 on
                     // screen but asks for a 1024 image. In the grid's wells the two are equal. No
                     // identifier is set, since this well isn't tied to one icon type.
                     well.imageSize = 1024;
                     well.setLabel(IconContainer::kHintDragAndDrop());
                     well.multiplier = 1.0;
                     well.setAcceptFocus(true);
                     well.setTransparent(true);
                 })});
    return t;
}

// Needs table0 to have been built first, because compareView and other rows here are placed in its
// content panel. Canvas1 and bsappIconOptions come before the rows that name them as parent.
std::vector<W::controlRow> table1()
{
    std::vector<W::controlRow> t;
    t.push_back({.name = "compareView", .parent = "content", .page = 3,
                 .left = 20, .top = 20, .width = 918, .height = 596, .lockRight = true, .lockBottom = true,
                 .make = make<TWGridView>(),
                 .settings = set<TWGridView>([](auto& g) {
                     g.setStyle(1);
                     g.setScrollingLineStep(0);
                     g.hPadding = 0;
                     g.vPadding = 0;
                     g.setAutohideScrollbars(false);
                     g.useAnimationOnResize = false;
                 }),
                 .handlers = on<TWGridView>([](W& w, auto& g) { w.attachCompareView(g); })});
    // Same frame, locks and range as Slider1, but on page 3, starting at 400, and with value
    // changes sent to the window. With live scroll on, compareSizeSlider_ValueChanged() can run
    // many times during one drag, so it should stay quick.
    t.push_back({.name = "compareSizeSlider", .parent = "content", .page = 3,
                 .left = 950, .top = 20, .width = 30, .height = 596, .lockLeft = false, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::Slider>(),
                 .settings = set<kx::ui::Slider>([](auto& s) {
                     s.setMinimum(0);
                     s.setMaximum(700);
                     s.setValue(400);
                     s.setLineStep(1);
                     s.setPageStep(100);
                     s.setTickStyle(kx::ui::Slider::TickStyle::TopLeft);
                     s.setLiveScroll(true);
                 }),
                 .handlers = on<kx::ui::Slider>([](W& w, auto& s) {
                     s.Open.attach([&s](Control&) { s.setVertical(true); });
                     s.ValueChanged.attach([&w](Control&) { w.compareSizeSlider_ValueChanged(); });
                 })});
    // lockTop is off and lockBottom on, so the button keeps its height and its distance to the
    // bottom edge, at first 636 - 616 = 20.
    t.push_back({.name = "makeIconButton", .parent = "content", .page = 0,
                 .left = 124, .top = 596, .width = 100, .height = 20, .lockTop = false, .lockBottom = true,
                 .make = make<kx::ui::PushButton>(),
                 .settings = set<kx::ui::PushButton>([](auto& b) {
                     b.setCaption(QStringLiteral("Make Icon"));
                     b.setDefault(true);
                 })});
    t.push_back({.name = "Canvas1", .parent = "content", .page = 0,
                 .left = 20, .top = 518, .width = 300, .height = 66, .lockTop = false, .lockBottom = true,
                 .make = make<kx::ui::Canvas>(),
                 .settings = set<kx::ui::Canvas>([](auto& c) { c.setTransparent(true); })});
    // Made from 9 down to 0, as the size captions are made from 15 down to 9. The index encodes
    // the box's place: 0 to 4 are the "@1x" row and 5 to 9 the "@2x" row, with the columns 16, 32,
    // 128, 256 and 512. Box 8 is therefore 256 at @2x.
    for (int i = 9; i >= 0; --i) {
        // Matches the tops of the row captions: 540 for "@1x" and 561 for "@2x". kBoxLeft repeats
        // its five values, so boxes 3 and 8 share the left edge 220.
        const int top = i < 5 ? 540 : 561;
        t.push_back({.name = "sizeCheckBox", .index = i, .parent = "Canvas1",
                     .left = kBoxLeft[i], .top = top, .width = 20, .height = i == 0 ? 18 : 20,
                     .make = make<TWCheckBox>(),
                     .settings = set<TWCheckBox>([](auto& b) {
                         b.setCaption(QString());
                         b.setValue(true);
                         b.controlSize = 0;
                     })});
    }
    for (const captionRow& c : kSizeCaptions) {
        const QString text = QString::fromLatin1(c.text);
        // Captions 14 and 15 are the row heads and align right, towards the boxes: they end at 60
        // + 37 = 97 and the first box starts at 109. The others are column heads, centred over
        // their boxes: "16" has its middle at 104 + 15 = 119, and so does box 0, at 109 + 10.
        const kx::ui::TextAlign align = c.index >= 14 ? kx::ui::TextAlign::Right : kx::ui::TextAlign::Center;
        t.push_back({.name = "tLabel", .index = c.index, .parent = "Canvas1",
                     .left = c.left, .top = c.top, .width = c.width, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .settings = set<kx::ui::Label>([text, align](auto& l) {
                         l.setText(text);
                         l.setTextAlign(align);
                     })});
    }
    // Drawn over GroupBox3 without being its child, with the same bottom lock, so list and frame
    // grow together. Its right edge, 23 + 294 = 317, is 3 inside the box's edge at 320.
    t.push_back({.name = "templateList", .parent = "content", .page = 0,
                 .left = 23, .top = 255, .width = 294, .height = 179, .lockBottom = true,
                 .make = make<TWGridView>(),
                 .settings = set<TWGridView>([](auto& g) {
                     g.setStyle(1);
                     g.setScrollingLineStep(20);
                     g.hPadding = 0;
                     g.vPadding = 0;
                     g.setAutohideScrollbars(false);
                     g.useAnimationOnResize = false;
                 })});
    // Starts hidden, and its children with it. It fills the strip between GroupBox3, which ends at
    // 437, and Canvas1, which starts at 518.
    t.push_back({.name = "bsappIconOptions", .parent = "content", .page = 0,
                 .left = 20, .top = 442, .width = 300, .height = 72, .visible = false,
                 .make = make<kx::ui::Canvas>(),
                 .settings = set<kx::ui::Canvas>([](auto& c) { c.setTransparent(true); })});
    t.push_back({.name = "Label1", .parent = "bsappIconOptions", .left = 40, .top = 483, .width = 57, .height = 20,
                 .make = make<kx::ui::Label>(),
                 .settings = set<kx::ui::Label>([](auto& l) {
                     l.setText(QStringLiteral("Color"));
                     l.setTextAlign(kx::ui::TextAlign::Right);
                 })});
    t.push_back({.name = "BSAppIconForeColorPicker", .parent = "bsappIconOptions",
                 .left = 109, .top = 483, .width = 50, .height = 23,
                 .make = make<NSColorWell>(), .settings = set<NSColorWell>([](auto& c) { c.radoColor(kx::Color{}); })});
    // Hidden on its own account as well, like BSAppIconAngle, so showing bsappIconOptions alone
    // doesn't reveal it. This fits the starting mode, "Solid Color", which needs one colour only.
    t.push_back({.name = "BSAppIconBackColorPicker", .parent = "bsappIconOptions",
                 .left = 171, .top = 483, .width = 50, .height = 23, .visible = false,
                 .make = make<NSColorWell>(), .settings = set<NSColorWell>([](auto& c) { c.radoColor(kx::Color{}); })});
    // A row's number follows from the order of the AddRow calls: 0 solid, 1 linear, 2 radial.
    // Reordering them changes what a stored or compared index means. The selection comes last,
    // because row 0 must exist before it can be selected.
    t.push_back({.name = "BSAppIconColorMode", .parent = "bsappIconOptions",
                 .left = 109, .top = 453, .width = 154, .height = 20,
                 .make = make<kx::ui::PopupMenu>(),
                 .settings = set<kx::ui::PopupMenu>([](auto& p) {
                     p.AddRow(QStringLiteral("Solid Color"));
                     p.AddRow(QStringLiteral("Linear Gradient"));
                     p.AddRow(QStringLiteral("Radial Gradient"));
                     p.setSelectedRowIndex(0);
                 })});
    t.push_back({.name = "BSAppIconAngle", .parent = "bsappIconOptions",
                 .left = 233, .top = 480, .width = 30, .height = 27, .visible = false,
                 .make = make<kx::ui::Slider>(),
                 .settings = set<kx::ui::Slider>([](auto& s) {
                     // The range stops at 359 because on a circular slider 360 would be the same
                     // direction as 0.
                     s.setMinimum(0);
                     s.setMaximum(359);
                     s.setValue(0);
                     s.setLineStep(1);
                     s.setPageStep(20);
                     s.setTickStyle(kx::ui::Slider::TickStyle::None);
                     s.setLiveScroll(true);
                 }),
                 .handlers = on<kx::ui::Slider>([](W&, auto& s) { s.Open.attach([&s](Control&) { s.setSliderType(kx::ui::Slider::Type::Circular); }); })});
    t.push_back({.name = "BSAppIconClampToShape", .parent = "bsappIconOptions",
                 .left = 275, .top = 465, .width = 25, .height = 25,
                 .make = make<kx::ui::CheckBox>(),
                 .settings = set<kx::ui::CheckBox>([](auto& b) {
                     b.setCaption(QString());
                     b.setValue(false);
                     b.setHelpTag(QStringLiteral("Template Clamping; When enabled, the image is clamped to be within the template only."));
                 })});
    // The only row on page 1. Its frame covers the whole of content, and the locks keep it so when
    // the window is resized.
    t.push_back({.name = "TWScrollView1", .parent = "content", .page = 1,
                 .left = 0, .top = 0, .width = 1000, .height = 636, .lockRight = true, .lockBottom = true,
                 .make = make<TWScrollView>(),
                 .settings = set<TWScrollView>([](auto& s) {
                     s.setScrollbarHorizontally(true);
                     s.setScrollbarVertically(true);
                     s.setScrollbarStyle(AppKit::NSScrollerStyleValue(3));
                     s.setScrollingLineStep(30);
                     s.contentsCenterHorizontally = false;
                     s.contentsCenterVertically = false;
                     s.hPadding = 0;
                 })});
    return t;
}

// No row here has a parent. The three segmented buttons have a top of -65 and a height of 24, so
// they end at -41, above the visible content.
std::vector<W::controlRow> table2()
{
    std::vector<W::controlRow> t;
    t.push_back({.name = "editView", .left = 204, .top = -65, .width = 145, .height = 24,
                 .make = make<kx::ui::SegmentedButton>(),
                 .settings = set<kx::ui::SegmentedButton>([](auto& b) {
                     b.setSelectionStyle(kx::ui::SegmentedControl::Single);
                     b.setButtonStyle(0);
                     // The segments are in the order of content's pages, 0 to 3, and the selected
                     // one, "Make", matches the panel's starting value of 0. Keep both in step
                     // when adding or moving a page.
                     b.AddSegment(segment("Make", 36, true));
                     b.AddSegment(segment("Grid", 36, false));
                     b.AddSegment(segment("List", 36, false));
                     b.AddSegment(segment("Compare", 36, false));
                     // Comes after the AddSegment calls, so that the size takes in all the
                     // segments.
                     b.SizeToFit();
                 }),
                 .handlers = on<kx::ui::SegmentedButton>([](W& w, auto& b) {
                     b.Pressed.attach([&w](Control&, int n) { w.editView_Pressed(n); });
                     b.Open.attach([&w](Control&) { w.editView_Open(); });
                 })});
    // The empty make is a marker: createControls() sees it and creates the toolbar object itself,
    // without passing the row to the builder. The row still has its place in the creation order
    // and is still reported to createHook().
    t.push_back({.name = "iconEditorToolbar1",
                 .hasFrame = false, .left = 0, .top = 0, .width = 0, .height = 0, .lockLeft = false, .lockTop = false,
                 .make = nullptr});
    t.push_back({.name = "zoomButton", .left = 392, .top = -65, .width = 90, .height = 24,
                 .make = make<kx::ui::SegmentedButton>(),
                 .settings = set<kx::ui::SegmentedButton>([](auto& b) {
                     // With no selection style the segments act as plain push buttons, so none is
                     // marked selected at the start. The buttons before and after this one keep a
                     // single choice instead.
                     b.setSelectionStyle(kx::ui::SegmentedControl::None);
                     b.setButtonStyle(0);
                     b.AddSegment(segment("In", 30, false));
                     b.AddSegment(segment("Out", 30, false));
                     b.AddSegment(segment("100%", 30, false));
                     b.SizeToFit();
                 }),
                 .handlers = on<kx::ui::SegmentedButton>([](W& w, auto& b) {
                     b.Pressed.attach([&w](Control&, int n) { w.zoomButton_Pressed(n); });
                     b.Open.attach([&w](Control&) { w.zoomButton_Open(); });
                 })});
    t.push_back({.name = "background", .left = 540, .top = -65, .width = 120, .height = 24,
                 .make = make<kx::ui::SegmentedButton>(),
                 .settings = set<kx::ui::SegmentedButton>([](auto& b) {
                     b.setSelectionStyle(kx::ui::SegmentedControl::Single);
                     b.setButtonStyle(0);
                     b.AddSegment(segment("One", 30, true));
                     b.AddSegment(segment("Two", 30, false));
                     b.AddSegment(segment("Three", 30, false));
                     b.AddSegment(segment("Four", 30, false));
                     b.SizeToFit();
                 }),
                 .handlers = on<kx::ui::SegmentedButton>([](W& w, auto& b) {
                     b.Pressed.attach([&w](Control&, int n) { w.background_Pressed(n); });
                     b.Open.attach([&w](Control&) { w.background_Open(); });
                 })});
    // Has no frame, yet does have a make function, so unlike the toolbar row it goes through the
    // builder and can be found by name through closeAnimation().
    t.push_back({.name = "closeAnimation",
                 .hasFrame = false, .left = 0, .top = 0, .width = 0, .height = 0, .lockLeft = false, .lockTop = false,
                 .make = make<NSWindowCloseAnimation>()});
    return t;
}

} // namespace

// The builder number must be 0, 1 or 2; it isn't checked, and another value reads past the array.
// All three tables are made on the first call, whichever one is asked for, and live until the
// program ends, so the returned reference stays valid.
const std::vector<iconEditor::controlRow>& iconEditor::controlTable(int builder)
{
    static const std::vector<controlRow> tables[3] = {table0(), table1(), table2()};
    return tables[builder];
}

// One function shared by all iconEditor windows, empty until someone assigns to the returned
// reference. Whoever sets it should clear it again, or it keeps running for each window built
// later, along with anything it captured.
std::function<void(const QString& name, int index)>& iconEditor::createHook()
{
    static std::function<void(const QString&, int)> hook;
    return hook;
}

void iconEditor::Layout()
{
    setMenuBar(MainMenuBar::instance());
    setType(Type::Document);
    setTitle(QStringLiteral("Untitled"));
    // The size has to equal content's frame in table0. The other frames are laid out against these
    // 1000 by 636 points, and the locks work from the distances to its edges.
    setBounds(0, 0, 1000, 636);
    // The minimum is smaller than the starting size, so stretching controls must also survive
    // shrinking. At a width of 600 the window loses 400, and GroupBox2 goes from 612 to 212.
    setMinimumSize(600, 600);
    setMaximumSize(32000, 32000);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setResizeable(true);
    setComposite(false);
    setMacProcID(0);
    setPlacement(2);
    setMenuBarVisible(true);
    setBackgroundColor(std::nullopt);
}

// The order matters, since the second table puts controls into the content panel made by the
// first. An exception from one builder leaves this method at once, so the later ones don't run.
void iconEditor::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
}

void iconEditor::_CreateControls0() { createControls(0); }
void iconEditor::_CreateControls1() { createControls(1); }
void iconEditor::_CreateControls2() { createControls(2); }

// Walks one table from top to bottom and creates a control for each row. Nothing is caught here:
// an exception from the hook, a make function or the builder ends the walk, and the rows after it
// are not created.
void iconEditor::createControls(int builder)
{
    // The class name given here has to be the one lookup() passes, or the accessors would search
    // under another name than the controls were built with.
    kx::ui::table::Builder<iconEditor> rows(*this, "iconEditor");
    // The grid canvas's wells and captions are placed on the canvas itself,
    // which starts outside the content and scrolls.
    rows.framesInParent([](const controlRow& row) { return row.parent == std::string_view("iconGrid"); });
    for (const controlRow& row : controlTable(builder)) {
        // Calling an empty std::function throws std::bad_function_call, hence the test. The hook
        // runs before the row is built, so a hook that throws stops the builder just ahead of the
        // named control.
        if (createHook())
            createHook()(QString::fromLatin1(row.name), row.index);
        // Decided by the missing make function alone, not by the row's name. A second row without
        // one would replace m_toolbar and destroy the toolbar made before.
        if (!row.make)
            m_toolbar = std::make_unique<iconEditorToolbar>();
        else
            rows.build(row);
    }
}

// Searches by name and index on each call; nothing is cached in the window. The method is const
// but hands out a control that can be changed, so a const iconEditor doesn't protect its controls.
kx::ui::Control& iconEditor::lookup(const char* name, int index) const
{
    return kx::ui::table::named(*this, "iconEditor", QString::fromLatin1(name), index);
}

// Turns a lookup into a reference of the expected class. A class derived from T is accepted too,
// so a row may switch to a subclass without its accessor changing.
template <typename T>
T& iconEditor::typed(const char* name, int index) const
{
    // The cast is done on a pointer, so a mismatch gives null and not std::bad_cast. That lets the
    // exception below carry the control's name, which shows which row and accessor disagree.
    auto* control = dynamic_cast<T*>(&lookup(name, index));
    if (!control)
        throw std::logic_error(std::string("iconEditor: control of another class: ") + name);
    return *control;
}

// This and the accessors after it repeat a row's name and class. Renaming a row or changing its
// make type compiles without complaint and fails only when the accessor is called, so change both
// places together. They are of use only once the row has been built by CreateControls().
kx::ui::Canvas& iconEditor::iconGrid() const { return typed<kx::ui::Canvas>("iconGrid"); }
// The index spans two groups of captions: numbers up to 8 are on iconGrid, and 9 to 15 are on
// Canvas1.
kx::ui::Label& iconEditor::tLabel(int index) const { return typed<kx::ui::Label>("tLabel", index); }
IconContainer& iconEditor::iWell(int index) const { return typed<IconContainer>("iWell", index); }
// Its value also steers updateDockIcon(): page 0 renders makePreview, pages 1 and 2 draw from the
// icon's elements, and page 3 returns without touching the Dock icon. Renumbering the pages means
// changing that method as well.
kx::ui::PagePanel& iconEditor::content() const { return typed<kx::ui::PagePanel>("content"); }
kx::ui::ListBox& iconEditor::Listbox1() const { return typed<kx::ui::ListBox>("Listbox1"); }
kx::ui::GroupBox& iconEditor::GroupBox1() const { return typed<kx::ui::GroupBox>("GroupBox1"); }
iconPreviewCanvas& iconEditor::listViewPreview() const { return typed<iconPreviewCanvas>("listViewPreview"); }
kx::ui::GroupBox& iconEditor::GroupBox2() const { return typed<kx::ui::GroupBox>("GroupBox2"); }
// On page 0 updateDockIcon() takes the Dock picture from this control, so it must exist before the
// preview is switched on.
layerRenderer& iconEditor::makePreview() const { return typed<layerRenderer>("makePreview"); }
kx::ui::Label& iconEditor::makeFileName() const { return typed<kx::ui::Label>("makeFileName"); }
kx::ui::Label& iconEditor::makeFileInfo() const { return typed<kx::ui::Label>("makeFileInfo"); }
kx::ui::GroupBox& iconEditor::GroupBox3() const { return typed<kx::ui::GroupBox>("GroupBox3"); }
kx::ui::Slider& iconEditor::Slider1() const { return typed<kx::ui::Slider>("Slider1"); }
IconContainer& iconEditor::makeIconWell() const { return typed<IconContainer>("makeIconWell"); }
TWGridView& iconEditor::compareView() const { return typed<TWGridView>("compareView"); }
kx::ui::Slider& iconEditor::compareSizeSlider() const { return typed<kx::ui::Slider>("compareSizeSlider"); }
kx::ui::PushButton& iconEditor::makeIconButton() const { return typed<kx::ui::PushButton>("makeIconButton"); }
kx::ui::Canvas& iconEditor::Canvas1() const { return typed<kx::ui::Canvas>("Canvas1"); }
// Takes 0 to 9. Adding 5 to an index below 5 gives the same size at @2x: box 1 is 32 at @1x and
// box 6 is 32 at @2x.
TWCheckBox& iconEditor::sizeCheckBox(int index) const { return typed<TWCheckBox>("sizeCheckBox", index); }
TWGridView& iconEditor::templateList() const { return typed<TWGridView>("templateList"); }
kx::ui::Canvas& iconEditor::bsappIconOptions() const { return typed<kx::ui::Canvas>("bsappIconOptions"); }
kx::ui::Label& iconEditor::Label1() const { return typed<kx::ui::Label>("Label1"); }
NSColorWell& iconEditor::BSAppIconForeColorPicker() const { return typed<NSColorWell>("BSAppIconForeColorPicker"); }
NSColorWell& iconEditor::BSAppIconBackColorPicker() const { return typed<NSColorWell>("BSAppIconBackColorPicker"); }
kx::ui::PopupMenu& iconEditor::BSAppIconColorMode() const { return typed<kx::ui::PopupMenu>("BSAppIconColorMode"); }
kx::ui::Slider& iconEditor::BSAppIconAngle() const { return typed<kx::ui::Slider>("BSAppIconAngle"); }
kx::ui::CheckBox& iconEditor::BSAppIconClampToShape() const { return typed<kx::ui::CheckBox>("BSAppIconClampToShape"); }
TWScrollView& iconEditor::TWScrollView1() const { return typed<TWScrollView>("TWScrollView1"); }
kx::ui::SegmentedButton& iconEditor::editView() const { return typed<kx::ui::SegmentedButton>("editView"); }
kx::ui::SegmentedButton& iconEditor::zoomButton() const { return typed<kx::ui::SegmentedButton>("zoomButton"); }
kx::ui::SegmentedButton& iconEditor::background() const { return typed<kx::ui::SegmentedButton>("background"); }
// The toolbar has no accessor like these, because its row never reaches the builder; it is held in
// m_toolbar.
NSWindowCloseAnimation& iconEditor::closeAnimation() const { return typed<NSWindowCloseAnimation>("closeAnimation"); }
