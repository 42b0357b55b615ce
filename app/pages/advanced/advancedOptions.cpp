#include "app/pages/advanced/advancedOptions.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/NSScroller.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/contentCacheCanvas.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/BackgroundDrawing.h"

#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QIcon>
#include <QPixmap>

#include <functional>

using kx::ui::Control;

namespace {

constexpr int kSheet = -1;   // on the sheet itself, outside the tab panel
constexpr int kGeneral = 0;
constexpr int kCodeSigning = 1;
constexpr int kAssociations = 2;

constexpr qint64 kExteriorFocusRing = 2;

const QString kSmallFont = QStringLiteral("SmallSystem");

enum class Kind { Label, Check, Field, Area, Group, Caution, Icon, Popup, List, Finder };

// One control of the layout: where it lies, what it shows.
struct Placement {
    int tab;
    Kind kind;
    const char* name;
    int index;
    int left, top, width, height;
    const char* text;
    // Labels: bold, small, several lines, right or centred.
    enum Look { Plain = 0, Bold = 1, Small = 2, Lines = 4, RightAligned = 8, Centred = 16, Checked = 32 };
    int look = Plain;
    const char* tooltip = nullptr;
};

using P = Placement;

// The sheet's controls, back to front, in the places of the design (content
// coordinates, also inside the tab panel).
const Placement kLayout[] = {
    {kSheet, Kind::Label, "tLabel", 2, 20, 20, 460, 20, "Advanced Options", P::Bold},
    {kSheet, Kind::Label, "tLabel", 3, 20, 41, 500, 59,
     "These options shouldn't be altered with unless you know what they're going to do, as they can easily cause "
     "failures of various kinds, including the inability for the application to launch or function.",
     P::Lines},

    // "General"
    {kGeneral, Kind::Group, "gBox", 2, 40, 160, 460, 104, ""},
    {kGeneral, Kind::Check, "replaceMachOVersionShould", -1, 50, 143, 357, 20, "Executable minimum macOS && SDK"},
    {kGeneral, Kind::Label, "tLabel", 0, 82, 172, 33, 20, "SDK", P::RightAligned},
    {kGeneral, Kind::Field, "SDKValue", 0, 127, 171, 30, 22, "10", P::Plain,
     "SDK Major version.\rFor macOS 10.14.0, this would be the first component \"10\"."},
    {kGeneral, Kind::Label, "fieldSeperator", 0, 157, 172, 12, 20, "\u2022", P::Centred},
    {kGeneral, Kind::Field, "SDKValue", 1, 169, 171, 30, 22, "14", P::Plain,
     "SDK Minor version.\rFor macOS 10.14.0, this would be the second component \"14\"."},
    {kGeneral, Kind::Label, "fieldSeperator", 1, 199, 172, 12, 20, "\u2022", P::Centred},
    {kGeneral, Kind::Field, "SDKValue", 2, 211, 171, 30, 22, "0", P::Plain,
     "SDK Bug version.\rFor macOS 10.14.0, this would be the last component \"0\"."},
    {kGeneral, Kind::Label, "tLabel", 1, 253, 172, 80, 20, "Min macOS", P::RightAligned},
    {kGeneral, Kind::Field, "minOSValue", 0, 345, 171, 30, 22, "10", P::Plain,
     "Minimum macOS Version - Major.\rFor macOS 10.11.6, this would be the first component \"10\"."},
    {kGeneral, Kind::Label, "fieldSeperator", 2, 375, 172, 12, 20, "\u2022", P::Centred},
    {kGeneral, Kind::Field, "minOSValue", 1, 387, 171, 30, 22, "11", P::Plain,
     "Minimum macOS Version - Minor Version.\rFor macOS 10.11.6, this would be the second component \"11\"."},
    {kGeneral, Kind::Label, "fieldSeperator", 3, 417, 172, 12, 20, "\u2022", P::Centred},
    {kGeneral, Kind::Field, "minOSValue", 2, 428, 171, 30, 22, "6", P::Plain,
     "Minimum macOS Version - Bug Version.\rFor macOS 10.11.6, this would be the last component \"6\"."},
    {kGeneral, Kind::Caution, "cautionIcon", 0, 49, 203, 18, 18, ""},
    {kGeneral, Kind::Label, "tLabel", 4, 72, 201, 419, 20, "Application must be fully tested after altering this value",
     P::Bold},
    {kGeneral, Kind::Label, "tLabel", 5, 72, 223, 419, 33,
     "Alters macOS compatibility behaviour, which may result in crashes, poor performance or unexpected behaviors. "
     "If problems occur, unselect this option.",
     P::Small | P::Lines},
    {kGeneral, Kind::Check, "permissionsReset", -1, 50, 276, 450, 20, "Reset App's Permissions"},
    {kGeneral, Kind::Group, "gBox", 3, 40, 308, 460, 84, "Additional Wrapping Commands"},
    {kGeneral, Kind::Area, "addWrapping", -1, 50, 333, 440, 49, ""},
    {kGeneral, Kind::Group, "gBox", 1, 40, 404, 460, 84, "Additional Notarization Commands"},
    {kGeneral, Kind::Area, "addNotarization", -1, 50, 429, 440, 49, ""},

    // "Code Signing"
    {kCodeSigning, Kind::Label, "Label2", -1, 40, 143, 230, 20, "Additional Code Signing Commands"},
    {kCodeSigning, Kind::Area, "addCodeSigning", -1, 40, 168, 460, 49, ""},
    {kCodeSigning, Kind::Check, "signingUseCertName", -1, 40, 229, 460, 20, "Use certificate name with code signing API"},
    {kCodeSigning, Kind::Label, "tLabel", 6, 63, 249, 447, 16,
     "Lets codesign choose the certificate via name, instead of naming its identity explicitly.", P::Small},
    {kCodeSigning, Kind::Check, "useAppleDeveloperChannelForDebugging", -1, 40, 277, 460, 20,
     "Use Apple Developer channel for debugging App Store applications"},
    {kCodeSigning, Kind::Label, "tLabel", 11, 61, 297, 447, 16,
     "Disable option to debug with the App Store submission certificate", P::Small},
    {kCodeSigning, Kind::Caution, "cautionIcon", 1, 40, 327, 18, 18, ""},
    {kCodeSigning, Kind::Label, "tLabel", 7, 63, 327, 437, 20,
     "Temporarily Force sign Non-Executable files in these locations"},
    {kCodeSigning, Kind::Check, "forcesignMacOS", -1, 63, 352, 439, 20, "      MacOS subfolder"},
    {kCodeSigning, Kind::Icon, "tlabelIcon", 0, 84, 352, 16, 20, ""},
    {kCodeSigning, Kind::Label, "tLabel", 9, 40, 384, 201, 20, "Nested executables entitlements"},
    {kCodeSigning, Kind::Popup, "nestedEntitlements", -1, 253, 386, 180, 20, ""},
    {kCodeSigning, Kind::Label, "tLabel", 10, 40, 416, 201, 20, "Automatically added entitlements"},
    {kCodeSigning, Kind::Icon, "tlabelIcon", 1, 64, 441, 16, 20, ""},
    {kCodeSigning, Kind::Label, "Label1", -1, 88, 441, 40, 20, "Rado"},
    {kCodeSigning, Kind::Check, "autoAddEntitlementsRadoScript", -1, 160, 441, 110, 20, "RadoScript", P::Checked},
    {kCodeSigning, Kind::Check, "autoAddEntitlementsRadoHTMLViewer", -1, 282, 441, 110, 20, "HTMLViewer", P::Checked},
    {kCodeSigning, Kind::Check, "autoAddEntitlementsElectron", -1, 63, 466, 118, 20, "Electron", P::Checked},

    // "Associations"
    {kAssociations, Kind::List, "associationsList", -1, 40, 143, 460, 313, ""},
    {kAssociations, Kind::Finder, "showInFinder", -1, 40, 468, 16, 16, ""},
};

QString designText(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

advancedOptions::advancedOptions()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Advanced"));
    setWidth(540);
    setHeight(554);
    setMinimumSize(540, 554);
    setMaximumSize(540, 554);
    setResizeable(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    buildControls();
}

advancedOptions::~advancedOptions()
{
    if (m_popover)
        m_popover->action = nullptr;
}

namespace {

using Row = kx::ui::table::Row<advancedOptions>;
using kx::ui::table::as;

// What a layout row's kind makes, and its design properties.
std::function<std::unique_ptr<Control>()> makerOf(Kind kind)
{
    switch (kind) {
    case Kind::Label: return kx::ui::table::make<kx::ui::Label>();
    case Kind::Check: return kx::ui::table::make<kx::ui::CheckBox>();
    case Kind::Field: return kx::ui::table::make<kx::ui::TextField>();
    case Kind::Area: return kx::ui::table::make<kx::ui::TextArea>();
    case Kind::Group: return kx::ui::table::make<kx::ui::GroupBox>();
    case Kind::Caution:
    case Kind::Icon: return kx::ui::table::make<iconWell>();
    case Kind::Popup: return kx::ui::table::make<kx::ui::PopupMenu>();
    case Kind::List: return kx::ui::table::make<TWListboxAquaContentList>();
    case Kind::Finder: return kx::ui::table::make<TWPushButton>();
    }
    return nullptr;
}

std::function<void(Control&)> settingsOf(const Placement& place)
{
    const QString text = designText(place.text);
    const int look = place.look;
    switch (place.kind) {
    case Kind::Label:
        return kx::ui::table::set<kx::ui::Label>([text, look](kx::ui::Label& label) {
            label.setText(text);
            label.setBold(look & P::Bold);
            label.setMultiline(look & P::Lines);
            if (look & P::Small)
                label.setFontName(kSmallFont);
            if (look & P::RightAligned)
                label.setTextAlign(kx::ui::TextAlign::Right);
            if (look & P::Centred)
                label.setTextAlign(kx::ui::TextAlign::Center);
        });
    case Kind::Check:
        return kx::ui::table::set<kx::ui::CheckBox>([text, look](kx::ui::CheckBox& box) {
            box.setCaption(text);
            box.setValue(look & P::Checked);
        });
    case Kind::Field: {
        const QString tooltip = designText(place.tooltip);
        return kx::ui::table::set<kx::ui::TextField>([text, tooltip](kx::ui::TextField& field) {
            field.setHint(text);
            field.setHelpTag(tooltip);
            field.setTextAlign(kx::ui::TextAlign::Center);
            field.setHasBorder(true);
            field.setMaximumCharactersAllowed(2);
            field.setAllowSpellChecking(false);
        });
    }
    case Kind::Area:
        return kx::ui::table::set<kx::ui::TextArea>([](kx::ui::TextArea& textArea) {
            textArea.setStyled(true);
            textArea.setAllowSpellChecking(true);
            textArea.setAllowTabs(false);
            textArea.setScrollbarVertical(true);
            textArea.setScrollbarHorizontal(false);
            textArea.setHasBorder(true);
        });
    case Kind::Group:
        return kx::ui::table::set<kx::ui::GroupBox>([text](kx::ui::GroupBox& box) { box.setCaption(text); });
    case Kind::Popup:
        return kx::ui::table::set<kx::ui::PopupMenu>([](kx::ui::PopupMenu& popup) {
            popup.AddRow(QStringLiteral("Automatic"));
            popup.AddRow(QStringLiteral("-"));
            popup.AddRow(QStringLiteral("Inheritance Plus"));
            popup.AddRow(QStringLiteral("Inheritance"));
            popup.AddRow(QStringLiteral("Main Entitlements"));
            popup.AddRow(QStringLiteral("None"));
            popup.setSelectedRowIndex(0);
        });
    case Kind::List:
        return kx::ui::table::set<TWListboxAquaContentList>([](TWListboxAquaContentList& list) {
            list.setColumnCount(2);
            list.setInitialValue(QStringLiteral("Bundle Identifier\t "));
            list.setHasHeading(true);
            list.setColumnWidths(QStringLiteral("*, 24"));
            list.setRowHeight(20);
            list.setSelectionType(kx::ui::ListBox::SelectionType::Multiple);
            list.setBackgroundStyle(TWListboxForAqua::backgroundStyleValues(1));
            list.setBorderStyle(TWListboxForAqua::borderStyleValues(0));
            list.setRowStyle(TWListboxForAqua::rowStyleValues(2));
            list.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
            list.setRemoveColumnIndex(1);
            list.setWallpaperTinting(TWListboxForAqua::wallpaperTintingValues(0));
            list.setHighlightRowID(0);
        });
    case Kind::Finder:
        return kx::ui::table::set<TWPushButton>([](TWPushButton& button) {
            button.border = Tarnkit::borderless;
            button.controlSize = 0;
            button.destructive = false;
        });
    case Kind::Caution:
    case Kind::Icon: return nullptr;
    }
    return nullptr;
}

} // namespace

// What the sheet attaches to a layout row's control (its members are the
// sheet's own).
struct advancedOptions::tableParts {
    static Row::Handlers handlersOf(Kind kind, int index);
};

Row::Handlers advancedOptions::tableParts::handlersOf(Kind kind, int index)
{
    using W = advancedOptions;
    switch (kind) {
    case Kind::Label:
    case Kind::Group: return nullptr;
    case Kind::Check:
        return [](W& w, Control& c) { as<kx::ui::CheckBox>(c).Action.attach([&w](Control&) { w.changed(); }); };
    case Kind::Field:
        return [](W& w, Control& c) {
            auto* raw = &as<kx::ui::TextField>(c);
            raw->TextChange.attach([&w, raw](Control&) {
                // Two digit places: anything else typed is dropped.
                QString digits;
                for (const QChar ch : raw->text())
                    if (ch.isDigit() && ch.unicode() < 128)
                        digits += ch;
                if (digits != raw->text()) {
                    raw->setText(digits);
                    return;
                }
                w.changed();
            });
        };
    case Kind::Area:
        return [](W& w, Control& c) {
            auto& textArea = as<kx::ui::TextArea>(c);
            textArea.TextChange.attach([&w](Control&) { w.changed(); });
            textArea.Open.attach([](Control& opened) {
                kx::ns::sendMessage(opened.handle(), "setFocusRingType:", {kExteriorFocusRing});
            });
        };
    case Kind::Caution:
        return [](W&, Control& c) {
            as<iconWell>(c).Open.attach([](iconWell& opened) {
                opened.setNSImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution")));
            });
        };
    case Kind::Icon:
        return [index](W&, Control& c) {
            as<iconWell>(c).Open.attach([index](iconWell& opened) {
                kx::ns::Object* image = nullptr;
                if (index == 0)
                    image = AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder"));
                else if (index == 1)
                    image = AppKit::NSImageForBundleIdentifier(QStringLiteral("com.rado.rado"));
                opened.setNSImage(image);
            });
        };
    case Kind::Popup:
        return [](W& w, Control& c) {
            auto& popup = as<kx::ui::PopupMenu>(c);
            w.mnestedEntitlements = &popup;
            popup.Open.attach([&w](Control&) { w.nestedEntitlements_Open(); });
            popup.Change.attach([&w](Control&) {
                if (w.updating != 0)
                    w.m_nestedChosen = true;
                w.changed();
            });
        };
    case Kind::List:
        return [](W& w, Control& c) {
            auto& list = as<TWListboxAquaContentList>(c);
            w.massociationsList = &list;
            list.Open.attach([&w](Control&) { w.associationsList_Open(); });
            list.DropObject.attach([&w](Control&, kx::ui::DragItem& drag, int action) {
                w.associationsList_DropObject(drag, action);
            });
            list.confirmDelete.attach([&w](TWListboxAquaContentList&) { w.associationsList_confirmDelete(); });
            list.cancelRemove.attach([&w](TWListboxAquaContentList&, int row) { return w.associationsList_cancelRemove(row); });
        };
    case Kind::Finder:
        return [](W& w, Control& c) {
            auto& button = as<TWPushButton>(c);
            w.mshowInFinder = &button;
            button.Open.attach([](TWPushButton& opened) {
                // The follow-link arrow, scaled down to the button, never up.
                opened.setBordered(false);
                kx::ns::Object* image =
                    AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
                const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image)));
                if (!picture.isNull())
                    opened.setImage(QIcon(QPixmap::fromImage(picture)));
            });
            button.Action.attach([&w](Control&) { w.showInFinder_Action(); });
        };
    }
    return nullptr;
}

// The sheet's rows: its heading and explanation, the tab panel, the layout
// rows on their tabs, then the buttons and the never-shown helpers.
const kx::ui::table::Rows<advancedOptions>& advancedOptions::controlTable()
{
    static const kx::ui::table::Rows<advancedOptions> table = [] {
        using W = advancedOptions;
        kx::ui::table::Rows<W> t;
        bool panelMade = false;
        for (const Placement& place : kLayout) {
            if (place.tab != kSheet && !panelMade) {
                panelMade = true;
                // The tab panel comes after the sheet's heading and explanation.
                t.push_back({.name = "TabPanel1", .left = 20, .top = 105, .width = 500, .height = 397,
                             .make = [] {
                                 return std::make_unique<kx::ui::TabPanel>(QStringList{
                                     QStringLiteral("General"), QStringLiteral("Code Signing"), QStringLiteral("Associations")});
                             },
                             .handlers = [](W& w, Control& c) {
                                 w.mTabPanel1 = &as<kx::ui::TabPanel>(c);
                                 w.mTabPanel1->setValue(0);
                             }});
            }
            t.push_back({.name = place.name, .index = place.index,
                         .parent = place.tab == kSheet ? nullptr : "TabPanel1", .page = place.tab == kSheet ? -1 : place.tab,
                         .left = place.left, .top = place.top, .width = place.width, .height = place.height,
                         .make = makerOf(place.kind),
                         .settings = settingsOf(place),
                         .handlers = tableParts::handlersOf(place.kind, place.index)});
        }
        const auto button = [](const char* name, int left, int top, int width, Row::Handlers handlers) {
            return Row{.name = name, .left = left, .top = top, .width = width, .height = 20,
                       .make = kx::ui::table::make<kx::ui::PushButton>(), .handlers = std::move(handlers)};
        };
        t.push_back(button("helpButton", 20, 522, 20, [](W& w, Control& c) {
            w.mhelpButton = &as<kx::ui::PushButton>(c);
            w.mhelpButton->setCaption(QString());
            w.mhelpButton->setButtonStyle(kx::ui::PushButton::Style::Help);
            w.mhelpButton->Action.attach([&w](Control&) { w.helpButton_Action(); });
        }));
        t.push_back(button("cancelButton", 348, 514, 80, [](W& w, Control& c) {
            w.mcancelButton = &as<kx::ui::PushButton>(c);
            w.mcancelButton->setCaption(QStringLiteral("Cancel"));
            w.mcancelButton->setCancel(true);
            w.mcancelButton->Action.attach([&w](Control&) { w.cancelButton_Action(); });
        }));
        t.push_back(button("saveButton", 440, 514, 80, [](W& w, Control& c) {
            w.msaveButton = &as<kx::ui::PushButton>(c);
            w.msaveButton->setCaption(QStringLiteral("Save"));
            w.msaveButton->setDefault(true);
            w.msaveButton->Action.attach([&w](Control&) { w.saveButton_Action(); });
        }));
        // Wholly above the content: never shows.
        t.push_back({.name = "contentCacheCanvas1", .left = 0, .top = -133, .width = 100, .height = 100,
                     .make = kx::ui::table::make<contentCacheCanvas>()});
        t.push_back({.name = "TWWC", .hasFrame = false, .make = kx::ui::table::make<TWWallpaperConcealer>()});
        return t;
    }();
    return table;
}

void advancedOptions::buildControls()
{
    kx::ui::table::Builder<advancedOptions>(*this, "advancedOptions").buildAll(controlTable());
}

Control* advancedOptions::control(const QString& name, int index) const
{
    return findControl(name, index);
}

kx::ui::CheckBox* advancedOptions::check(const char* name) const
{
    return dynamic_cast<kx::ui::CheckBox*>(findControl(QString::fromLatin1(name)));
}

kx::ui::TextField* advancedOptions::SDKValue(int index) const
{
    return dynamic_cast<kx::ui::TextField*>(findControl(QStringLiteral("SDKValue"), index));
}

kx::ui::TextField* advancedOptions::minOSValue(int index) const
{
    return dynamic_cast<kx::ui::TextField*>(findControl(QStringLiteral("minOSValue"), index));
}

kx::ui::TextArea* advancedOptions::area(const char* name) const
{
    return dynamic_cast<kx::ui::TextArea*>(findControl(QString::fromLatin1(name)));
}

void advancedOptions::changed()
{
    if (updating == 1)
        updating = 2;
}

void advancedOptions::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    // The top edge lies just above the content; left, right and bottom show.
    g.setDrawingColor(macOSThemeColors::windowFrameColor());
    g.DrawRectangle(0, -1, g.Width(), g.Height() + 1);
    kx::ui::Window::Event_Paint(g, areas);
}
