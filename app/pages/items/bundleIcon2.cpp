// The icon tile: its controls and look, drops, setting and binding the icon,
// opening the editor for a new icon, and the editor's saved notification.
#include "app/pages/items/bundleIcon2.h"

#include "app/controls/small/TWActionButton.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/kit/ShellIconEditor.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/IOExceptionDialog.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/SafePathComponent.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/windows/Window.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Sent as the last step of setFromFile, when the document's list already holds the new icon, so
// listeners that read it find the finished entry.
const QString kIconUpdateList = QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList");

QString icnsIdentifier()
{
    // The type table's identifier wins. The system's own name for icns files steps in when the
    // table has no entry or an empty identifier.
    const FileTypes1::FileType* type = FileTypes1::icns();
    return type && !type->UTI.isEmpty() ? type->UTI : QStringLiteral("com.apple.icns");
}

// The dropped icon file copied into the document's folder, held, as a new
// file: a name taken meanwhile, or a link put there, is never written through.
bool copyIcon(const kx::FileItem& from, const kx::FileItem& to)
{
    QFile in;
    // The reason is not passed on; the caller just learns that the copy failed and shows its own
    // message.
    if (QString reason; !kx::openRegularFile(from.nativePath(), in, reason))
        return false;
    const QByteArray bytes = in.readAll();
    // A read that breaks off midway must not pass as success, or a shortened icon would be written
    // to the document.
    if (in.error() != QFileDevice::NoError)
        return false;
    // A folder that can't be opened and a file that can't be written both come back as false.
    auto folder = kx::BeneathRoot::open(to.parent().nativePath());
    return folder && folder->writeFile(to.name(), bytes);
}

} // namespace

bundleIcon2::bundleIcon2()
{
    // The ring's row below repeats this size, 245 by 190, so that the ring covers the whole tile.
    setFrame(0, 0, 245, 190);
    setTransparent(true);

    using I = bundleIcon2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    const kx::ui::table::Rows<I> rows = {
        // The ring lies under the other controls and covers the tile; drops on
        // them come to the tile, which hands them to the ring's handlers.
        {.name = "dropRing", .left = 0, .top = 0, .width = 245, .height = 190, .lockRight = true, .lockBottom = true,
         .make = make<TWDropRing>(),
         .settings = set<TWDropRing>([](TWDropRing& ring) { ring.setTransparent(true); }),
         .handlers = [](I& i, Control& c) {
             // Each row's handler stores a plain pointer to its control. Other methods use these
             // pointers without a null check, so a row can't be taken out of the table without
             // changing them too.
             i.mdropRing = &as<TWDropRing>(c);
             // The lambdas hold a reference to the tile, so the controls must not outlive it.
             i.mdropRing->Open.attach([&i](Control&) { i.dropRing_Open(); });
             i.mdropRing->DragEnter.attach(
                 [&i](Control&, kx::ui::DragItem& drag, int a) { return i.dropRing_DragEnter(drag, a); });
             i.mdropRing->DragExit.attach([&i](Control&, kx::ui::DragItem& drag, int a) { i.dropRing_DragExit(drag, a); });
             i.mdropRing->DropObject.attach(
                 [&i](Control&, kx::ui::DragItem& drag, int a) { i.dropRing_DropObject(drag, a); });
         }},
        {.name = "iconPreview", .left = 58, .top = 10, .width = 128, .height = 128,
         .make = make<iconWell>(),
         .handlers = [](I& i, Control& c) {
             i.miconPreview = &as<iconWell>(c);
             i.miconPreview->Open.attach([&i](Control&) { i.iconPreview_Open(); });
         }},
        {.name = "actionMenu", .left = 185, .top = 10, .width = 50, .height = 20,
         .make = make<TWActionButton>(),
         .handlers = [](I& i, Control& c) {
             i.mactionMenu = &as<TWActionButton>(c);
             i.mactionMenu->buildMenu.attach([&i](TWActionButton&) { i.actionMenu_buildMenu(); });
             i.mactionMenu->action.attach(
                 [&i](TWActionButton&, const QString& caption, const kx::Variant& tag) { i.actionMenu_action(caption, tag); });
         }},
        {.name = "fileName", .left = 5, .top = 137, .width = 235, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& name) {
             name.setTextAlign(kx::ui::TextAlign::Center);
             // More than a caption: iconBaseName builds file names from this text unless the tile
             // is the main icon, and setFromFile records it as the icon's label.
             name.setText(QStringLiteral("Application Icon"));
         }),
         .handlers = [](I& i, Control& c) { i.mfileName = &as<kx::ui::Label>(c); }},
        {.name = "filePath", .left = 5, .top = 158, .width = 235, .height = 34, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& location) {
             location.setTextAlign(kx::ui::TextAlign::Center);
             location.setMultiline(true);
             location.setFontName(QStringLiteral("SmallSystem"));
         }),
         .handlers = [](I& i, Control& c) { i.mfilePath = &as<kx::ui::Label>(c); }},
    };
    kx::ui::table::Builder<I>(*this, "bundleIcon2").buildAll(rows);
}

bundleIcon2::~bundleIcon2() = default;

// ---- opening and look ----

void bundleIcon2::dropRing_Open()
{
    // Both the ring and the tile register, because a drop over the labels or the picture reaches
    // the tile and not the ring.
    mdropRing->AcceptFileDrop(QStringLiteral("public.image"));
    AcceptFileDrop(QStringLiteral("public.image"));
}

void bundleIcon2::iconPreview_Open()
{
    kx::ns::sendMessage(miconPreview->handle(), "setImageFrameStyle:", {0});
    kx::ns::sendMessage(miconPreview->handle(), "setImageScaling:", {3});
    // Stands in until setBundleItem supplies a picture.
    miconPreview->setNSImage(AppKit::NSImage_withClassicIcon(QStringLiteral("unfs")));
    // The picture view gives up its own drag types, so an image dropped on it goes through the
    // tile's handlers and is recorded in the document.
    kx::ns::sendMessage(miconPreview->handle(), "unregisterDraggedTypes");
}

void bundleIcon2::Event_Open()
{
    TWGridViewItem::Event_Open();
    // Editors report a save through the notification centre, not to the tile directly;
    // notificationReceived works out whether the save belongs here.
    twNotificationCenter::listen(this, {QString::fromLatin1(ShellIconEditor::kIconFileSaved)});
}

void bundleIcon2::Event_Close()
{
    // Listening ends before the base class closes, so no save is delivered to a tile that is half
    // closed.
    twNotificationCenter::stopListening(this);
    TWGridViewItem::Event_Close();
}

void bundleIcon2::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The shared colours are refreshed before the label takes one of them; the other way round,
    // the path would be painted once in the old colour.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    mfilePath->setTextColor(macOSThemeColors::labelSecondaryColor);
    // The tile: rounded, in the second of the alternating list row colours,
    // under everything the base draws.
    const auto* colours = dynamic_cast<const kx::ns::Array*>(AppKit::NSColor_alternatingContentBackgroundColors());
    const auto* second = colours && colours->count() > 1
                             ? dynamic_cast<const kx::ui::appkit::NSColor*>(colours->objectAtIndex(1).get())
                             : nullptr;
    // With fewer than two list colours, or an entry of another class, the tile is simply not
    // filled.
    if (second) {
        const QColor tile = second->resolved();
        // The last byte counts the opposite way from Qt's alpha: a solid colour with alpha 255
        // gives 0, and alpha 55 gives 200.
        g.setDrawingColor(kx::Color{quint8(tile.red()), quint8(tile.green()), quint8(tile.blue()), quint8(255 - tile.alpha())});
        g.FillRoundRectangle(0, 0, width(), height(), 12, 12);
    }
    TWGridViewItem::Event_Paint(g, areas);
}

// ---- drags and drops ----

bool bundleIcon2::qualifies(kx::ui::DragItem& drag, QString* identifier)
{
    const kx::FileItem file = drag.FolderItem();
    if (file.isNull())
        return false;
    const QString uti = Tarnkit::UTI(file);
    // The identifier is handed back even when the file turns out not to be an image, but stays
    // untouched when the drag carries no file.
    if (identifier)
        *identifier = uti;
    return Tarnkit::UTTypeConformsTo(uti, {QStringLiteral("public.image")});
}

bool bundleIcon2::dropRing_DragEnter(kx::ui::DragItem& drag, int)
{
    QString uti;
    if (!qualifies(drag, &uti)) {
        TWDropRing::setCursorToOperationNotAllowed();
        return false;
    }
    // The cursor foretells the result: an icns file can be used where it lies, while another image
    // is turned into a new icon file by the editor.
    if (Tarnkit::UTTypeConformsTo(uti, {icnsIdentifier()}))
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToDragCopy();
    mdropRing->setCornerRadius(16);
    mdropRing->show();
    // Both outcomes return false; the cursor and the ring tell them apart. dropRing_DropObject
    // therefore tests the drag again.
    return false;
}

void bundleIcon2::dropRing_DragExit(kx::ui::DragItem&, int)
{
    mdropRing->hide();
}

void bundleIcon2::dropRing_DropObject(kx::ui::DragItem& drag, int action)
{
    if (qualifies(drag)) {
        const kx::FileItem dropped = drag.FolderItem();
        // Only a regular file is looked into: a dropped named pipe would wait.
        QFile file;
        QByteArray magic;
        // If the file can't be opened, magic stays empty and the drop takes the editor path below.
        if (QString reason; kx::openRegularFile(dropped.nativePath(), file, reason))
            magic = file.read(4);
        file.close();
        // The first four bytes decide, not the name: a PNG image called "logo.icns" still goes to
        // the editor.
        if (magic == "icns") {
            if (action == kx::ui::DragItem::ActionCopy) {
                const kx::FileItem destination = findNewDestination(dropped.name());
                // The destination is null when there is no document or it has no file yet, since
                // there is then no package to copy into. That case gives the same message as a
                // failed copy.
                if (destination.isNull() || !copyIcon(dropped, destination)) {
                    // Nothing is recorded for a copy that is not there.
                    Tarnkit::IOExceptionDialogShow(kx::IOException(QStringLiteral("The file could not be copied."), EIO),
                                                   dropped, QStringLiteral("copy"),
                                                   QStringLiteral("bundleIcon2.dropRing.DropObject"), false);
                } else {
                    // The copy lies directly in the package, so setFromFile records it by name
                    // alone.
                    setFromFile(destination);
                }
            } else {
                // The file stays where it is and the document refers to it there.
                setFromFile(dropped);
            }
        } else {
            openEditorForNewIcon(dropped, QString(), 1.0);
        }
    }
    // Reached whether the drop was used, refused or failed, so the ring can't stay on screen.
    mdropRing->hide();
}

bool bundleIcon2::Event_DragEnter(kx::ui::DragItem& drag, int action)
{
    return dropRing_DragEnter(drag, action);
}

void bundleIcon2::Event_DragExit(kx::ui::DragItem& drag, int action)
{
    dropRing_DragExit(drag, action);
}

void bundleIcon2::Event_DropObject(kx::ui::DragItem& drag, int action)
{
    dropRing_DropObject(drag, action);
}

// ---- the document and its files ----

std::shared_ptr<kestrixDocument> bundleIcon2::document() const
{
    // Gives null when the tile sits in no window or in one of another kind. Callers have to allow
    // for that.
    auto* window = dynamic_cast<ShellDocumentWindow*>(trueWindow());
    return window ? window->document() : nullptr;
}

QString bundleIcon2::iconBaseName() const
{
    // The main icon has a fixed name, so changing its caption doesn't change its files. For other
    // tiles a caption such as "Draft:Final" becomes "Draft-Final".
    if (isMainIcon)
        return QStringLiteral("applicationIcon");
    QString name = mfileName->text();
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    // Another application's type name must not lead out of the package.
    return kx::safePathComponent(name, QStringLiteral("_"));
}

kx::FileItem bundleIcon2::findNewDestination(const QString& name) const
{
    const std::shared_ptr<kestrixDocument> owner = document();
    const kx::FileItem package = owner ? owner->file() : kx::FileItem();
    if (package.isNull())
        return {};
    const QString extension = Tarnkit::nameExtension(name);
    const QString base = Tarnkit::nameWithoutExtension(name);
    // A name without an extension keeps no trailing dot.
    const auto named = [&](const QString& stem) {
        return kx::safePathComponent(extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension, QStringLiteral("_"));
    };
    // If "logo.icns" is taken, "logo (1).icns" is tried, then "logo (2).icns", until a name is
    // free.
    kx::FileItem candidate = package.child(named(base));
    // exists() follows links and answers false for one whose target is gone. The separate link
    // test keeps such a name from being counted as free.
    for (int number = 1; QFileInfo(candidate.nativePath()).exists() || QFileInfo(candidate.nativePath()).isSymLink(); ++number)
        candidate = package.child(named(base + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')')));
    return candidate;
}

void bundleIcon2::openEditorForNewIcon(const kx::FileItem& source, const QString& templateName, double scale)
{
    const std::function<std::shared_ptr<ShellIconEditor>()>& make = WindowRegistry::instance().iconEditor.make;
    if (!make) {
        Tarnkit::log(QStringLiteral("bundleIcon2.openEditorForNewIcon: no icon editor is registered"));
        return;
    }
    const std::shared_ptr<kestrixDocument> owner = document();
    const kx::FileItem package = owner ? owner->file() : kx::FileItem();
    const QString base = iconBaseName();
    // Without a package the target stays null: no open window is looked for, and the editor starts
    // with no files assigned.
    const kx::FileItem target = package.isNull() ? kx::FileItem() : package.child(base + QStringLiteral(".icns"));
    // One editor per icon file: a second one would open behind the first and
    // the last save would win.
    if (kx::ui::Window* open = target.isNull() ? nullptr : Tarnkit::findWindowForFile(target)) {
        // The open editor just comes to the front; the new source image is not loaded into it.
        open->Show();
        return;
    }
    const std::shared_ptr<ShellIconEditor> editor = make();
    if (!editor)
        return;
    // Kept hidden while it is being set up, so an image that is refused doesn't flash an empty
    // window.
    editor->setVisible(false);
    if (!package.isNull()) {
        editor->setFile(target);
        editor->setManifestFile(package.child(base + QStringLiteral(".lumiMini")));
    }
    if (!editor->create(source, templateName, scale)) {
        // The editor said why the image was refused; an empty editor marked
        // changed would only offer to write an empty icon over this one.
        editor->discard();
        return;
    }
    // The claim goes on before the editor is shown, so the first save can already be matched. The
    // tile and the document are held weakly: an open editor keeps neither alive.
    editor->tag = kx::Variant::fromObject(std::make_shared<EditorClaim>(EditorClaim{guard(), owner, iconFileName}));
    editor->showWhenReady();
}

void bundleIcon2::setFromFile(const kx::FileItem& file)
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || file.isNull())
        return;
    const std::shared_ptr<kxdBundleContents> contents = owner->bundleContents();
    std::shared_ptr<kxdBundleItem> element;
    for (std::uint64_t index = 0; index < contents->count(); ++index) {
        std::shared_ptr<kxdBundleItem> candidate = contents->item(index);
        // An icon's entry is known by the name it is renamed to in the bundle, and the first match
        // is taken. This is why a new entry is given the same name below.
        if (Tarnkit::sameText(candidate->rename(), iconFileName)) {
            element = candidate;
            break;
        }
    }
    if (element) {
        const kx::FileItem current = element->file();
        // When the editor saves over the file already in use, both paths are equal and nothing is
        // removed. Without this test the removal would be aimed at the very file being recorded.
        if (!Tarnkit::sameText(current.nativePath(), file.nativePath()))
            element->removeItemFromDocument();
    } else {
        element = std::make_shared<kxdBundleItem>(nullptr, contents);
        element->setDestination(0);
        element->setOptions(1);
        contents->append(element);
    }
    element->setRename(iconFileName);
    const kx::FileItem package = owner->file();
    // Only files directly in the package folder count as inside. For a package at "/Work/Demo",
    // "/Work/Demo/a.icns" is stored as "a.icns", but "/Work/Demo/Sub/a.icns" keeps its full path.
    const bool inside = !package.isNull() && Tarnkit::sameText(file.parent().nativePath(), package.nativePath());
    // The bit is cleared as well as set, since an entry that pointed into the package may now
    // point outside it.
    quint64 options = Tarnkit::setBit(element->options(), kxdBundleItem::kInsidePackage, inside);
    element->setPath(inside ? file.name() : file.nativePath());
    options = Tarnkit::setBit(options, kxdBundleItem::kApplicationIcon, isMainIcon);
    options = Tarnkit::setBit(options, kxdBundleItem::kHardLinkWhenDebugging, true);
    element->setOptions(options);
    element->setIconLabel(mfileName->text());
    // Comes after the path and options are stored, because the tile's picture and path text are
    // read back from the element.
    setBundleItem(element);
    owner->markAsDirty(0);
    twNotificationCenter::send(kIconUpdateList);
}

void bundleIcon2::setBundleItem(const std::shared_ptr<kxdBundleItem>& element)
{
    item = element;
    const kx::FileItem file = element ? element->file() : kx::FileItem();
    // A null element is allowed: it clears the picture and the path, leaving the tile empty.
    miconPreview->setNSImage(file.isNull() ? nullptr : AppKit::NSImage_withFolderItem(file));
    if (element && Tarnkit::hasBitSet(element->options(), kxdBundleItem::kInsidePackage))
        mfilePath->setText(sharedStrings::kCaptionContainedWithTheDocument());
    else
        mfilePath->setText(element ? element->path() : QString());
    // Rebuilt last, when the tile already holds its new item.
    mactionMenu->rebuildMenu();
}

void bundleIcon2::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name != QLatin1String(ShellIconEditor::kIconFileSaved) || !value.isFileItem())
        return;
    const std::shared_ptr<ShellIconEditor> editor = sender.toObject<ShellIconEditor>();
    const std::shared_ptr<EditorClaim> claim = editor ? editor->tag.toObject<EditorClaim>() : nullptr;
    // A save from an editor that carries no claim of this kind is ignored.
    if (!claim)
        return;
    const std::shared_ptr<kx::ui::Control> claimant = claim->item.lock();
    if (claimant.get() != this) {
        // The grid was rebuilt while the editor was open: the tile that now
        // shows the same icon of the same document takes the save.
        if (claimant || claim->document.lock() != document() || !Tarnkit::sameText(claim->iconFileName, iconFileName))
            return;
    }
    setFromFile(value.toFileItem());
}
