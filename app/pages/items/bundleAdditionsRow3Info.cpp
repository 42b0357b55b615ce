// The added-file row's opening and collapsing, its file information text,
// context menu, part in driving the Quick Look panel, and confirmed removal.
#include "app/pages/items/bundleAdditionsRow3.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/PathTexts.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

namespace {

// A null image leaves the item without an icon, so callers can pass a lookup's result straight in.
void putMenuIcon(kx::ui::MenuItem* item, kx::ns::Object* image)
{
    if (!image)
        return;
    kx::ns::Object* padded = AppKit::NSImage_scaleAndPadToSize(image, 0, 0);
    // If padding gives null, the unpadded image is used, so a found picture still shows.
    Tarnkit::NSImage(item, kx::ns::handleOf(padded ? padded : image));
}

// Case is ignored on purpose: the Quick Look entry carries the tag "quickLook" while the menu
// handler asks for "quicklook". An exact comparison would leave that entry without effect.
bool sameTag(const QString& tag, const char* name)
{
    return tag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void bundleAdditionsRow3::Event_Open()
{
    TWStackViewItem::Event_Open();
    if (QWidget* triangle = mDisclosureTriangle1->widget())
        triangle->setFocusPolicy(Qt::NoFocus);
    setDefaultCollapsed(true);
    // The full height has to be read before the row shrinks to 32. Read afterwards, it would be 32
    // as well and expanding would change nothing.
    expandedHeight = height();
    setHeight(32);
}

void bundleAdditionsRow3::Event_collapsedChanged(bool isCollapsed)
{
    // The triangle shows the inverse of the collapsed state: set while the details are visible,
    // clear while they are hidden.
    mDisclosureTriangle1->setValue(!collapsed());
    for (kx::ui::Control* detail : {static_cast<kx::ui::Control*>(mtargetDebug), static_cast<kx::ui::Control*>(msymlinkWhileDebuggin),
                                    static_cast<kx::ui::Control*>(mfileInfo), static_cast<kx::ui::Control*>(mshowInFinder)})
        detail->setVisible(!collapsed());
    // The text is built the first time the row opens with an item, so file dates and sizes are not
    // looked up here for rows that stay closed. The empty check also matters because
    // updateFileInfo appends: a second run would show the text twice.
    if (mfileInfo->text().isEmpty() && mitem && !isCollapsed)
        updateFileInfo();
    setHeight(isCollapsed ? 32.0 : double(expandedHeight), !updating);
    TWStackViewItem::Event_collapsedChanged(isCollapsed);
}

void bundleAdditionsRow3::markAsDirty()
{
    // Walks from the item to its list to its document. A row without an item, or an item whose
    // list or document is gone, marks nothing.
    const std::shared_ptr<kxdBundleContents> list = mitem ? mitem->parent() : nullptr;
    const std::shared_ptr<kestrixDocument> document = list ? list->parent() : nullptr;
    if (document)
        document->markAsDirty(0);
}

std::int64_t bundleAdditionsRow3::calcHeight()
{
    return 0;
}

// Builds lines of a label, a tab and a value, which updateFileInfo lays out as two columns.
// Without an item the result is empty, so the next opening tries again.
QString bundleAdditionsRow3::fileInfoText()
{
    if (!mitem)
        return {};
    QString where;
    // A file inside the package gets a fixed phrase instead of a path. A renamed item shows its
    // own path, and any other item just the folder it lies in.
    if (Tarnkit::hasBitSet(mitem->options(), kxdBundleItem::kInsidePackage)) {
        where = QStringLiteral("Contained within this Kestrix document");
    } else if (!mitem->rename().isEmpty()) {
        where = Tarnkit::prettyPath(mitem->path());
    } else {
        // A trailing slash is dropped before formatting, so "/Work/Art/" is shown from
        // "/Work/Art".
        QString folder = mitem->parentPath();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        where = Tarnkit::prettyPath(folder);
    }
    const kx::FileItem file = mitem->file();
    // The null test comes first, so exists() is asked of a real file item only.
    const bool present = !file.isNull() && file.exists();
    QString when;
    QString size;
    if (present) {
        // A file without a creation date keeps its When line, with an empty value.
        if (const std::optional<kx::DateTime> created = file.creationDate())
            when = Tarnkit::relativeDateAndTime(*created);
        size = Tarnkit::formatBytes(quint64(file.length()), QStringLiteral(".00"));
    } else {
        where = QStringLiteral("⚠️ Not Found at ") + where;
    }
    QString text = QStringLiteral("Where\t") + where + QLatin1Char('\n') + QStringLiteral("When\t") + when + QLatin1Char('\n');
    // Folders and missing files get no Size line; their text ends with the line break after When.
    if (present && !file.isFolder())
        text += QStringLiteral("Size\t") + size;
    return text;
}

void bundleAdditionsRow3::updateFileInfo()
{
    mfileInfo->setTextColor(macOSThemeColors::labelSecondaryColor);
    mfileInfo->AppendText(fileInfoText());
    // One tab stop at 45 points; wrapped lines continue under the values.
    if (auto* edit = qobject_cast<QTextEdit*>(mfileInfo->widget())) {
        edit->setTabStopDistance(45);
        QTextCursor cursor(edit->document());
        // The whole document is selected because mergeBlockFormat changes just the blocks the
        // cursor covers; without this a single paragraph would be indented.
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block;
        // With a margin of 45 and an indent of -45, a paragraph's first line starts at 0 and its
        // tab carries the value to 45, where wrapped lines start too. The tab stop and these two
        // numbers must change together.
        block.setTextIndent(-45);
        block.setLeftMargin(45);
        cursor.mergeBlockFormat(block);
    }
}

void bundleAdditionsRow3::fileInfo_Open()
{
    if (QWidget* area = mfileInfo->widget()) {
        area->setFont(kx::ui::controlFont(QStringLiteral("SmallSystem"), 0));
        area->setAutoFillBackground(false);
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(area)) {
            // A scroll area's viewport fills its own background, so it is switched off here as
            // well as on the area; otherwise the row would not show through behind the text.
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setFrameShape(QFrame::NoFrame);
        }
    }
}

bool bundleAdditionsRow3::fileInfo_MouseWheel(int, int, int deltaX, int deltaY)
{
    // Nothing to scroll: the list around the row scrolls instead.
    const Foundation::NSSize laidOut = Tarnkit::contentSize(*mfileInfo);
    // With a height of 60 and text 48 high, the list gets the wheel movement. With text 80 high,
    // false is returned and the list is left alone.
    if (mfileInfo->height() < laidOut.height)
        return false;
    if (TWStackView* list = stackView())
        list->handleMouseWheel(0, 0, deltaX, deltaY);
    return true;
}

bool bundleAdditionsRow3::fileInfo_MouseDown(int x, int y)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    // A contextual click on the text opens the row's menu. The result is true even when
    // Event_MouseDown returns false, and the coordinates don't matter because that method ignores
    // them.
    Event_MouseDown(x, y);
    return true;
}

// ---- the context menu ----

bool bundleAdditionsRow3::Event_MouseDown(int, int)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    // One press opens one menu, however many of the row's views it passes.
    const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
    if (event && event.get() == mlastMenuEvent.get())
        return false;
    // Recorded before the menu pops up, so the same event arriving again by way of another view is
    // recognised by its identity and dropped.
    mlastMenuEvent = event;
    if (!mitem)
        return false;

    auto root = kx::ui::MenuItem::create(QString());
    kx::ui::MenuItem* copy = root->append(QStringLiteral("Copy Path"), kx::Variant(QStringLiteral("cp")));
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        putMenuIcon(copy, AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), QString()));
    const kx::FileItem file = mitem->file();
    // Without a file, the menu holds just the copy and remove entries, with no separator between
    // them.
    if (!file.isNull()) {
        putMenuIcon(root->append(QStringLiteral("QuickLook"), kx::Variant(QStringLiteral("quickLook"))),
                    AppKit::NSImage_withName(QStringLiteral("NSImageNameQuickLookTemplate")));
        putMenuIcon(root->append(sharedStrings::kCaptionShowInFinder(), kx::Variant(QStringLiteral("sif"))),
                    AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
        root->append(QStringLiteral("-"));
    }
    // The wording follows deleteConfirmed, which calls removeItemFromDocument for package files
    // but merely takes other items off the list.
    const bool inside = Tarnkit::hasBitSet(mitem->options(), kxdBundleItem::kInsidePackage);
    kx::ui::MenuItem* remove =
        root->append(inside ? QStringLiteral("Delete Addition") : QStringLiteral("Remove Addition"), kx::Variant(QStringLiteral("rem")));
    putMenuIcon(remove, AppKit::NSImage_withName(inside ? QStringLiteral("NSToolbarDelete") : QStringLiteral("NSCircleDelete")));
    Tarnkit::markAsDestructive(remove);

    setHighlighted(true);
    QPoint at;
    // The pointer position is global and the menu wants the row's own coordinates. Without a
    // widget the point stays at 0, 0.
    if (QWidget* view = widget())
        at = view->mapFromGlobal(kx::ui::InputState::pointerPosition());
    kx::ui::MenuItem* chosen = kx::ui::ContextualMenu::popUp(*root, widget(), at);
    setHighlighted(false);
    if (!chosen)
        return true;

    const QString tag = chosen->Tag().toString();
    if (sameTag(tag, "cp")) {
        // An item whose file can't be resolved still copies the path recorded for it.
        QGuiApplication::clipboard()->setText(file.isNull() ? mitem->path() : file.nativePath());
    } else if (sameTag(tag, "quicklook")) {
        // The data source is set before the panel is shown or reloaded, so a panel already open
        // for another row turns to this row's file.
        TWQLPreviewController::dataSource(mQLDataProvider);
        if (TWQLPreviewController::visible())
            TWQLPreviewController::reloadData();
        else
            TWQLPreviewController::visible(true);
    } else if (sameTag(tag, "sif")) {
        // Goes through the row's button, so the menu entry and the button share one action.
        mshowInFinder->Push();
    } else if (sameTag(tag, "rem")) {
        confirmDelete();
    }
    return false;
}

// ---- removal ----

void bundleAdditionsRow3::confirmDelete()
{
    // The highlight stays on while the question is open; deleteConfirmed clears it whichever
    // button was pressed.
    setHighlighted(true);
    // The answer can arrive after the row is gone, so the callback checks this weak reference
    // before it touches the captured pointer.
    const std::weak_ptr<kx::ui::Control> alive = guard();
    mconfirmPopover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to remove \"") + (mitem ? mitem->displayName() : QString()) + QStringLiteral("\"?"),
         TWConfirmDeletePopover::kCaptionCannotBeUndone(), sharedStrings::kCaptionRemove(),
         kx::Variant::fromGuardedObject(guard()),
         [this, alive](TWConfirmDeletePopover& source, kx::ui::PushButton& button) {
             if (!alive.expired())
                 deleteConfirmed(source, button);
         }});
    mconfirmPopover->showForControl(*mfileName, 3);
}

void bundleAdditionsRow3::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    if (&button == popover.deleteButton() && mitem) {
        // Runs while the item is still in its list; the list entry and the visible row follow
        // afterwards.
        if (Tarnkit::hasBitSet(mitem->options(), kxdBundleItem::kInsidePackage))
            mitem->removeItemFromDocument();
        if (const std::shared_ptr<kxdBundleContents> list = mitem->parent())
            list->remove(*mitem);
        if (TWStackView* view = stackView())
            view->remove(this, false);
    }
    setHighlighted(false);
}

// ---- Quick Look panel control ----

bool bundleAdditionsRow3::Quicklook_acceptsPanelControl(std::int64_t)
{
    return true;
}

void bundleAdditionsRow3::Quicklook_beginPanelControl(std::int64_t) {}

void bundleAdditionsRow3::Quicklook_endPanelControl(std::int64_t)
{
    // Drops this row's provider once control ends, so the panel no longer asks it for files.
    TWQLPreviewController::dataSource(nullptr);
}
