// The property-list editor window: layout, the two modes, saving, closing,
// import and export, the toolbar and the menu commands.
#include "app/tools/editors/NSDictionaryEditorWindow.h"

#include "app/controls/chrome/NSSearchToolbarItem.h"
#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/RadoToolbarDelegate.h"
#include "app/controls/wrappers/NSSearchField.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/OutsideChange.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/SaveChangesPrompt.h"
#include "app/core/services/MainMenuBar.h"
#include "app/core/services/NotificationCenter.h"
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/SameFile.h"
#include "shared/kit/folderitemReference.h"

#include "platform/core/MessageDialog.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarButton.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <iterator>

namespace {

// Serves as the size of both the window and the editor control. The two must agree: the editor is
// locked to the right and bottom edges and fills the window only if it starts at the full size.
constexpr int kSize = 600;
const QString kPropertyListType = QStringLiteral("com.apple.property-list");

QString quotedFileName(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Callers treat the result as optional: without a service they skip the message box or leave the
// action.
std::shared_ptr<kx::ui::Interaction> interaction()
{
    return kx::ui::Interaction::current();
}

// The add menu's rows below its icon, each with the editor's choice it adds.
struct AddRow {
    const char* text;
    const char* choice;
};
// The order is a contract between two methods: addMenu_Open adds the rows in it, and
// addMenu_Change takes the selected row less one as the index here. Row 5 of the menu is index 4,
// "addDict". The "-" entry must stay, with its empty choice, or the rows after it would add the
// wrong kind.
constexpr AddRow kAddRows[] = {
    {"String", "addString"}, {"Number", "addNumber"},   {"Boolean", "addBool"},
    {"-", ""},               {"Dictionary", "addDict"}, {"Array", "addArray"},
};

// The format a property-list file is in, by its first six bytes.
QString formatSubtitle(const kx::FileItem& file)
{
    // The text returned is more than a caption: setFile compares it with "Binary Property List" to
    // choose the format of later saves, so a change of wording must be made in both places. The
    // error text counts as XML there.
    QFile in(file.nativePath());
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Error dtermining file format");
    // A file shorter than six bytes gives a shorter head without a read error, so even an empty
    // file is reported as XML.
    const QByteArray head = in.read(6);
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("Error dtermining file format");
    return head == QByteArrayLiteral("bplist") ? QStringLiteral("Binary Property List") : QStringLiteral("XML Property List");
}

// The encoding of an XML file other than UTF-8 ("ISO-8859-1", "UTF-16LE"),
// which a save does not keep; empty for UTF-8, binary or an unreadable file.
QString otherEncodingOf(const kx::FileItem& file)
{
    QFile in(file.nativePath());
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Reads at most one byte more than the limit, so a huge file is not drawn into memory whole.
    const QString encoding = kx::ns::PropertyListSerialization::xmlEncoding(in.read(kx::ns::plistcheck::kMaxBytes + 1));
    // UTF-8 becomes the empty string, which lets performSave take a text that is not empty as the
    // sign that its write changes the encoding.
    return encoding == QLatin1String("UTF-8") ? QString() : encoding;
}

// Tells the user which keys the file holds more than once: the editor shows
// the last value of each, and a save writes only that one.
void warnOfDuplicateKeys(const kx::FileItem& file, QWidget* parent)
{
    // Reads the file again rather than asking the dictionary: a dictionary holds one value for a
    // key, so repeated keys can be seen only in the file's own bytes.
    QFile in(file.nativePath());
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = kx::ns::PropertyListSerialization::duplicateKeys(in.read(kx::ns::plistcheck::kMaxBytes + 1));
    const auto service = interaction();
    // No repeated key is the usual case and shows nothing.
    if (lines.isEmpty() || !service)
        return;
    kx::MessageDialog box;
    box.message = QStringLiteral("The property list \"%1\" holds a key more than once.").arg(file.displayName());
    box.explanation = lines.join(QLatin1Char('\n'))
                      + QStringLiteral("\n\nThe editor shows the last value of each such key; a save writes only that one.");
    service->showMessageDialog(box, parent);
}

// Puts the toolbar on the window as the controls open, first among them, so
// the toolbar delegate finds it when it opens.
class ToolbarSlot : public kx::ui::NonVisualControl {
public:
    explicit ToolbarSlot(kx::ui::Toolbar& toolbar) : m_toolbar(toolbar) {}
    void Event_Open() override
    {
        // Attaches only when there is a window and the toolbar is not on one yet, so a repeated
        // open does not attach it twice.
        if (kx::ui::Window* host = window(); host && !m_toolbar.isAttached())
            m_toolbar.attach(*host);
        kx::ui::NonVisualControl::Event_Open();
    }

private:
    // Not owned. The window's m_toolbar holds the toolbar and must outlive this control.
    kx::ui::Toolbar& m_toolbar;
};

} // namespace

// ---- the toolbar ----

DictionaryEditorToolBar2::DictionaryEditorToolBar2() : kx::ui::Toolbar(QStringLiteral("DictionaryEditorToolBar2"))
{
    using Style = kx::ui::ToolbarButton::Style;
    // Append takes over the button; what it returns is kept in the ToolItem members.
    const auto make = [this](const char* name, const char* caption, Style style) {
        auto button = std::make_unique<kx::ui::ToolbarButton>(QString::fromLatin1(caption));
        button->setName(QString::fromLatin1(name));
        button->setEnabled(true);
        button->setStyle(style);
        button->setHelpTag(QString());
        return Append(std::move(button));
    };
    // The order of these calls, not the numbers in the names, sets the item positions.
    // arrangeToolbar relies on it: seven items, with ToolItem1 at 0 and ToolItem4 at 4. An item
    // added or moved here needs new indexes there.
    ToolItem1 = make("ToolItem1", "Add", Style::PushButton);
    ToolItem6 = make("ToolItem6", "Untitled", Style::Space);
    ToolItem7 = make("ToolItem7", "Untitled", Style::Space);
    ToolItem2 = make("ToolItem2", "Untitled", Style::FlexibleSpace);
    ToolItem4 = make("ToolItem4", "Mode", Style::PushButton);
    ToolItem5 = make("ToolItem5", "Untitled", Style::FlexibleSpace);
    ToolItem3 = make("ToolItem3", "Search", Style::PushButton);
}

// ---- construction ----

NSDictionaryEditorWindow::NSDictionaryEditorWindow()
    : kx::ui::Window(Type::Document), m_toolbar(std::make_unique<DictionaryEditorToolBar2>())
{
    Layout();
    // Needs the toolbar, which is why that is made in the initialiser list: the first row of the
    // control table refers to it.
    CreateControls();
    AddMenuHandlers();
}

NSDictionaryEditorWindow::~NSDictionaryEditorWindow() = default;

void NSDictionaryEditorWindow::Layout()
{
    setMenuBar(MainMenuBar::instance());
    setTitle(QStringLiteral("Untitled"));
    setBounds(0, 0, kSize, kSize);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setPlacement(3);
    setMenuBarVisible(true);
}

void NSDictionaryEditorWindow::CreateControls()
{
    using W = NSDictionaryEditorWindow;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The toolbar's controls wait above the content until the window puts
    // them into their items.
    const std::vector<Row> rows = {
        {.hasFrame = false, .make = [this] { return std::make_unique<ToolbarSlot>(*m_toolbar); }},
        {.name = "TextField1", .left = 0, .top = -101, .width = 80, .height = 22,
         .make = make<kx::ui::TextField>(),
         .handlers = [](W& w, Control& c) { w.m_textField = &as<kx::ui::TextField>(c); }},
        {.name = "editor", .left = 0, .top = 0, .width = kSize, .height = kSize, .lockRight = true, .lockBottom = true,
         .make = make<embedableDictionaryEditor>(),
         .handlers = on<W, embedableDictionaryEditor>([](W& w, embedableDictionaryEditor& editor) {
             // The editor's three events lead back into the window. Their handlers work through
             // m_editor, so the pointer is set before they are attached.
             w.m_editor = &editor;
             editor.modified.attach([&w](embedableDictionaryEditor&) { w.editor_modified(); });
             editor.dictionarySet.attach([&w](embedableDictionaryEditor&) { w.editor_dictionarySet(); });
             editor.viewChanged.attach([&w](embedableDictionaryEditor&) { w.editor_viewChanged(); });
         })},
        {.name = "addMenu", .left = 0, .top = -60, .width = 60, .height = 20,
         .make = make<TWPopupMenu>(),
         .settings = set<TWPopupMenu>([](TWPopupMenu& add) {
             add.isDropDown = true;
             add.controlStyle = 11;
             // Row 0 is the face of the drop-down, not a choice. addMenu_Open later blanks its
             // text and gives it the plus image, so the rows to choose from begin at 1.
             add.AddRow(QStringLiteral("Add"));
             add.setSelectedRowIndex(0);
         }),
         .handlers = on<W, TWPopupMenu>([](W& w, TWPopupMenu& add) {
             w.m_addMenu = &add;
             add.Open.attach([&w](TWPopupMenu&) { w.addMenu_Open(); });
             add.Change.attach([&w](Control&) { w.addMenu_Change(); });
         })},
        {.name = "NSSearchField1", .left = 0, .top = -60, .width = 160, .height = 22,
         .make = make<NSSearchField>(),
         .settings = set<NSSearchField>([](NSSearchField& search) {
             search.placeholder(QStringLiteral("Search"));
             search.searchAction(NSSearchField::searchAsTyped);
         }),
         .handlers = on<W, NSSearchField>([](W& w, NSSearchField& search) {
             w.m_searchField = &search;
             search.performSearchEvent.attach([&w](NSSearchField&) { w.NSSearchField1_performSearch(); });
         })},
        {.name = "tbViewMode", .left = 0, .top = -60, .width = 120, .height = 24,
         .make = make<kx::ui::SegmentedControl>(),
         .settings = set<kx::ui::SegmentedControl>([](kx::ui::SegmentedControl& mode) {
             // The order of the segments must match the editor's view numbers: tbViewMode_Action
             // passes the segment straight to setView, and editor_viewChanged selects the segment
             // by the number of the current view.
             mode.AddSegment(QStringLiteral("List"), 60);
             mode.AddSegment(QStringLiteral("XML"), 60);
             mode.setSelectionStyle(kx::ui::SegmentedControl::Single);
             mode.setSelectedSegmentIndex(0);
         }),
         .handlers = on<W, kx::ui::SegmentedControl>([](W& w, kx::ui::SegmentedControl& mode) {
             w.m_viewMode = &mode;
             mode.Open.attach([&w](Control&) { w.tbViewMode_Open(); });
             mode.Action.attach([&w](Control&, int segment) { w.tbViewMode_Action(segment); });
         })},
        {.name = "toolbarDelegate", .hasFrame = false,
         .make = make<RadoToolbarDelegate>(),
         .handlers = on<W, RadoToolbarDelegate>([](W& w, RadoToolbarDelegate& delegate) {
             w.m_toolbarDelegate = &delegate;
             delegate.itemForIdentifier.attach([&w](RadoToolbarDelegate&, const QString& identifier, bool inserted) {
                 return w.toolbarDelegate_itemForIdentifier(identifier, inserted);
             });
         })},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](W& w, Control& c) { w.m_closeAnimation = &as<NSWindowCloseAnimation>(c); }},
    };
    kx::ui::table::Builder<W>(*this, "NSDictionaryEditorWindow").buildAll(rows);
}

NSDictionaryEditorWindow* NSDictionaryEditorWindow::open(std::shared_ptr<Foundation::NSDictionary> dictionary,
                                                         const kx::FileItem& file)
{
    auto window = std::make_shared<NSDictionaryEditorWindow>();
    // The dictionary first: the title tells whether it can be changed.
    window->editor().setDictionary(std::move(dictionary));
    // A null file binds nothing, and the window keeps the title "Untitled" that Layout gave it.
    window->setFile(file);
    window->openWithoutShowing();
    // Comes after the window is opened, since the box takes the window's widget as its parent.
    // Without a file there are no bytes to look through.
    if (!file.isNull())
        warnOfDuplicateKeys(file, window->widget());
    return window.get();
}

NSDictionaryEditorWindow* NSDictionaryEditorWindow::edit(std::shared_ptr<Foundation::NSDictionary> dictionary,
                                                         std::function<void()> editTaken)
{
    auto window = std::make_shared<NSDictionaryEditorWindow>();
    window->setSourceDictionary(std::move(dictionary));
    // Stored before the window opens. handEditToDocument calls it after the pending text has gone
    // into the dictionary; an empty function is allowed and is skipped.
    window->m_editTaken = std::move(editTaken);
    window->openWithoutShowing();
    return window.get();
}

// ---- the two modes ----

kx::FileItem NSDictionaryEditorWindow::file() const
{
    // Gives a null item while no file is bound, as in a new window or one that edits a document's
    // dictionary. Callers test isNull() before they use it.
    return mfile ? mfile->folderitemValue() : kx::FileItem();
}

void NSDictionaryEditorWindow::setFile(const kx::FileItem& file)
{
    // Null only ends the binding: title, subtitle, format and noted encoding stay as they were.
    if (file.isNull()) {
        mfile.reset();
        return;
    }
    mfile = std::make_unique<folderitemReference>(file, false);
    // Notes the state of the file as it is bound. performSave compares against this to find out
    // whether another program has written to the file since.
    m_diskStamp.note(file);
    const kx::ns::Handle document = Tarnkit::NSDocumentCreateFromFolderItem(&file);
    Tarnkit::NSDocument(*this, document);
    Tarnkit::NSDocumentAddToRecentItems(document);
    // Reads both the bound file and the editor's dictionary, so it must come after mfile is set
    // and after the editor has its dictionary.
    showLockInTitle();
    const QString subtitle = formatSubtitle(file);
    if (!subtitle.isEmpty())
        setSubtitle(subtitle);
    // Saved in the format it came in, as the subtitle says.
    m_fileFormat = subtitle == QLatin1String("Binary Property List") ? kBinaryFormat : kXMLFormat;
    m_editor->setSavedAsXml(m_fileFormat == kXMLFormat);
    // Taken anew for each binding. After a Save As to another file it describes that file, not the
    // one bound before.
    m_otherEncoding = otherEncodingOf(file);
}

void NSDictionaryEditorWindow::showLockInTitle()
{
    const kx::FileItem bound = file();
    if (bound.isNull())
        return;
    // Locked: a dictionary that cannot be changed, or a file the user may not
    // change in place (a save then asks first).
    const bool locked = !m_editor->isMutable() || !Tarnkit::mayChangeInPlace(bound);
    // The title is built from the file's name each time, so the mark does not pile up and goes
    // away once the file may be changed.
    setTitle(bound.displayName() + (locked ? QStringLiteral(" - Locked") : QString()));
}

void NSDictionaryEditorWindow::setSourceDictionary(std::shared_ptr<Foundation::NSDictionary> dictionary)
{
    // Copied, because the parameter itself is moved into the editor below. performSave sends this
    // pointer along with its notification.
    msourceDictionary = dictionary;
    // A document's dictionaries are saved in its settings file, in XML.
    m_editor->setSavedAsXml(true);
    m_editor->setDictionary(std::move(dictionary));
}

// ---- saving ----

bool NSDictionaryEditorWindow::applyPendingText()
{
    // Puts text typed in the XML view into the dictionary. Both performSave and handEditToDocument
    // start with this and stop when it fails, so text that cannot be read never leads to a file
    // write or a hand-over.
    QString error;
    if (m_editor->updateDictionaryFromText(error))
        return true;
    QApplication::beep();
    kx::MessageDialog box;
    box.message = QStringLiteral("There was a error processing the XML values.\n\n") + error;
    // The beep above sounds in any case; the box needs the interaction service. The result is
    // false either way.
    if (const auto service = interaction())
        service->showMessageDialog(box, widget());
    return false;
}

bool NSDictionaryEditorWindow::handEditToDocument()
{
    // When the text cannot be read, the contents stay marked as changed and Event_CancelClose
    // keeps the window open, so the user can correct it.
    if (!applyPendingText())
        return false;
    if (m_editTaken)
        m_editTaken();
    // Cleared after the callback has run. From here on the edit is the document's, and closing
    // this window no longer has anything to hand over.
    setContentsChanged(false);
    return true;
}

// Works in a fixed order: pending text, target, the questions about the bound file, the link, the
// write, and last the window's own state. True is returned only after a file was written;
// Event_CancelClose hands this result to the prompt that asks about unsaved changes.
bool NSDictionaryEditorWindow::performSave(bool saveAs)
{
    QString error;
    if (!applyPendingText())
        return false;
    // Fetched after the pending text was applied, so that what is written includes it.
    const std::shared_ptr<Foundation::NSDictionary> dictionary = m_editor->dictionary();
    if (isDocumentMode()) {
        // In this mode no file is written. The notification carries the source dictionary and a
        // guarded reference to this window, and the result is false because nothing reached the
        // disk from here.
        twNotificationCenter::send(kSavedNotification, kx::Variant::fromObject(msourceDictionary),
                                   kx::Variant::fromGuardedObject(guard()));
        setContentsChanged(false);
        return false;
    }
    kx::FileItem target = file();
    // The panel appears for a window without a file and for every Save As. Cancelling it returns
    // before anything is written, and the changed mark stays.
    if (target.isNull() || saveAs) {
        kx::ui::SavePanel panel;
        panel.allowedFileTypes = {kPropertyListType};
        panel.nameFieldStringValue = Tarnkit::nameWithoutExtension(title()) + QStringLiteral(".plist");
        const std::optional<QString> chosen = kx::ui::Interaction::savePathChosen(panel, widget());
        if (!chosen)
            return false;
        target = kx::FileItem(*chosen);
    }
    // A file the user may not change is replaced only when they say so.
    if (!saveAs && !file().isNull() && Tarnkit::sameFile(file(), target) && !Tarnkit::mayChangeInPlace(target)) {
        switch (Tarnkit::askBeforeSavingOverLocked(*this, QStringLiteral("property list"), file())) {
        case Tarnkit::LockedSave::Cancel: return false;
        // Starts again as a Save As: the panel is shown, and the two questions about the bound
        // file are passed over because they apply to a plain save.
        case Tarnkit::LockedSave::SaveAs: return performSave(true);
        // Goes on to the next question rather than straight to the write: a locked file may also
        // have been changed by another program.
        case Tarnkit::LockedSave::Overwrite: break;
        }
    }
    // Another program changed the bound file since it was read or saved
    // here: writing over it would lose that change without a word.
    if (!saveAs && !file().isNull() && Tarnkit::sameFile(file(), target) && m_diskStamp.changedSince(file())
        && !Tarnkit::confirmSaveOverOutsideChange(*this, QStringLiteral("property list"), file()))
        return false;
    // A link is saved through: the file it names is written, not replaced by
    // a new file under the link's name.
    if (const QFileInfo info(target.nativePath()); info.isSymLink() && info.exists())
        target = kx::FileItem(info.canonicalFilePath());
    // The write fills this with what it could not keep. The user is told only once the save has
    // succeeded.
    QStringList notKept;
    // Writes in the format noted when the file was bound, so a binary list stays binary. A missing
    // dictionary takes the same way out as a failed write.
    if (!dictionary || !dictionary->writeToOpenedFile(target, m_fileFormat, error, &notKept)) {
        // A failed write leaves the file as it was (or makes none): say so
        // first, the reason after.
        const QString kept = QFileInfo::exists(target.nativePath()) ? QStringLiteral(" was not changed: ")
                                                                    : QStringLiteral(" was not made: ");
        Tarnkit::msgBoxError(QStringLiteral("There was a problem saving to the file ") + quotedFileName(target.name()) + QLatin1Char('.'),
                             quotedFileName(target.name()) + kept + Tarnkit::saveLocationReason(error),
                             QStringLiteral("NSDictionaryEditorWindow.performSave"));
        // Leaves before the changed mark is cleared, so the edits still count as unsaved and
        // closing asks about them.
        return false;
    }
    // Sent after the write, so a receiver that reads the file finds the new contents.
    twNotificationCenter::send(kSavedNotification, kx::Variant::fromObject(dictionary), kx::Variant::fromGuardedObject(guard()));
    setContentsChanged(false);
    Tarnkit::tellWhatTheSaveDidNotKeep(widget(), QStringLiteral("property list"), target, notKept);
    // Every property list is written in UTF-8: a file that was in another
    // encoding is now in UTF-8, said once, when it changed.
    const kx::FileItem bound = file();
    // The test for the same file matters for a Save As elsewhere: the bound file was not touched
    // then and still has its encoding, so nothing is said, and setFile below notes the encoding of
    // the new file.
    if (!m_otherEncoding.isEmpty() && !bound.isNull() && Tarnkit::sameFile(bound, target)) {
        if (const auto service = interaction()) {
            kx::MessageDialog box;
            box.message = QStringLiteral("The property list \"%1\" is now saved in UTF-8.").arg(target.displayName());
            box.explanation = QStringLiteral("It was in %1; every character it holds is kept, and every reader of property "
                                             "lists reads UTF-8.")
                                  .arg(m_otherEncoding);
            service->showMessageDialog(box, widget());
        }
        // Cleared even when no box could be shown, so later saves of this binding do not raise the
        // matter again.
        m_otherEncoding.clear();
    }
    // Saved over the bound file (by any spelling or link), the binding stays.
    if (bound.isNull() || !Tarnkit::sameFile(bound, target))
        setFile(target);
    else
        showLockInTitle();   // overwritten, a file may now be the user's own
    // Notes the state the write has just made. Without this, the next save would take this
    // program's own write for a change from outside.
    m_diskStamp.note(file());
    return true;
}

// ---- events ----

void NSDictionaryEditorWindow::Event_Open()
{
    // Changes nothing unless the toolbar is on the window. ToolbarSlot attaches it as the controls
    // open, so they must open before this runs.
    arrangeToolbar();
    const QString widths = kx::ns::UserDefaults::standard().stringForKey(kColumnWidthsKey);
    // These are the widths that Event_CancelClose stored when a window was last closed. A blank
    // value leaves the editor's own widths in place.
    if (!widths.trimmed().isEmpty())
        m_editor->setEditorColumnWidths(widths);
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    // The height ends where it began, for example 600 to 601 and back to 600, but the window
    // passes through two real changes of size on the way.
    setHeight(height() + 1);
    setHeight(height() - 1);
    kx::ui::Window::Event_Open();
}

void NSDictionaryEditorWindow::arrangeToolbar()
{
    kx::ui::NativeToolbar* native = m_toolbar->nativeToolbar();
    // The indexes used below go up to 6, so a toolbar with fewer than seven items is left alone.
    if (!m_toolbar->isAttached() || !native || native->count() < 7)
        return;
    // The two controls waiting above the content move into the toolbar here: the add menu into
    // ToolItem1 at index 0, the mode switch into ToolItem4 at index 4.
    AppKit::NSToolbar_setNSView(m_toolbar->handle(), m_addMenu->handle(), 0);
    AppKit::NSToolbar_setNSView(m_toolbar->handle(), m_viewMode->handle(), 4);
    setToolbarStyle(3);
    // Goes from the highest index down, because a removal shifts every later item one place to the
    // left. Of the indexes 0 to 6 only 0 and 4 remain, and the mode switch then sits at 1.
    for (int index : {6, 5, 3, 2, 1})
        native->removeItemAtIndex(index);
    // Index 2 is the first place after the two items left. toolbarDelegate_itemForIdentifier is
    // the method that makes the item for this identifier.
    m_toolbarDelegate->insertItemWithItemIdentifier(kSearchItemIdentifier, 2);
}

// True keeps the window open. The column widths are stored only when neither question has stopped
// the close, and the fade-out gives the final answer.
bool NSDictionaryEditorWindow::Event_CancelClose(bool appQuitting)
{
    // Edits of a document's dictionary are the document's: they go to it
    // now, whether the window closes alone or with the quit, and the
    // document asks about saving them when it closes.
    if (contentsChanged() && isDocumentMode() && !handEditToDocument())
        return true;
    // Applies to file windows only. The prompt is told whether the window has no file yet, and it
    // gets performSave as the way to save, whose result says whether a file was written.
    if (contentsChanged() && !isDocumentMode()
        && Tarnkit::askToSaveChangesBeforeClose(*this, kx::system::uti::description(kPropertyListType), file().isNull(),
                                                [this] { return performSave(false); }))
        return true;
    // Event_Open reads these back, so the next editor window starts with the widths of the one
    // closed last.
    kx::ns::UserDefaults::standard().setString(m_editor->editorColumnWidths(), kColumnWidthsKey);
    return Tarnkit::fadeOutBeforeClose(*this, *m_closeAnimation, appQuitting);
}

void NSDictionaryEditorWindow::editor_modified()
{
    setContentsChanged(true);
}

void NSDictionaryEditorWindow::editor_dictionarySet()
{
    // Only a dictionary that can be changed can take new entries. The cast of a null pointer is
    // null too, so an editor without a dictionary also disables the menu.
    m_addMenu->setEnabled(std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(m_editor->dictionary()) != nullptr);
}

void NSDictionaryEditorWindow::editor_viewChanged()
{
    // Keeps the switch in step when the view changes by another way than a click on it, such as
    // the ViewToggle command.
    m_viewMode->setSelectedSegmentIndex(int(m_editor->currentView));
}

// ---- the toolbar's controls ----

void NSDictionaryEditorWindow::addMenu_Open()
{
    Tarnkit::item(*m_addMenu, 0, QString());
    m_addMenu->setWidth(40);
    // If the image cannot be found, row 0 simply stays blank; the rows below are added all the
    // same.
    if (kx::ns::Object* plus = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"))) {
        // A template image is only a shape: AppKit colours it to suit its surroundings, in light
        // and dark appearance alike.
        kx::ns::sendMessage(plus, "setTemplate:", {true});
        Tarnkit::rowNSImage(*m_addMenu, 0, kx::ns::handleOf(plus));
    }
    // Added behind row 0, so entry i of the table becomes row i + 1; addMenu_Change takes the one
    // off again.
    for (const AddRow& row : kAddRows)
        m_addMenu->AddRow(QString::fromLatin1(row.text));
}

void NSDictionaryEditorWindow::addMenu_Change()
{
    // Row 0 is the icon the menu shows.
    const int row = m_addMenu->selectedRowIndex() - 1;
    // Row 0 gives -1 here and fails the range check, as does anything past the table. Such a row
    // becomes the empty choice instead of a read outside the array.
    const char* choice = row >= 0 && row < int(std::size(kAddRows)) ? kAddRows[row].choice : "";
    const auto [value, caption] = embedableDictionaryEditor::newEntry(QString::fromLatin1(choice));
    // The dictionary keeps its own reference; `value` lives until then.
    m_editor->addItemToRoot(std::uint64_t(quintptr(value.get())), caption);
}

void NSDictionaryEditorWindow::tbViewMode_Open()
{
    // The captions set when the control was made give way to images, so the help tags are what
    // still names the two views in words.
    m_viewMode->setSegmentCaption(0, QString());
    m_viewMode->setSegmentHelpTag(0, QStringLiteral("List View"));
    m_viewMode->setSegmentWidth(0, 30);
    m_viewMode->setSegmentCaption(1, QString());
    m_viewMode->setSegmentHelpTag(1, QStringLiteral("XML View"));
    m_viewMode->setSegmentWidth(1, 30);
    m_viewMode->setSegmentImage(0, AppKit::NSImage_symbolPixels(QStringLiteral("list.triangle"), QStringLiteral("list")));
    m_viewMode->setSegmentImage(1, AppKit::NSImage_symbolPixels(QStringLiteral("note.text"), QStringLiteral("Notes")));
    // The sum of the two segments at 30 each. It replaces the 120 that two captioned segments of
    // 60 needed, so the three widths must be changed together.
    m_viewMode->setWidth(60);
}

void NSDictionaryEditorWindow::tbViewMode_Action(int segment)
{
    m_editor->setView(segment);
}

void NSDictionaryEditorWindow::NSSearchField1_performSearch()
{
    m_editor->search(m_searchField->stringValue());
}

std::int64_t NSDictionaryEditorWindow::toolbarDelegate_itemForIdentifier(const QString& identifier, bool)
{
    // Only the search item is made here; 0 stands for no item.
    if (identifier != kSearchItemIdentifier)
        return 0;
    auto item = std::make_unique<NSSearchToolbarItem>(identifier, QStringLiteral("Search"));
    // The item shows the search field that CreateControls made, not a new one, so
    // NSSearchField1_performSearch reads the text of the very field in the toolbar.
    item->searchField(kx::ns::Handle(m_searchField->NSSearchFieldHandle()));
    // Must be read before the move below, which leaves the pointer empty.
    const auto handle = std::int64_t(item->itemHandle());
    // Kept with the window: the toolbar holds its own reference as well.
    m_searchItems.push_back(std::move(item));
    return handle;
}

// ---- menus ----

void NSDictionaryEditorWindow::AddMenuHandlers()
{
    kx::ui::MenuHandlers& handlers = menuHandlers();
    handlers.add(QStringLiteral("FileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
    // The result of performSave is dropped here and in Save As: it shows its own messages, and the
    // command counts as handled either way.
    handlers.add(QStringLiteral("FileSave"), [this](kx::ui::MenuItem&) {
        performSave(false);
        return true;
    });
    handlers.add(QStringLiteral("FileSaveAs"), [this](kx::ui::MenuItem&) {
        performSave(true);
        return true;
    });
    handlers.add(QStringLiteral("ViewToggle"), [this](kx::ui::MenuItem&) {
        m_editor->toggleView();
        return true;
    });
    // Import and export return their method's own result, unlike the commands above, which always
    // return true.
    handlers.add(QStringLiteral("FileImport"), [this](kx::ui::MenuItem&) { return _FileImport_Action(); });
    handlers.add(QStringLiteral("FileExport"), [this](kx::ui::MenuItem&) { return _FileExport_Action(); });
}

void NSDictionaryEditorWindow::Event_EnableMenuItems()
{
    // A window may have no menu bar, and a bar may lack one of the four names. Both are passed
    // over.
    if (kx::ui::MenuBar* bar = menuBar()) {
        for (const char* name : {"FileSave", "FileSaveAs", "FileExport", "FileImport"}) {
            if (kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name)))
                item->setEnabled(true);
        }
    }
    kx::ui::Window::Event_EnableMenuItems();
}

bool NSDictionaryEditorWindow::_FileImport_Action()
{
    const auto service = interaction();
    // Without the service neither the locked message nor the choice between append and replace
    // could be shown, so the import ends before a file is chosen.
    if (!service)
        return true;
    kx::ui::OpenPanel panel;
    panel.message = QStringLiteral("Import Property List");
    panel.allowedFileTypes = {kPropertyListType};
    const std::optional<QString> path = kx::ui::Interaction::openPathChosen(panel, widget());
    if (!path)
        return true;
    const kx::FileItem chosen(*path);
    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(chosen.nativePath());
    // Read with mutable containers, as opening a file does: the entries go
    // into the edited dictionary as they are, and an edit inside an imported
    // dictionary or array must have somewhere to go.
    const kx::ns::Ref<kx::ns::Dictionary> read =
        Foundation::NSDictionaryWithURL(Foundation::NSMutableDictionaryClass(), url.get(), error);
    if (!read) {
        // The read can fail without an error object, or with one that has no user info, so each is
        // tested before use. Missing parts become empty strings in the message.
        const QString description = error ? error->localizedDescription() : QString();
        const QString suggestion = error && error->userInfo()
                                       ? error->userInfo()->stringValueForKey(QStringLiteral("NSLocalizedRecoverySuggestion"))
                                       : QString();
        Tarnkit::msgBoxError(QStringLiteral("There was a problem opening the property list ") + quotedFileName(chosen.name()),
                             description + QLatin1Char('\n') + suggestion, QStringLiteral("NSDictionaryEditorWindow.FileImport"),
                             chosen);
        return true;
    }
    // The native dictionary is taken because the entries are put in directly, past the editor's
    // own methods. That is why updateDictionary has to follow.
    kx::ns::Dictionary* target = m_editor->dictionary() ? m_editor->dictionary()->nativeDictionary() : nullptr;
    // Tested before the question is asked, so the user is not offered a choice that could not be
    // carried out.
    if (!target || !std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(m_editor->dictionary())) {
        // A locked file's dictionary cannot take entries.
        kx::MessageDialog box;
        box.message = QStringLiteral("This property list is locked and cannot be changed.");
        service->showMessageDialog(box, widget());
        return true;
    }
    kx::MessageDialog question;
    question.message = QStringLiteral("Would you like to append or replace?");
    question.explanation = QStringLiteral("You can append the contents of ") + quotedFileName(chosen.name()) +
                           QStringLiteral(" to the current property list, or ") +
                           QStringLiteral("you can replace the current property list with the contents of ") +
                           quotedFileName(chosen.name()) + QLatin1Char('.');
    question.actionButton = {QStringLiteral("Replace"), true};
    question.cancelButton.visible = true;
    question.alternateButton = {QStringLiteral("Append"), true};
    switch (service->showMessageDialog(question, widget())) {
    case kx::MessageDialog::Button::Action:
        // Empties the same object instead of putting another in its place, so whoever holds a
        // reference to it sees the new contents.
        target->removeAllObjects();
        target->addEntriesFromDictionary(*read);
        break;
    case kx::MessageDialog::Button::Alternate:
        // A key found in both takes the imported value. Appending b = 3, c = 4 to a = 1, b = 2
        // gives a = 1, b = 3, c = 4.
        target->addEntriesFromDictionary(*read);
        break;
    default:
        // Cancel leaves before the dictionary is touched and before the contents are marked as
        // changed.
        return true;
    }
    // The editor has not seen the entries go in; this makes it take up the dictionary's new
    // contents.
    m_editor->updateDictionary();
    // An import is an edit: a file window asks before it closes without it.
    setContentsChanged(true);
    return false;
}

bool NSDictionaryEditorWindow::_FileExport_Action()
{
    kx::ui::SavePanel panel;
    panel.message = QStringLiteral("Export Current Property List");
    panel.allowedFileTypes = {kPropertyListType};
    panel.nameFieldStringValue = Tarnkit::nameWithoutExtension(title()) + QStringLiteral(".plist");
    const std::optional<QString> chosen = kx::ui::Interaction::savePathChosen(panel, widget());
    if (!chosen)
        return true;
    // An export writes a copy beside the window's own file: the binding, the title, the noted disk
    // state and the changed mark all stay as they are, so unsaved edits still count as unsaved.
    const kx::FileItem target(*chosen);
    QString error;
    const std::shared_ptr<Foundation::NSDictionary> dictionary = m_editor->dictionary();
    // A missing dictionary and a failed write both end in the message; in the first case it has no
    // reason to show, since nothing has filled the error text.
    if (!dictionary || !dictionary->writeToFile(target, 100, error))
        Tarnkit::msgBoxError(QStringLiteral("There was a problem saving to the file ") + quotedFileName(target.name()) + QLatin1Char('.'),
                             error, QStringLiteral("NSDictionaryEditorWindow.FileExport"));
    return false;
}
