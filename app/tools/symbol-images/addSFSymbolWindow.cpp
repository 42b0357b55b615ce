// The symbol image window's design: its one control table, the two control
// arrays, the accessors and the File menu's Save binding.
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/menus/PopupMenu.h"

namespace {

using W = addSFSymbolWindow;
using kx::ui::Control;

using namespace kx::ui::table;
using kx::ui::TextAlign;

// A bordered text field whose changes go to `handler`.
std::function<void(W&, Control&)> field(const QString& text, const QString& hint, void (W::*handler)())
{
    // The arguments are copied into the function, since it runs later, when the builder makes the
    // control. The window is held by reference, which is sound because the control belongs to it.
    return [=](W& w, Control& c) {
        auto& f = as<kx::ui::TextField>(c);
        f.setHasBorder(true);
        // Set before TextChange is attached, so the starting text doesn't call the window's
        // handler while its other controls are still being built.
        f.setText(text);
        if (!hint.isEmpty())
            f.setHint(hint);
        f.TextChange.attach([&w, handler](Control&) { (w.*handler)(); });
    };
}

// An offset field: its text, and the guides while the pointer is over it.
std::function<void(W&, Control&)> offsetField()
{
    return [](W& w, Control& c) {
        // field() only returns a function; the trailing call applies it to this control at once,
        // and the pointer handlers are then added on top.
        field(QStringLiteral("0%"), {}, &W::offset_TextChange)(w, c);
        c.MouseEnter.attach([&w](Control&) { w.setMouseIsWithinPreview(true); });
        c.MouseExit.attach([&w](Control&) { w.setMouseIsWithinPreview(false); });
    };
}

// `selected` is a zero-based index into `rows`. The change handler is attached last, so filling
// the popup and choosing its first row don't reach the window.
std::function<void(W&, Control&)> popup(const QStringList& rows, int selected, bool enabled, void (W::*handler)())
{
    return [=](W& w, Control& c) {
        auto& p = as<kx::ui::PopupMenu>(c);
        p.AddRows(rows);
        p.setSelectedRowIndex(selected);
        p.setEnabled(enabled);
        p.Change.attach([&w, handler](Control&) { (w.*handler)(); });
    };
}

// The name and index of each row are what the accessors at the end look up, and the type given to
// make is the one they cast to. Renaming a row or changing its type means changing its accessor
// too.
std::vector<W::controlRow> makeTable()
{
    std::vector<W::controlRow> t;
    t.push_back({.name = "symbolName", .left = 198, .top = 20, .width = 265, .height = 22,
                 .make = make<kx::ui::TextField>(),
                 .handlers = field({}, QStringLiteral("Symbol Name"), &W::symbolName_TextChange)});
    // Starts disabled, as the symbol name starts empty.
    t.push_back(button({.name = "saveButton", .left = 500, .top = 414, .width = 80, .height = 20, .enabled = false},
                       {.caption = "Save", .isDefault = true}, &W::saveButton_Action));
    t.push_back(button({.name = "cancelButton", .left = 408, .top = 414, .width = 80, .height = 20},
                       {.caption = "Cancel", .isCancel = true}, &W::cancelButton_Action));
    t.push_back(button({.name = "helpButton", .left = 560, .top = 29, .width = 20, .height = 20}, {}, &W::helpButton_Action,
                       [](W&, kx::ui::PushButton& b) { b.setButtonStyle(kx::ui::PushButton::Style::Help); }));
    // The file name, or in its place why Save is off: a refusal runs to
    // three lines, so the label wraps and takes the room up to Cancel.
    t.push_back(label<W>({.name = "fileName", .left = 20, .top = 403, .width = 380, .height = 48},
                         {.multiline = true, .selectable = true}));
    // The tLabel array uses indexes 0, 1, 3 and 4. Index 2 has no row, so the array can't be
    // walked by counting from 0 to 4.
    t.push_back(label<W>({.name = "tLabel", .index = 0, .left = 48, .top = 367, .width = 50, .height = 20},
                         {.text = "Offset", .align = TextAlign::Right}));
    // The vertical field is the right-hand one: horizontal starts at 110, the "x" label at 159 and
    // this at 183, so the line reads horizontal x vertical.
    t.push_back({.name = "offsetVertical", .left = 183, .top = 366, .width = 50, .height = 22,
                 .make = make<kx::ui::TextField>(), .handlers = offsetField()});
    t.push_back({.name = "offsetHorizontal", .left = 110, .top = 366, .width = 50, .height = 22,
                 .make = make<kx::ui::TextField>(), .handlers = offsetField()});
    t.push_back(checkBox({.name = "resampleImage", .left = 20, .top = 339, .width = 93, .height = 20},
                         {.caption = "Resample"}, &W::resampleImage_Action));
    // Row 0, Smooth, is selected from the start, though the popup is disabled and can't be changed
    // until it is enabled.
    t.push_back({.name = "resampleQuality", .left = 110, .top = 341, .width = 123, .height = 20,
                 .make = make<kx::ui::PopupMenu>(),
                 .handlers = popup({QStringLiteral("Smooth"), QStringLiteral("Medium"), QStringLiteral("Sharp")}, 0, false,
                       &W::rendering_Change)});
    // With no width or height it takes up no room in the layout; the row is there so that the
    // control is built with the rest and TWWC() can find it.
    t.push_back({.name = "TWWC", .left = 0, .top = 0, .width = 0, .height = 0,
                 .make = make<TWWallpaperConcealer>(),
                 .handlers = [](W&, Control& c) {
                     auto& concealer = as<TWWallpaperConcealer>(c);
                     concealer.disable = false;
                     concealer.forceForThisWindow(false);
                 }});
    t.push_back({.name = "imagePreview", .left = 138, .top = 20, .width = 48, .height = 48,
                 .make = make<kx::ui::ImageWell>(),
                 .handlers = [](W& w, Control& c) { c.Open.attach([&w](Control&) { w.imagePreview_Open(); }); }});
    t.push_back(label<W>({.name = "imageInfo", .left = 206, .top = 46, .width = 249, .height = 20},
                         {.text = "Size", .font = "SmallSystem"},
                         [](W& w, kx::ui::Label& l) { l.Open.attach([&w](Control&) { w.imageInfo_Open(); }); }));
    t.push_back({.name = "SFSymbolWeight", .left = 110, .top = 285, .width = 123, .height = 20,
                 .make = make<kx::ui::PopupMenu>(),
                 .handlers = [](W& w, Control& c) {
                     // Calls the function popup() returns straight away, so this control gets both
                     // the common setup and an Open handler of its own. The selected index 5 is
                     // Regular, counting from Black at 0.
                     popup({QStringLiteral("Black"), QStringLiteral("Heavy"), QStringLiteral("Bold"), QStringLiteral("SemiBold"),
                            QStringLiteral("Medium"), QStringLiteral("Regular"), QStringLiteral("Light"), QStringLiteral("Thin"),
                            QStringLiteral("UltraLight")},
                           5, true, &W::rendering_Change)(w, c);
                     c.Open.attach([&w](Control&) { w.SFSymbolWeight_Open(); });
                 }});
    t.push_back(label<W>({.name = "tLabel", .index = 1, .left = 20, .top = 283, .width = 78, .height = 20},
                         {.text = "Weight", .align = TextAlign::Right}));
    t.push_back(label<W>({.name = "tLabel", .index = 3, .left = 159, .top = 367, .width = 27, .height = 20},
                         {.text = "x", .align = TextAlign::Center}));
    // Spans 245 to 579 across and 80 to 400 down, which ends just above the file name label at
    // 403.
    t.push_back({.name = "previewCanvas", .left = 245, .top = 80, .width = 334, .height = 320,
                 .make = make<kx::ui::Canvas>(),
                 .handlers = [](W& w, Control& c) {
                     auto& canvas = as<kx::ui::Canvas>(c);
                     canvas.setTransparent(true);
                     // Without keyboard focus, a click on the preview doesn't take the caret out
                     // of the text field being edited.
                     canvas.setAcceptFocus(false);
                     // The same switch the offset fields use, so the guides react to the pointer
                     // over the preview as well as over either field.
                     canvas.MouseEnter.attach([&w](Control&) { w.setMouseIsWithinPreview(true); });
                     canvas.MouseExit.attach([&w](Control&) { w.setMouseIsWithinPreview(false); });
                     // Only the drawing context is passed on. The list of changed areas is
                     // dropped, so the painter has to be ready to draw the whole preview each
                     // time.
                     canvas.Paint.attach([&w](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) {
                         w.previewCanvas_Paint(g);
                     });
                 }});
    // Though the box lies in the canvas, its position is given in window coordinates: against the
    // canvas at 245, 80 it sits 10 in and 10 down. Read as an offset within the canvas, 255 plus
    // its width of 92 would run past the 334 available. Moving the canvas means moving this row as
    // well.
    t.push_back(checkBox({.name = "viewAtActualSize", .parent = "previewCanvas", .left = 255, .top = 90, .width = 92, .height = 20},
                         {.caption = "Actual Size"}, &W::viewAtActualSize_Action, [](W& w, kx::ui::CheckBox& box) {
                             // The style is a copy, so changing its font does nothing until it is
                             // set back on the box.
                             kx::ui::TextStyle style = box.textStyle();
                             style.fontName = QStringLiteral("SmallSystem");
                             box.setTextStyle(style);
                             box.Open.attach([&w](Control&) { w.viewAtActualSize_Open(); });
                         }));
    t.push_back(label<W>({.name = "tLabel", .index = 4, .left = 20, .top = 311, .width = 78, .height = 20},
                         {.text = "Scale", .align = TextAlign::Right}));
    // Starts at row 0, Fit within. A change goes to the same handler as the weight and quality
    // popups.
    t.push_back({.name = "sizeScaleMode", .left = 110, .top = 313, .width = 123, .height = 20,
                 .make = make<kx::ui::PopupMenu>(),
                 .handlers = popup({QStringLiteral("Fit within"), QStringLiteral("Cover")}, 0, true, &W::rendering_Change)});
    t.push_back(checkBox({.name = "colorizeImage", .left = 20, .top = 255, .width = 93, .height = 20},
                         {.caption = "Colorize"}, &W::colorizeImage_Action));
    t.push_back({.name = "NSColorWell1", .left = 110, .top = 255, .width = 50, .height = 23,
                 .make = make<NSColorWell>(),
                 .handlers = [](W& w, Control& c) {
                     auto& well = as<NSColorWell>(c);
                     well.setAcceptFocus(false);
                     // The starting colour is set when the well opens, not while the table is
                     // being built.
                     well.Open.attach([](NSColorWell& opened) { opened.radoColor(kx::Color{}); });
                     // A new colour goes through rendering_Change, like the popups that affect the
                     // picture.
                     well.colorChangedEvent.attach([&w](NSColorWell&) { w.rendering_Change(); });
                 }});
    // The position in this list is the index of the check box, so sizeCheckbox(0) is the 16 size
    // and sizeCheckbox(6) is Custom. Inserting a caption shifts every later index. The 14 spaces
    // before "Custom" leave a gap in which the customSize field lies.
    const QStringList captions = {QStringLiteral("16 - Small"),
                                  QStringLiteral("18 - Sidebar, Medium Catalina"),
                                  QStringLiteral("20 - Sidebar, Medium Big Sur"),
                                  QStringLiteral("24 - Sidebar, Large"),
                                  QStringLiteral("26 - Sidebar, App Store"),
                                  QStringLiteral("32 - Toolbar"),
                                  QString(14, QLatin1Char(' ')) + QStringLiteral("Custom")};
    // Rows are 23 apart: index 0 is at top 80 and index 6 at 80 + 23 * 6 = 218, the same top as
    // the customSize field. All share one handler.
    for (int index = 0; index < captions.size(); ++index)
        t.push_back(checkBox<W, TWCheckBox>({.name = "sizeCheckbox", .index = index,
                                             .left = 20, .top = 80 + 23 * index, .width = 213, .height = 20},
                                            {.caption = captions[index]}, &W::sizeCheckbox_Action,
                                            [](W&, TWCheckBox& box) { box.controlSize = 0; }));
    // Placed by hand over the blank part of the Custom caption, at the top of check box 6. If the
    // row spacing or the number of sizes changes, this top must change with it.
    t.push_back({.name = "customSize", .left = 41, .top = 218, .width = 40, .height = 22,
                 .make = make<kx::ui::TextField>(),
                 .handlers = field(QStringLiteral("64"), {}, &W::customSize_TextChange)});
    return t;
}

} // namespace

// Built once, on the first call, and shared by all windows of this class. It therefore holds no
// control or window, only functions that are handed the window when they run.
const std::vector<addSFSymbolWindow::controlRow>& addSFSymbolWindow::controlTable()
{
    static const std::vector<controlRow> table = makeTable();
    return table;
}

addSFSymbolWindow::addSFSymbolWindow()
    : kx::ui::Window(Type::Sheet)
{
    Paint.seal();
    setTitle(QStringLiteral("Untitled"));
    setWidth(600);
    setHeight(454);
    // Equal to the width and height set above, so the fixed positions in the table always have the
    // room they were laid out for.
    setMinimumSize(600, 454);
    setResizeable(false);
    setCloseButton(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    // Creates the controls and runs their setup functions. The accessors look controls up among
    // those built here, so they can't be used earlier in the constructor.
    kx::ui::table::Builder<addSFSymbolWindow>(*this, "addSFSymbolWindow").buildAll(controlTable());
    // The captured window owns this handler list, so the pointer doesn't outlive it. The handler's
    // result is passed back to the menu.
    menuHandlers().add(QStringLiteral("fileSave"), [this](kx::ui::MenuItem&) { return _fileSave_Action(); });
}

addSFSymbolWindow::~addSFSymbolWindow() = default;

// Opens the window without putting it on screen, so its controls can be used unseen.
addSFSymbolWindow* addSFSymbolWindow::make()
{
    auto window = std::make_shared<addSFSymbolWindow>();
    // Kept alive until it closes.
    window->openWithoutShowing();
    // The caller only borrows this pointer: the local shared pointer ends here, and the window
    // lives on just until it closes.
    return window.get();
}

// The link is handed over before the window is shown, so that code run on opening already finds
// it. The save key is installed only once the sheet is up. As in make(), the returned pointer is
// borrowed.
addSFSymbolWindow* addSFSymbolWindow::sheetFor(kx::ui::Window& parent, symbolImageBundleLink link)
{
    auto window = std::make_shared<addSFSymbolWindow>();
    window->setBundleMods(std::move(link));
    window->ShowWithin(parent);
    window->installSaveKey();
    return window.get();
}

// The lookup is by the row's name and index, and is repeated on each call. It is const, yet gives
// a control that can be changed, which lets the accessors below be const as well.
kx::ui::Control& addSFSymbolWindow::named(const char* name, int index) const
{
    return kx::ui::table::named(*this, "addSFSymbolWindow", QString::fromLatin1(name), index);
}

// In these accessors as<> must name the type that the row's make created, or a type it derives
// from.
kx::ui::TextField& addSFSymbolWindow::symbolName() const { return as<kx::ui::TextField>(named("symbolName")); }
kx::ui::PushButton& addSFSymbolWindow::saveButton() const { return as<kx::ui::PushButton>(named("saveButton")); }
kx::ui::PushButton& addSFSymbolWindow::cancelButton() const { return as<kx::ui::PushButton>(named("cancelButton")); }
kx::ui::PushButton& addSFSymbolWindow::helpButton() const { return as<kx::ui::PushButton>(named("helpButton")); }
kx::ui::Label& addSFSymbolWindow::fileName() const { return as<kx::ui::Label>(named("fileName")); }
// Takes 0 for Offset, 1 for Weight, 3 for the "x" and 4 for Scale.
kx::ui::Label& addSFSymbolWindow::tLabel(int index) const { return as<kx::ui::Label>(named("tLabel", index)); }
kx::ui::TextField& addSFSymbolWindow::offsetVertical() const { return as<kx::ui::TextField>(named("offsetVertical")); }
kx::ui::TextField& addSFSymbolWindow::offsetHorizontal() const { return as<kx::ui::TextField>(named("offsetHorizontal")); }
kx::ui::CheckBox& addSFSymbolWindow::resampleImage() const { return as<kx::ui::CheckBox>(named("resampleImage")); }
kx::ui::PopupMenu& addSFSymbolWindow::resampleQuality() const { return as<kx::ui::PopupMenu>(named("resampleQuality")); }
TWWallpaperConcealer& addSFSymbolWindow::TWWC() const { return as<TWWallpaperConcealer>(named("TWWC")); }
kx::ui::ImageWell& addSFSymbolWindow::imagePreview() const { return as<kx::ui::ImageWell>(named("imagePreview")); }
kx::ui::Label& addSFSymbolWindow::imageInfo() const { return as<kx::ui::Label>(named("imageInfo")); }
kx::ui::PopupMenu& addSFSymbolWindow::SFSymbolWeight() const { return as<kx::ui::PopupMenu>(named("SFSymbolWeight")); }
kx::ui::Canvas& addSFSymbolWindow::previewCanvas() const { return as<kx::ui::Canvas>(named("previewCanvas")); }
kx::ui::CheckBox& addSFSymbolWindow::viewAtActualSize() const { return as<kx::ui::CheckBox>(named("viewAtActualSize")); }
kx::ui::PopupMenu& addSFSymbolWindow::sizeScaleMode() const { return as<kx::ui::PopupMenu>(named("sizeScaleMode")); }
kx::ui::CheckBox& addSFSymbolWindow::colorizeImage() const { return as<kx::ui::CheckBox>(named("colorizeImage")); }
NSColorWell& addSFSymbolWindow::NSColorWell1() const { return as<NSColorWell>(named("NSColorWell1")); }
// Takes 0 to 6, in the order of the captions list.
TWCheckBox& addSFSymbolWindow::sizeCheckbox(int index) const { return as<TWCheckBox>(named("sizeCheckbox", index)); }
kx::ui::TextField& addSFSymbolWindow::customSize() const { return as<kx::ui::TextField>(named("customSize")); }
