// The symbol image window's design: its one control table, the two control
// arrays, the accessors and the File menu's Save binding.
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/kit/ControlTables.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/menus/PopupMenu.h"

namespace {

using W = addSFSymbolWindow;
using kx::ui::Control;

using controlTables::make;
using controlTables::as;

// A label's fixed text and alignment (0 left, 2 centre, 3 right).
std::function<void(W&, Control&)> label(const QString& text, int align = 0)
{
    return [=](W&, Control& c) {
        as<kx::ui::Label>(c).setText(text);
        as<kx::ui::Label>(c).setTextAlign(align);
    };
}

// A bordered text field whose changes go to `handler`.
std::function<void(W&, Control&)> field(const QString& text, const QString& hint, void (W::*handler)())
{
    return [=](W& w, Control& c) {
        auto& f = as<kx::ui::TextField>(c);
        f.setHasBorder(true);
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
        field(QStringLiteral("0%"), {}, &W::offset_TextChange)(w, c);
        c.MouseEnter.attach([&w](Control&) { w.setMouseIsWithinPreview(true); });
        c.MouseExit.attach([&w](Control&) { w.setMouseIsWithinPreview(false); });
    };
}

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

std::function<void(W&, Control&)> checkBox(const QString& caption, void (W::*handler)())
{
    return [=](W& w, Control& c) {
        auto& b = as<kx::ui::CheckBox>(c);
        b.setCaption(caption);
        b.Action.attach([&w, handler](Control&) { (w.*handler)(); });
    };
}

std::function<void(W&, Control&)> sizeBox(const QString& caption)
{
    return [=](W& w, Control& c) {
        auto& b = as<TWCheckBox>(c);
        b.setCaption(caption);
        b.controlSize = 0;
        b.Action.attach([&w](Control& s) { w.sizeCheckbox_Action(as<TWCheckBox>(s)); });
    };
}

std::vector<W::controlRow> makeTable()
{
    std::vector<W::controlRow> t;
    t.push_back({"symbolName", -1, nullptr, 198, 20, 265, 22, make<kx::ui::TextField>(),
                 field({}, QStringLiteral("Symbol Name"), &W::symbolName_TextChange)});
    t.push_back({"saveButton", -1, nullptr, 500, 414, 80, 20, make<kx::ui::PushButton>(), [](W& w, Control& c) {
                     auto& b = as<kx::ui::PushButton>(c);
                     b.setCaption(QStringLiteral("Save"));
                     b.setDefault(true);
                     b.setEnabled(false);
                     b.Action.attach([&w](Control&) { w.saveButton_Action(); });
                 }});
    t.push_back({"cancelButton", -1, nullptr, 408, 414, 80, 20, make<kx::ui::PushButton>(), [](W& w, Control& c) {
                     auto& b = as<kx::ui::PushButton>(c);
                     b.setCaption(QStringLiteral("Cancel"));
                     b.setCancel(true);
                     b.Action.attach([&w](Control&) { w.cancelButton_Action(); });
                 }});
    t.push_back({"helpButton", -1, nullptr, 560, 29, 20, 20, make<kx::ui::PushButton>(), [](W& w, Control& c) {
                     auto& b = as<kx::ui::PushButton>(c);
                     b.setButtonStyle(kx::ui::PushButton::Style::Help);
                     b.Action.attach([&w](Control&) { w.helpButton_Action(); });
                 }});
    t.push_back({"fileName", -1, nullptr, 20, 412, 335, 20, make<kx::ui::Label>(),
                 [](W&, Control& c) { as<kx::ui::Label>(c).setSelectable(true); }});
    t.push_back({"tLabel", 0, nullptr, 48, 367, 50, 20, make<kx::ui::Label>(), label(QStringLiteral("Offset"), 3)});
    t.push_back({"offsetVertical", -1, nullptr, 183, 366, 50, 22, make<kx::ui::TextField>(), offsetField()});
    t.push_back({"offsetHorizontal", -1, nullptr, 110, 366, 50, 22, make<kx::ui::TextField>(), offsetField()});
    t.push_back({"resampleImage", -1, nullptr, 20, 339, 93, 20, make<kx::ui::CheckBox>(),
                 checkBox(QStringLiteral("Resample"), &W::resampleImage_Action)});
    t.push_back({"resampleQuality", -1, nullptr, 110, 341, 123, 20, make<kx::ui::PopupMenu>(),
                 popup({QStringLiteral("Smooth"), QStringLiteral("Medium"), QStringLiteral("Sharp")}, 0, false,
                       &W::rendering_Change)});
    t.push_back({"TWWC", -1, nullptr, 0, 0, 0, 0, make<TWWallpaperConcealer>(), [](W&, Control& c) {
                     auto& concealer = as<TWWallpaperConcealer>(c);
                     concealer.disable = false;
                     concealer.forceForThisWindow(false);
                 }});
    t.push_back({"imagePreview", -1, nullptr, 138, 20, 48, 48, make<kx::ui::ImageWell>(),
                 [](W& w, Control& c) { c.Open.attach([&w](Control&) { w.imagePreview_Open(); }); }});
    t.push_back({"imageInfo", -1, nullptr, 206, 46, 249, 20, make<kx::ui::Label>(), [](W& w, Control& c) {
                     auto& l = as<kx::ui::Label>(c);
                     l.setText(QStringLiteral("Size"));
                     l.setFontName(QStringLiteral("SmallSystem"));
                     c.Open.attach([&w](Control&) { w.imageInfo_Open(); });
                 }});
    t.push_back({"SFSymbolWeight", -1, nullptr, 110, 285, 123, 20, make<kx::ui::PopupMenu>(), [](W& w, Control& c) {
                     popup({QStringLiteral("Black"), QStringLiteral("Heavy"), QStringLiteral("Bold"), QStringLiteral("SemiBold"),
                            QStringLiteral("Medium"), QStringLiteral("Regular"), QStringLiteral("Light"), QStringLiteral("Thin"),
                            QStringLiteral("UltraLight")},
                           5, true, &W::rendering_Change)(w, c);
                     c.Open.attach([&w](Control&) { w.SFSymbolWeight_Open(); });
                 }});
    t.push_back({"tLabel", 1, nullptr, 20, 283, 78, 20, make<kx::ui::Label>(), label(QStringLiteral("Weight"), 3)});
    t.push_back({"tLabel", 3, nullptr, 159, 367, 27, 20, make<kx::ui::Label>(), label(QStringLiteral("x"), 2)});
    t.push_back({"previewCanvas", -1, nullptr, 245, 80, 334, 320, make<kx::ui::Canvas>(), [](W& w, Control& c) {
                     auto& canvas = as<kx::ui::Canvas>(c);
                     canvas.setTransparent(true);
                     canvas.setAcceptFocus(false);
                     canvas.MouseEnter.attach([&w](Control&) { w.setMouseIsWithinPreview(true); });
                     canvas.MouseExit.attach([&w](Control&) { w.setMouseIsWithinPreview(false); });
                     canvas.Paint.attach([&w](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) {
                         w.previewCanvas_Paint(g);
                     });
                 }});
    t.push_back({"viewAtActualSize", -1, "previewCanvas", 255, 90, 92, 20, make<kx::ui::CheckBox>(), [](W& w, Control& c) {
                     checkBox(QStringLiteral("Actual Size"), &W::viewAtActualSize_Action)(w, c);
                     kx::ui::TextStyle style = as<kx::ui::CheckBox>(c).textStyle();
                     style.fontName = QStringLiteral("SmallSystem");
                     as<kx::ui::CheckBox>(c).setTextStyle(style);
                     c.Open.attach([&w](Control&) { w.viewAtActualSize_Open(); });
                 }});
    t.push_back({"tLabel", 4, nullptr, 20, 311, 78, 20, make<kx::ui::Label>(), label(QStringLiteral("Scale"), 3)});
    t.push_back({"sizeScaleMode", -1, nullptr, 110, 313, 123, 20, make<kx::ui::PopupMenu>(),
                 popup({QStringLiteral("Fit within"), QStringLiteral("Cover")}, 0, true, &W::rendering_Change)});
    t.push_back({"colorizeImage", -1, nullptr, 20, 255, 93, 20, make<kx::ui::CheckBox>(),
                 checkBox(QStringLiteral("Colorize"), &W::colorizeImage_Action)});
    t.push_back({"NSColorWell1", -1, nullptr, 110, 255, 50, 23, make<NSColorWell>(), [](W& w, Control& c) {
                     auto& well = as<NSColorWell>(c);
                     well.setAcceptFocus(false);
                     well.Open.attach([](NSColorWell& opened) { opened.radoColor(kx::Color{}); });
                     well.colorChangedEvent.attach([&w](NSColorWell&) { w.rendering_Change(); });
                 }});
    const QStringList captions = {QStringLiteral("16 - Small"),
                                  QStringLiteral("18 - Sidebar, Medium Catalina"),
                                  QStringLiteral("20 - Sidebar, Medium Big Sur"),
                                  QStringLiteral("24 - Sidebar, Large"),
                                  QStringLiteral("26 - Sidebar, App Store"),
                                  QStringLiteral("32 - Toolbar"),
                                  QString(14, QLatin1Char(' ')) + QStringLiteral("Custom")};
    for (int index = 0; index < captions.size(); ++index)
        t.push_back({"sizeCheckbox", index, nullptr, 20, 80 + 23 * index, 213, 20, make<TWCheckBox>(), sizeBox(captions[index])});
    t.push_back({"customSize", -1, nullptr, 41, 218, 40, 22, make<kx::ui::TextField>(),
                 field(QStringLiteral("64"), {}, &W::customSize_TextChange)});
    return t;
}

} // namespace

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
    setMinimumSize(600, 454);
    setResizeable(false);
    setCloseButton(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    for (const controlRow& row : controlTable()) {
        std::unique_ptr<Control> made = row.make();
        made->setName(QString::fromLatin1(row.name));
        if (row.index >= 0)
            made->setIndex(row.index);
        made->setFrame(row.left, row.top, row.width, row.height);
        Control* placed = row.parent ? named(row.parent).addControl(std::move(made)) : addControl(std::move(made));
        row.settings(*this, *placed);
    }
    menuHandlers().add(QStringLiteral("fileSave"), [this](kx::ui::MenuItem&) { return _fileSave_Action(); });
}

addSFSymbolWindow::~addSFSymbolWindow() = default;

addSFSymbolWindow* addSFSymbolWindow::make()
{
    auto window = std::make_shared<addSFSymbolWindow>();
    // Kept alive until it closes.
    window->openWithoutShowing();
    return window.get();
}

addSFSymbolWindow* addSFSymbolWindow::sheetFor(kx::ui::Window& parent, symbolImageBundleLink link)
{
    auto window = std::make_shared<addSFSymbolWindow>();
    window->setBundleMods(std::move(link));
    window->ShowWithin(parent);
    return window.get();
}

kx::ui::Control& addSFSymbolWindow::named(const char* name, int index) const
{
    return controlTables::named(*this, "addSFSymbolWindow", QString::fromLatin1(name), index);
}

kx::ui::TextField& addSFSymbolWindow::symbolName() const { return as<kx::ui::TextField>(named("symbolName")); }
kx::ui::PushButton& addSFSymbolWindow::saveButton() const { return as<kx::ui::PushButton>(named("saveButton")); }
kx::ui::PushButton& addSFSymbolWindow::cancelButton() const { return as<kx::ui::PushButton>(named("cancelButton")); }
kx::ui::PushButton& addSFSymbolWindow::helpButton() const { return as<kx::ui::PushButton>(named("helpButton")); }
kx::ui::Label& addSFSymbolWindow::fileName() const { return as<kx::ui::Label>(named("fileName")); }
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
TWCheckBox& addSFSymbolWindow::sizeCheckbox(int index) const { return as<TWCheckBox>(named("sizeCheckbox", index)); }
kx::ui::TextField& addSFSymbolWindow::customSize() const { return as<kx::ui::TextField>(named("customSize")); }
