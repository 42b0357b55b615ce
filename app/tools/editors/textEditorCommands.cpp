// The credits editor's menu commands and the formatting controls of its
// toolbar: the text-style fonts and system colours applied to the selection,
// the theme switch and the width cycle of the text area.
#include "app/tools/editors/textEditor.h"

#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"

#include "shared/bridge/OSObject.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/MessageDialog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QTextCursor>

#include <cmath>

namespace {

using kx::ui::FontRole;
using kx::ui::appkit::NSColor;
using kx::ui::appkit::NSFont;

// These are the names of AppKit constants, not their values; systemFontsMenu_Open looks each one
// up at run time. Their order is the order of the menu rows, and each name must begin with
// NSFontTextStyle, because that prefix is cut off to make the caption.
constexpr const char* kTextStyles[] = {
    "NSFontTextStyleLargeTitle", "NSFontTextStyleTitle1",      "NSFontTextStyleTitle2", "NSFontTextStyleTitle3",
    "NSFontTextStyleHeadline",   "NSFontTextStyleSubheadline", "NSFontTextStyleBody",   "NSFontTextStyleCallout",
    "NSFontTextStyleFootnote",   "NSFontTextStyleCaption1",    "NSFontTextStyleCaption2",
};

// A font row that is not a text style: the caption for the menu and the NSFont class method that
// makes the font. The method must take one argument, the size.
struct NamedFont {
    const char* caption;
    const char* selector;
};
constexpr NamedFont kNamedFonts[] = {
    {"Control Content", "controlContentFontOfSize:"}, {"Label", "labelFontOfSize:"},
    {"Menu", "menuFontOfSize:"},                      {"MenuBar", "menuBarFontOfSize:"},
    {"Message", "messageFontOfSize:"},                {"Palette", "paletteFontOfSize:"},
    {"TitleBar", "titleBarFontOfSize:"},              {"ToolTips", "toolTipsFontOfSize:"},
};

// A colour row: its caption and the NSColor class method that returns the colour. The method is
// called without arguments.
struct NamedColor {
    const char* caption;
    const char* selector;
};
constexpr NamedColor kColors[] = {
    {"Label", "labelColor"},          {"Secondary Label", "secondaryLabelColor"},
    {"Tertiary Label", "tertiaryLabelColor"}, {"Quaternary Label", "quaternaryLabelColor"},
    {"Text", "textColor"},            {"Placeholder Text", "placeholderTextColor"},
};

// Segment 1 shows the inward symbol while the next press makes the text area narrower, and the
// outward one when the next press gives it the full width again.
const char* const kInwardSymbol = "rectangle.portrait.arrowtriangle.2.inward";
const char* const kOutwardSymbol = "rectangle.portrait.arrowtriangle.2.outward";

// Sends a message to a class found by name at run time. An unknown class gives null instead of a
// failure, so callers must be ready for a missing font or colour.
kx::ns::Object* classMessage(const char* className, const char* selector, const QVariantList& arguments = {})
{
    const kx::ns::Class* cls = kx::ns::Class::named(QString::fromLatin1(className));
    return cls ? kx::ns::objectFromValue(kx::ns::sendMessage(cls, selector, arguments)) : nullptr;
}

// "13", "10.5": no trailing zeros, no point for a whole size.
QString pointSizeText(double size)
{
    return QString::number(size, 'g', 10);
}

// The row's title in its font and colour on the native item.
void setAttributedTitle(kx::ui::PopupMenu& menu, int row, const QString& text, kx::ns::Object* font, kx::ns::Object* color)
{
    const kx::ns::Ref<kx::ns::Object> title = Tarnkit::NSAttributedString(text, font, color, nullptr);
    kx::ui::MenuItem* item = menu.itemAtIndex(row);
    // Without a title or an item the row simply keeps the plain text that AddRow gave it.
    if (!title || !item)
        return;
    kx::ns::sendMessage(item->handle(), "setAttributedTitle:", {kx::ns::objectValue(title)});
}

// Adds a row that carries the object it applies. The object travels in the row's tag, and
// applyToSelection takes it from there when the row is chosen, so no second lookup by caption is
// needed. The font and colour arguments affect just the look of the row.
void addTaggedRow(kx::ui::PopupMenu& menu, const QString& text, kx::ns::Object* object, kx::ns::Object* font,
                  kx::ns::Object* color)
{
    menu.AddRow(text);
    const int row = menu.LastAddedRowIndex();
    if (!object) {
        // Nothing to apply: the row cannot be chosen, so the text stays unharmed.
        menu.setRowEnabled(row, false);
        return;
    }
    menu.setRowTagAt(row, kx::Variant::fromObject(std::make_shared<Foundation::OSObject>(object, true)));
    setAttributedTitle(menu, row, text, font, color);
}

} // namespace

// ---- menus ----

void textEditor::AddMenuHandlers()
{
    kx::ui::MenuHandlers& handlers = menuHandlers();
    // Makes a handler that sends the selector to the native window, with the window itself as the
    // sender. The inner lambda keeps the pointer and not a copy of the text, so pass string
    // literals, which live as long as the program.
    const auto tab = [this](const char* selector) {
        return [this, selector](kx::ui::MenuItem&) {
            kx::ns::sendMessage(handle(), selector, {kx::ns::handleValue(handle())});
            return true;
        };
    };
    handlers.add(QStringLiteral("FileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
    handlers.add(QStringLiteral("FileSave"), [this](kx::ui::MenuItem&) {
        // The result is dropped on purpose of the command: it returns true whether or not the text
        // was written.
        performSave(false);
        return true;
    });
    handlers.add(QStringLiteral("ViewNextTab"), tab("selectNextTab:"));
    handlers.add(QStringLiteral("ViewPreviousTab"), tab("selectPreviousTab:"));
    handlers.add(QStringLiteral("ViewMoveTabtoWindow"), tab("moveTabToNewWindow:"));
    handlers.add(QStringLiteral("FileSaveAs"), [this](kx::ui::MenuItem&) {
        performSave(true);
        return true;
    });
    handlers.add(QStringLiteral("EditEditWithTextEdit"), [this](kx::ui::MenuItem&) { return editWithTextEdit(); });
    handlers.add(QStringLiteral("FileShowinFinder"), [this](kx::ui::MenuItem&) {
        // The place is asked for at each use and not remembered, because the file may have been
        // moved, renamed or lost since the window opened.
        const kx::FileItem file = fileOnDisk();
        if (!file.isNull())
            Tarnkit::showInFinder(file);
        return true;
    });
    handlers.add(QStringLiteral("EditPasteAndMatchStyle"), [this](kx::ui::MenuItem&) { return pasteAndMatchStyle(); });
    // Find and Find Next show and step the text's own find bar.
    handlers.add(QStringLiteral("EditFind"), [this](kx::ui::MenuItem&) {
        if (kx::ui::StyledText* styled = m_text->styledText())
            styled->performTextFinderAction(1);
        return true;
    });
    handlers.add(QStringLiteral("EditFindNext"), [this](kx::ui::MenuItem&) {
        if (kx::ui::StyledText* styled = m_text->styledText())
            styled->performTextFinderAction(2);
        return true;
    });
}

void textEditor::Event_EnableMenuItems()
{
    if (kx::ui::MenuBar* bar = menuBar()) {
        // A name that the menu bar does not have is skipped, so this also works with a bar that
        // lacks some of the items.
        const auto enable = [bar](const char* name) {
            if (kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name)))
                item->setEnabled(true);
        };
        enable("FileSave");
        enable("FileSaveAs");
        if (!fileOnDisk().isNull())
            enable("FileShowinFinder");
        kx::ui::Clipboard clipboard;
        if (clipboard.textAvailable())
            enable("EditPasteandMatchStyle");
        clipboard.close();
    }
    kx::ui::Window::Event_EnableMenuItems();
}

bool textEditor::pasteAndMatchStyle()
{
    kx::ui::Clipboard clipboard;
    const QString text = clipboard.text();
    clipboard.close();
    kx::ui::StyledText* styled = m_text->styledText();
    // With no styled text or view there is nowhere to insert, and the command ends without a
    // change.
    if (!styled || !styled->view())
        return true;
    // Plain characters in the style at the insertion point.
    QTextCursor cursor = styled->view()->textCursor();
    // Inserting through the cursor replaces a selection, if there is one, and uses the cursor's
    // own character format. The cursor is a copy, so it must be handed back to the view, or the
    // visible insertion point would not follow the new text.
    cursor.insertText(text);
    styled->view()->setTextCursor(cursor);
    return true;
}

// Hands the file on disk to the other application. Text that has not been saved lives in the text
// area alone, so it is not in what opens there, and a window without a file can just ask for a
// save.
bool textEditor::editWithTextEdit()
{
    const kx::FileItem file = fileOnDisk();
    if (file.isNull()) {
        kx::MessageDialog box;
        box.message = QStringLiteral("Please save the file first.");
        if (const auto interaction = kx::ui::Interaction::current())
            interaction->showMessageDialog(box, widget());
        return true;
    }
    const auto* workspace = AppKit::Workspace::sharedWorkspace();
    const kx::ns::Ref<kx::ns::Url> application =
        workspace ? workspace->URLForApplicationWithBundleIdentifier(QStringLiteral("com.apple.textEdit")) : nullptr;
    QString error;
    // When the application was not found, nothing was tried and there is no error text, so the
    // message goes out with an empty explanation.
    if (!application || !Tarnkit::openWithApplication(file, application.get(), error))
        Tarnkit::msgBoxError(QStringLiteral("There was a problem opening the file in Text Edit"), application ? error : QString(),
                             QStringLiteral("textEditor.EditEditWithTextEdit"));
    return true;
}

// ---- formatting controls ----

void textEditor::systemFontsMenu_Open()
{
    m_fonts->setPullsDown(true);
    kx::ns::Object* rowColor = classMessage("NSColor", "controlTextColor");
    for (const char* style : kTextStyles) {
        // The constant's value is read from the framework, since the message needs the value and
        // the table holds just the name.
        const QString constant = Tarnkit::constantString(QString::fromLatin1(style), QStringLiteral("Cocoa"));
        auto* font = dynamic_cast<NSFont*>(classMessage("NSFont", "preferredFontForTextStyle:options:", {constant, QVariant()}));
        // The prefix has 15 characters, so "NSFontTextStyleTitle1" leaves "Title1". With a font of
        // 15 points the row reads "Title1 @ 15 pt"; without a font it reads "Title1 @ 0 pt" and is
        // disabled by addTaggedRow.
        const QString name = QString::fromLatin1(style).mid(int(qstrlen("NSFontTextStyle")));
        const QString text = name + QStringLiteral(" @ ") + (font ? pointSizeText(font->pointSize()) : QStringLiteral("0")) + QStringLiteral(" pt");
        // The font is passed twice: first as the object that the row applies, then as the font
        // that its title is drawn in.
        addTaggedRow(*m_fonts, text, font, font, rowColor);
    }
    m_fonts->AddSeparator();
    for (const NamedFont& named : kNamedFonts) {
        // AppKit takes a size of zero as a request for the default size of that kind of font, and
        // the caption then shows the size that came back.
        auto* font = dynamic_cast<NSFont*>(classMessage("NSFont", named.selector, {0.0}));
        const QString text = QString::fromLatin1(named.caption) + QStringLiteral(" @ ") +
                             (font ? pointSizeText(font->pointSize()) : QStringLiteral("0")) + QStringLiteral(" pt");
        addTaggedRow(*m_fonts, text, font, font, rowColor);
    }
}

void textEditor::systemColorsMenu_Open()
{
    m_colors->setPullsDown(true);
    kx::ns::Object* menuFont = classMessage("NSFont", "menuFontOfSize:", {0.0});
    for (const NamedColor& named : kColors) {
        // The colour is both what the row applies and what its title is drawn in, so each row is
        // its own sample.
        kx::ns::Object* color = classMessage("NSColor", named.selector);
        addTaggedRow(*m_colors, QString::fromLatin1(named.caption), color, menuFont, color);
    }
}

void textEditor::otherOptions_Open()
{
    constexpr int kSeparatedSegments = 8;
    kx::ns::sendMessage(m_options->handle(), "setSegmentStyle:", {kSeparatedSegments});
    m_options->setSegmentImage(0, AppKit::NSImage_symbolPixels(QStringLiteral("lightbulb"), QStringLiteral("pah")));
    m_options->setSegmentImage(1, AppKit::NSImage_symbolPixels(QString::fromLatin1(kInwardSymbol), QStringLiteral("pah")));
    // This field repeats the name of the image in segment 1, as the image itself does not tell its
    // name. Whoever changes one must change the other, as otherOptions_Pressed does.
    m_widthSymbol = QString::fromLatin1(kInwardSymbol);
    m_options->setSegmentHelpTag(0, QStringLiteral("Toggle Theme - switches the window between light and dark mode."));
    m_options->setSegmentHelpTag(1, QStringLiteral("Width Toggle - Switches the width of the text area between full "
                                                   "window and About box width."));
}

// Applies the object in the chosen row's tag to the selected text. The flag says whether to treat
// it as a font or as a colour. A row without a tag, such as the separator, ends here without
// touching the text or marking it as changed.
void textEditor::applyToSelection(const kx::ui::PopupMenu& menu, bool font)
{
    const std::shared_ptr<Foundation::OSObject> tag = menu.selectedRowTag().toObject<Foundation::OSObject>();
    kx::ui::StyledText* styled = m_text->styledText();
    if (!tag || !styled)
        return;
    const kx::ui::TextRange range = styled->selectedRange();
    if (font) {
        if (auto* nsFont = dynamic_cast<NSFont*>(tag->Handle()))
            styled->setFont(range, nsFont->font(), nsFont->role());
    } else if (auto* color = dynamic_cast<NSColor*>(tag->Handle())) {
        styled->setTextColor(range, color->resolved(), color->name());
    }
    setContentsChanged(true);
}

void textEditor::systemFontsMenu_Change()
{
    applyToSelection(*m_fonts, true);
}

void textEditor::systemColorsMenu_Change()
{
    applyToSelection(*m_colors, false);
}

void textEditor::otherOptions_Pressed(int segmentIndex)
{
    if (segmentIndex == 0) {
        Tarnkit::toggleTheme(*this);
        return;
    }
    if (segmentIndex != 1)
        return;
    // The animator is declared outside the block so that it lives until the method returns, past
    // the changes of width and position below. It takes the text area before these changes, and
    // stays null when animations are off.
    std::unique_ptr<TWControlAnimator> animator;
    if (Tarnkit::animationUse()) {
        animator = std::make_unique<TWControlAnimator>(QStringLiteral("textEditor.otherOptions.Pressed"));
        animator->register_(m_text, 0);
    }
    // In a window 500 wide, a text area of 318 starts at (500 - 318) / 2 = 91, and one of 285 at
    // 107, since 107.5 loses its fraction.
    const auto centredLeft = [this](int textWidth) { return int(std::trunc((width() - textWidth) / 2.0)); };
    // A locked right edge marks the full-width state, so the lock itself tells where the cycle
    // stands: full width, then 318, then 285, then full again. The symbol stays inward at this
    // step, because the next press narrows the area once more.
    if (m_text->lockRight()) {
        m_text->setLockRight(false);
        Refresh();
        m_text->setWidth(kWideCentredWidth);
        m_text->setLeft(centredLeft(kWideCentredWidth));
    } else if (m_text->width() == kWideCentredWidth) {
        m_text->setWidth(kNarrowCentredWidth);
        m_text->setLeft(centredLeft(kNarrowCentredWidth));
        m_options->setSegmentImage(1, AppKit::NSImage_symbolPixels(QString::fromLatin1(kOutwardSymbol), QStringLiteral("pah")));
        m_widthSymbol = QString::fromLatin1(kOutwardSymbol);
    } else {
        // Reached from the narrow width, and also from any other unlocked width, so an unexpected
        // size returns to the full-width state and the cycle starts afresh.
        m_text->setLockRight(true);
        m_text->setWidth(width());
        m_text->setLeft(0);
        m_options->setSegmentImage(1, AppKit::NSImage_symbolPixels(QString::fromLatin1(kInwardSymbol), QStringLiteral("pah")));
        m_widthSymbol = QString::fromLatin1(kInwardSymbol);
    }
}
