/*
 * Shows one language folder of a help manifest and lets the user set its language code, reveal it
 * or take it out of the manifest. `item` loads the folder into the controls, and edits of the code
 * flow back through `languageCode_TextChanged` to the folder and then to `markChanged`. The
 * `updating` flag separates the two directions: code that fills the combo box raises it, so that
 * loading does not mark the document as changed. The choices in the box come from the inventory
 * database of the document window, when `updateComboBox` is called.
 */
#include "app/pages/rows/helpFolderRow.h"
#include "app/pages/rows/showOrRemoveMenu.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/FileRowParts.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QIcon>
#include <QPixmap>

namespace {

void setWellImage(kx::ui::ImageWell& well, kx::ns::Object* image)
{
    // Does nothing until the well has its native view. A null image is sent as an empty value.
    if (const kx::ns::Handle view = well.handle())
        kx::ns::sendMessage(view, "setImage:", {image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant()});
}

} // namespace

helpFolderRow::helpFolderRow()
{
    setFrame(0, 0, 496, 44);
    setLocks(true, true, true, false);
    setTransparent(true);
    setHasBackgroundColor(false);
    setAcceptFocus(false);

    using R = helpFolderRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const kx::ui::table::Rows<R> rows = {
        followLinkButtonRow(&R::mshowInFinder, &R::showInFinder_Action),
        fileIconRow(&R::mfileIcon, &R::updateIcon, true, false),
        {.name = "fileName", .left = 67, .top = 4, .width = 281, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) { r.mfileName = &as<kx::ui::Label>(c); }},
        {.name = "filePath", .left = 67, .top = 20, .width = 416, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mfilePath = &as<kx::ui::Label>(c);
             r.mfilePath->setFontName(QStringLiteral("SmallSystem"));
         }},
        {.name = "languageCode", .left = 360, .top = 3, .width = 123, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::ComboBox>(),
         .handlers = [](R& r, Control& c) {
             r.mlanguageCode = &as<kx::ui::ComboBox>(c);
             r.mlanguageCode->setHint(QStringLiteral("Language Code"));
             r.mlanguageCode->setHelpTag(
                 QStringLiteral("Enter or choose a language code to indicate that this folder is for that language."));
             r.mlanguageCode->setAllowAutoComplete(true);
             r.mlanguageCode->TextChange.attach([&r](Control&) { r.languageCode_TextChanged(); });
             r.mlanguageCode->Open.attach([&r](Control&) {
                 // Filling the box raises `TextChange`, which must not count as an edit. The
                 // former flag is put back instead of false, so an update already under way stays
                 // guarded.
                 const bool was = r.updating;
                 r.updating = true;
                 if (r.mitem)
                     r.mlanguageCode->setText(r.mitem->languageCode());
                 r.updating = was;
             });
         }},
    };
    kx::ui::table::Builder<R>(*this, "helpFolderRow").buildAll(rows);
}

// The popover's action captures `this` and the popover is shared, so the link is cut before the
// row is gone.
helpFolderRow::~helpFolderRow()
{
    if (m_popover)
        m_popover->action = nullptr;
}

QString helpFolderRow::languageFoldersQuery()
{
    // The pattern as a text literal: the database may refuse a double-quoted one.
    return QStringLiteral("SELECT * FROM files WHERE name LIKE '%.LPROJ' AND attribs <> '16' GROUP BY name ORDER BY name ");
}

// The path is split after its last slash: "/Help/en.lproj" gives the name "en.lproj" and the
// detail text "/Help/", slash included. `mitem` is set first because `updateIcon` reads it. A null
// value empties both labels and the code, while the icon and the button stay as they were.
void helpFolderRow::item(const std::shared_ptr<kxdAppleHelpManifestFolder>& value)
{
    updating = true;
    mitem = value;
    const QString path = value ? value->path() : QString();
    const QString name = path.section(QLatin1Char('/'), -1);
    mfileName->setText(name);
    mfilePath->setText(path.left(path.size() - name.size()));
    updateIcon();
    mlanguageCode->setText(value ? value->languageCode() : QString());
    updating = false;
}

void helpFolderRow::updateIcon()
{
    if (!mitem || !mfileIcon->handle())
        return;
    const QString path = mitem->path();
    // An empty path or one that makes no URL counts as unreachable, which leads to the caution
    // picture and hides the reveal button.
    bool reachable = false;
    if (!path.isEmpty()) {
        kx::ns::Ref<kx::ns::Error> error;
        const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(path);
        reachable = url && url->checkResourceIsReachableAndReturnError(error);
    }
    if (reachable)
        setWellImage(*mfileIcon, kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(),
                                                                              "iconForFile:", {path})));
    else
        setWellImage(*mfileIcon, AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution")));
    mshowInFinder->setVisible(reachable);
}

ShellDocumentWindow* helpFolderRow::documentWindow() const
{
    // Gives null when the row is in no window or in one of another kind; callers have to test for
    // it.
    return dynamic_cast<ShellDocumentWindow*>(trueWindow());
}

// Does nothing without a document window or database, or while the inventory is being scanned. The
// query runs before the old choices are removed, so a failed one leaves them in place.
void helpFolderRow::updateComboBox()
{
    ShellDocumentWindow* owner = documentWindow();
    if (!owner || owner->inventoryScanning())
        return;
    kx::SQLiteDatabase* database = owner->inventoryDatabase();
    if (!database)
        return;
    std::unique_ptr<kx::SQLiteRowSet> rows = database->select(languageFoldersQuery());
    if (!rows)
        return;
    // The field keeps its text.
    const bool was = updating;
    updating = true;
    // Clearing and refilling the rows may disturb what the user has typed, so the text is saved
    // and put back if it differs. The flag keeps `languageCode_TextChanged` from storing the
    // passing states.
    const QString text = mlanguageCode->text();
    mlanguageCode->RemoveAllRows();
    for (rows->moveFirst(); !rows->atEnd(); rows->moveNext())
        mlanguageCode->AddRow(kxdCleaning::languageCodeClean(rows->column(QStringLiteral("name")).toString()));
    if (mlanguageCode->text() != text)
        mlanguageCode->setText(text);
    updating = was;
    rows->close();
}

// Marks the document and, if it holds a manifest of this kind, the manifest as well. Without a
// document window nothing is marked, so the row has to be in its window when this is called.
void helpFolderRow::markChanged()
{
    ShellDocumentWindow* owner = documentWindow();
    const std::shared_ptr<kestrixDocument> document = owner ? owner->document() : nullptr;
    if (!document)
        return;
    document->markAsDirty(0);
    if (const auto manifest = std::dynamic_pointer_cast<kxdAppleHelpManifest>(document->helpManifest))
        manifest->setChanged(true);
}

void helpFolderRow::languageCode_TextChanged()
{
    // Programmatic changes stop here. A real edit is stored at each change of the text, without a
    // separate confirming step.
    if (updating || !mitem)
        return;
    mitem->setLanguageCode(mlanguageCode->text());
    markChanged();
}

void helpFolderRow::showInFinder_Action()
{
    if (!mitem || mitem->path().isEmpty())
        return;
    const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(mitem->path());
    if (!url)
        return;
    // The file viewer takes an array of URLs, so the single folder is wrapped in one.
    if (AppKit::Workspace* workspace = AppKit::Workspace::sharedWorkspace())
        workspace->activateFileViewerSelectingURLs(*kx::ns::Array::make({url}));
}

bool helpFolderRow::Event_MouseDown(int, int)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    setHighlighted(true);
    // The tag comes back once the menu has closed. "sif" presses the reveal button and so shares
    // its action, "rem" asks for confirmation, and another tag has no effect.
    const QString tag = showOrRemoveMenu(widget(), true);
    setHighlighted(false);
    if (tag == QLatin1String("sif"))
        mshowInFinder->Push();
    else if (tag == QLatin1String("rem"))
        confirmDelete();
    return false;
}

void helpFolderRow::confirmDelete()
{
    setHighlighted(true);
    // Cuts off an earlier question before it is replaced, so that its buttons can no longer remove
    // the folder.
    if (m_popover)
        m_popover->action = nullptr;
    m_popover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to remove the folder \"") + mfileName->text() + QStringLiteral("\"?"),
         TWConfirmDeletePopover::kCaptionCannotBeUndone(), sharedStrings::kCaptionRemove(), kx::ui::toVariant(*this),
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});
    m_popover->showForControl(*mfileName, 3);
}

void helpFolderRow::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    // Another button changes nothing in the manifest. `mitem` is a shared pointer, so the folder
    // object stays alive while the manifest drops it.
    if (&button == popover.deleteButton() && mitem) {
        // The manifest forgets the folder; the folder itself stays.
        if (const std::shared_ptr<kxdAppleHelpManifest> manifest = mitem->parent())
            manifest->remove(*mitem);
        // Has to precede the removal from the stack: the document is found through the row's
        // window, which a removed row may no longer have.
        markChanged();
        if (TWStackView* stack = stackView())
            stack->remove(this, false);
    }
    setHighlighted(false);
}

void helpFolderRow::Event_updateColors()
{
    // The colour is assigned again at each colour update, since the label would otherwise keep the
    // one from the former appearance.
    mfilePath->setTextColor(macOSThemeColors::labelSecondaryColor);
    TWStackViewItem::Event_updateColors();
}
