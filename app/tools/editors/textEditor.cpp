// The credits editor's window: layout, binding and reading a file, saving,
// closing, resizing and painting, the screen fit, restoration and sharing.
#include "app/tools/editors/textEditor.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/SaveChangesPrompt.h"
#include "app/core/services/MainMenuBar.h"
#include "app/core/services/NotificationCenter.h"

#include "shared/bridge/ProcessInfo.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/folderitemReference.h"

#include "platform/core/MessageDialog.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/menus/ToolbarButton.h"

#include <cmath>

namespace {

// The window opens at this size and the text area's frame is given the same numbers, so the text
// fills the content from the start. The area is also locked to the right and bottom edges and
// keeps filling it as the window grows. Change the size here and both follow.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// When there is no current interaction the message is dropped without a sign, so callers must not
// rely on it having been seen. They report failure in their own way as well, by m_unreadFile or a
// false result.
void showPlainMessage(kx::ui::Window& window, const QString& text)
{
    kx::MessageDialog box;
    box.message = text;
    if (const auto interaction = kx::ui::Interaction::current())
        interaction->showMessageDialog(box, window.widget());
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// ---- the toolbar ----

textEditorToolbar::textEditorToolbar() : kx::ui::Toolbar(QStringLiteral("textEditorToolbar"))
{
    // Append takes the button over and hands back a plain pointer, so the ToolItem members own
    // nothing and are valid only as long as the toolbar keeps its buttons.
    const auto make = [this](const char* name, const char* caption) {
        auto button = std::make_unique<kx::ui::ToolbarButton>(QString::fromLatin1(caption));
        button->setName(QString::fromLatin1(name));
        button->setEnabled(true);
        button->setStyle(kx::ui::ToolbarButton::Style::PushButton);
        button->setHelpTag(QString());
        return Append(std::move(button));
    };
    // The order of these three calls fixes each button's position, and Event_Open puts its
    // controls in by position: the fonts menu at 0, the colors menu at 1, the segmented control at
    // 2. Reordering them here would put controls under the wrong captions.
    ToolItem3 = make("ToolItem3", "System Fonts");
    ToolItem1 = make("ToolItem1", "System Colors");
    ToolItem2 = make("ToolItem2", "Theme");
}

// ---- construction ----

textEditor::textEditor() : kx::ui::Window(Type::Document), m_toolbar(std::make_unique<textEditorToolbar>())
{
    // The window gets its 600 by 400 bounds before the text area, whose frame is written for that
    // size, is built into it.
    Layout();
    CreateControls();
    AddMenuHandlers();
}

textEditor::~textEditor()
{
    // A window that goes while it objects to sudden termination gives its
    // objection back.
    if (contentsChanged())
        Foundation::ProcessInfo::processInfo()->enableSuddenTermination();
}

void textEditor::Layout()
{
    setMenuBar(MainMenuBar::instance());
    setTitle(QStringLiteral("Untitled"));
    setBounds(0, 0, kWidth, kHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(true);
    setMenuBarVisible(true);
    // Over the window it was opened from (the credits of that document),
    // else centred on the screen.
    setPlacement(1);
}

void textEditor::CreateControls()
{
    using E = textEditor;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The formatting controls wait outside the content until the window puts
    // them into the toolbar.
    const auto pullDown = [](const char* name, const char* title, const char* tip, kx::ui::PopupMenu* E::*member,
                             void (E::*opened)(), void (E::*changed)()) {
        // The captures are by value because pullDown's own parameters are gone by the time the
        // builder runs these functions. At left -200 and 70 wide, the menu spans -200 to -130,
        // wholly outside the content.
        return Row{.name = name, .left = -200, .top = -200, .width = 70, .height = 20,
                   .make = make<kx::ui::PopupMenu>(),
                   .settings = set<kx::ui::PopupMenu>([title, tip](kx::ui::PopupMenu& menu) {
                       // The first row serves as the menu's caption and is selected at once, so
                       // the closed menu reads "Style" or "Color".
                       menu.AddRow(QString::fromLatin1(title));
                       menu.setSelectedRowIndex(0);
                       menu.setHelpTag(QString::fromLatin1(tip));
                   }),
                   .handlers = on<E, kx::ui::PopupMenu>([member, opened, changed](E& w, kx::ui::PopupMenu& menu) {
                       // The member is filled in before the events are attached, so a handler that
                       // reaches for its menu through the window finds it.
                       w.*member = &menu;
                       menu.Open.attach([&w, opened](Control&) { (w.*opened)(); });
                       menu.Change.attach([&w, changed](Control&) { (w.*changed)(); });
                   })};
    };
    const std::vector<Row> rows = {
        {.name = "TextArea1", .left = 0, .top = 0, .width = kWidth, .height = kHeight, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::TextArea>(),
         .settings = set<kx::ui::TextArea>([](kx::ui::TextArea& text) {
             text.setStyled(true);
             text.setAllowSpellChecking(true);
             text.setAllowTabs(false);
             text.setScrollbarVertical(true);
             text.setScrollbarHorizontal(false);
             text.setHasBorder(false);
             text.setReadOnly(false);
         }),
         .handlers = on<E, kx::ui::TextArea>([](E& w, kx::ui::TextArea& text) {
             w.m_text = &text;
             text.Open.attach([&w](Control&) { w.TextArea1_Open(); });
             // Every reported text change marks the window as changed, whether or not the user
             // typed it. Code that fills the text without meaning an edit has to put the flag back
             // itself, as setFileOnDisk does.
             text.TextChange.attach([&w](Control&) { w.setContentsChanged(true); });
         })},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](E& w, Control& c) { w.m_closeAnimation = &as<NSWindowCloseAnimation>(c); }},
        pullDown("systemFontsMenu", "Style", "Set the selected typeface to a system font constant", &E::m_fonts,
                 &E::systemFontsMenu_Open, &E::systemFontsMenu_Change),
        pullDown("systemColorsMenu", "Color", "Set the selected text to a system color constant", &E::m_colors,
                 &E::systemColorsMenu_Open, &E::systemColorsMenu_Change),
        {.name = "otherOptions", .left = -200, .top = -200, .width = 70, .height = 24,
         .make = make<kx::ui::SegmentedControl>(),
         .settings = set<kx::ui::SegmentedControl>([](kx::ui::SegmentedControl& options) {
             // Two segments of 35 take up the control's width of 70.
             options.AddSegment(QString(), 35);
             options.AddSegment(QString(), 35);
             options.setSelectionStyle(kx::ui::SegmentedControl::None);
         }),
         .handlers = on<E, kx::ui::SegmentedControl>([](E& w, kx::ui::SegmentedControl& options) {
             w.m_options = &options;
             options.Open.attach([&w](Control&) { w.otherOptions_Open(); });
             options.Action.attach([&w](Control&, int segment) { w.otherOptions_Pressed(segment); });
         })},
    };
    // Building the rows runs the handlers that set m_text, m_fonts, m_colors, m_options and
    // m_closeAnimation. The rest of the class uses these pointers without checking them, so
    // nothing that touches them may run before this call.
    kx::ui::table::Builder<E>(*this, "textEditor").buildAll(rows);
}

textEditor* textEditor::open(const kx::FileItem& file)
{
    // The window must be owned by a shared_ptr, since Event_Open calls shared_from_this. The
    // caller gets a plain pointer that owns nothing.
    auto window = std::make_shared<textEditor>();
    window->setFileOnDisk(file);
    // Kept alive until the opener shows it.
    window->openWithoutShowing();
    return window.get();
}

// ---- the file ----

kx::FileItem textEditor::fileOnDisk() const
{
    return mfileOnDisk ? mfileOnDisk->folderitemValue() : kx::FileItem();
}

// Binds the window to the file, then replaces the text with the file's contents. A file that does
// not exist yet still gives the window its title and reference, and the text stays as it is.
void textEditor::setFileOnDisk(const kx::FileItem& file)
{
    mfileOnDisk = std::make_unique<folderitemReference>(file, false);
    Tarnkit::NSDocument(*this, Tarnkit::NSDocumentCreateFromFolderItem(&file));
    setTitle(file.displayName());
    m_unreadFile = false;
    if (!file.exists())
        return;
    kx::ui::StyledText* styled = m_text->styledText();
    if (!styled)
        return;
    // Reading is no edit: the modified state stays as it was.
    const bool modified = contentsChanged();
    styled->beginEditing();
    if (!styled->readRTFDFromFile(file.nativePath())) {
        // The text on screen is now not what the bound file holds. The flag makes performSave ask
        // for a place, so that a plain Save does not write over a file that could not be read.
        m_unreadFile = true;
        showPlainMessage(*this, QStringLiteral("Unable to open the file ") + quoted(file.displayName()) + QLatin1Char('.'));
    }
    styled->endEditing();
    setContentsChanged(modified);
}

// Returns true only when the file was written. A cancelled panel or a failed write returns false
// and leaves the binding and the changed state alone.
bool textEditor::performSave(bool saveAs)
{
    kx::FileItem file = fileOnDisk();
    if (file.isNull() || saveAs || m_unreadFile) {
        kx::ui::SavePanel panel;
        panel.allowedFileTypes = {QStringLiteral("com.apple.rtfd")};
        panel.nameFieldStringValue = Tarnkit::nameWithoutExtension(title()) + QStringLiteral(".rtfd");
        const std::optional<QString> chosen = kx::ui::Interaction::savePathChosen(panel, widget());
        if (!chosen)
            return false;
        QString path = *chosen;
        // The extension is added only if missing, in any letter case: "Credits" becomes
        // "Credits.rtfd", "Credits.RTFD" stays, and "Credits.rtf" becomes "Credits.rtf.rtfd".
        if (!path.endsWith(QStringLiteral(".rtfd"), Qt::CaseInsensitive))
            path += QStringLiteral(".rtfd");
        file = kx::FileItem(path);
    }
    kx::ui::StyledText* styled = m_text->styledText();
    // Without styled text the result is an error with an empty reason, so this case takes the same
    // failure path as a failed write, and the message simply ends without a reason.
    const kx::Expected<void> written =
        styled ? styled->writeRTFDToFile(file.nativePath()) : kx::Expected<void>(kx::unexpected(QString()));
    if (!written) {
        // The writer's reason (a full volume, a read-only folder) closes the message.
        const QString reason = written.error().isEmpty() ? QString() : QStringLiteral("\n\n") + written.error();
        showPlainMessage(*this, QStringLiteral("There was a problem and your file ") + quoted(file.displayName())
                                    + QStringLiteral(" wasn't saved.\n\nPlease use \"Save As\" to choose a different "
                                                     "location to save to.")
                                    + reason);
        return false;
    }
    // The flag must be cleared before the file is bound again: setFileOnDisk reads the file back
    // and then restores the state it found, so the other order would still work on a state of
    // "changed" while reading.
    setContentsChanged(false);
    setFileOnDisk(file);
    // Sent last, so that whoever listens finds the window already bound to the saved file.
    twNotificationCenter::send(kFileSavedNotification, kx::Variant(file), kx::Variant::fromGuardedObject(guard()));
    return true;
}

// ---- events ----

void textEditor::TextArea1_Open()
{
    kx::ui::StyledText* styled = m_text->styledText();
    if (!styled)
        return;
    styled->setUsesInspectorBar(true);
    styled->setAutomaticLinkDetection(true);
    styled->setAllowsImageEditing(true);
    styled->setImportsGraphics(true);
    styled->setUsesFindBar(true);
}

void textEditor::Event_Open()
{
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    // Registration waits until here because shared_from_this does not work in a constructor. The
    // weak pointer keeps the registry from holding the window alive, and Event_Close takes the
    // registration back.
    NSWindowDelegates::registerDelegateForWindow(
        std::weak_ptr<NSWindowDelegates::NSWindowDelegate>(std::static_pointer_cast<textEditor>(shared_from_this())),
        *this);
    setToolbarStyle(3);
    if (!m_toolbar->isAttached())
        m_toolbar->attach(*this);
    if (kx::ui::NativeToolbar* native = m_toolbar->nativeToolbar()) {
        native->setSizeMode(2);
        native->setDisplayMode(2);
        if (native->count() >= 3) {
            AppKit::NSToolbar_setNSView(m_toolbar->handle(), m_fonts->handle(), 0);
            AppKit::NSToolbar_setNSView(m_toolbar->handle(), m_colors->handle(), 1);
            AppKit::NSToolbar_setNSView(m_toolbar->handle(), m_options->handle(), 2);
        }
    }
    // Lays the content out once more under the toolbar.
    setHeight(height() - 1);
    // Undoes the step before it: a height of 400 goes to 399 and back to 400.
    setHeight(height() + 1);
    kx::ui::Window::Event_Open();
}

void textEditor::Event_Close()
{
    NSWindowDelegates::unregisterWindow(*this);
    kx::ui::Window::Event_Close();
}

void textEditor::Event_ContentsChanged()
{
    // While there are unsaved edits the process objects to sudden termination, so the system does
    // not end it without giving the window a chance to ask about them.
    Foundation::ProcessInfo* process = Foundation::ProcessInfo::processInfo();
    if (contentsChanged())
        process->disableSuddenTermination();
    else
        process->enableSuddenTermination();
    kx::ui::Window::Event_ContentsChanged();
}

bool textEditor::Event_CancelClose(bool appQuitting)
{
    // Returning true holds the close. The question is asked only with unsaved edits, and the fade
    // starts only once that question no longer stands in the way, so a window that stays open is
    // not faded out.
    if (contentsChanged()
        && Tarnkit::askToSaveChangesBeforeClose(*this, QStringLiteral("Credits"), false,
                                                [this] { return performSave(false); }))
        return true;
    return Tarnkit::fadeOutBeforeClose(*this, *m_closeAnimation, appQuitting);
}

void textEditor::centreTextArea()
{
    // A text area locked to the right edge stretches with the window and needs no centring;
    // CreateControls builds it that way. Otherwise the left edge is half the spare width, cut to a
    // whole number: a window of 801 and a text of 600 give 100.5, so 100.
    if (m_text->lockRight())
        return;
    m_text->setLeft(int(std::trunc((width() - m_text->width()) / 2.0)));
}

void textEditor::Event_Resized()
{
    centreTextArea();
    kx::ui::Window::Event_Resized();
}

void textEditor::Event_Resizing()
{
    // Centring during the drag as well as after it keeps a text of fixed width from jumping when
    // the mouse is released.
    centreTextArea();
    kx::ui::Window::Event_Resizing();
}

void textEditor::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The texture is for the margins beside a text area of fixed width; a locked one leaves none
    // to fill.
    if (!m_text->lockRight() && Tarnkit::backgroundTextureUseHoneyComb())
        Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, g.Width(), g.Height());
    kx::ui::Window::Event_Paint(g, areas);
}

void textEditor::NSWindow_didChangeScreen(std::int64_t)
{
    Tarnkit::fitIntoScreen(*this);
}

// ---- restoration ----

kx::JSONItem textEditor::storeData()
{
    // A window with a file stores a null item, which restoreData ignores. Only a window without
    // one stores its text, as plain characters.
    if (!fileOnDisk().isNull())
        return kx::JSONItem(nullptr);
    kx::JSONItem data;
    data.setValue(QStringLiteral("text"), kx::Variant(m_text->text()));
    return data;
}

void textEditor::restoreData(const kx::JSONItem& contents, bool&)
{
    if (contents.isNull() || !contents.isObject() || !contents.hasKey(QStringLiteral("text")))
        return;
    m_text->setText(contents.value(QStringLiteral("text")).toString());
    // The restored text is in no file yet, so it counts as unsaved and closing the window asks
    // about it.
    setContentsChanged(true);
}

// ---- sharing ----

void textEditor::NSSharingService_didShare(std::int64_t, std::int64_t, const QVariant&)
{
    kx::SystemLog::write(QStringLiteral("textEditor.NSSharingService_didShare"));
}

void textEditor::NSSharingService_failedToShare(std::int64_t, std::int64_t service, const QVariant&, const QVariant& error)
{
    // The service comes as a plain integer and the error as a variant, hence the two ways of
    // getting a handle before the native objects are asked for their texts.
    const QString name = kx::ns::sendMessage(kx::ns::Handle(service), "title").toString();
    const QString reason = kx::ns::sendMessage(kx::ns::handleFromValue(error), "localizedDescription").toString();
    Tarnkit::msgBoxError(QStringLiteral("Failed to Share via ") + name, QStringLiteral("Error: ") + reason,
                         QStringLiteral("textEditor.NSSharingService_failedToShare"));
}

kx::ui::Window* textEditor::NSSharingService_windowForItems(std::int64_t, std::int64_t, const QVariant&, std::int64_t)
{
    return this;
}
