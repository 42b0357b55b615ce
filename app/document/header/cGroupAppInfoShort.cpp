/*
 * Builds and runs a two-page box in which page 0 asks for an application and page 1 describes one.
 * displayAppInfo() picks the page and fills in the labels, and the page number is the one record
 * of which state the box is in. Files travel the other way: a drop on the page panel and the open
 * dialog behind a double click both end in postFiles(), which hands them to the owning window and
 * changes nothing here. The constructor has to build the controls first, because later methods use
 * their pointers without null checks.
 */
#include "app/document/header/cGroupAppInfoShort.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/Clock.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// The registered name of application bundles, which panels and drop targets
// resolve; the name itself before the registry has started.
QString appBundlesTypeName()
{
    const FileTypes1::FileType* bundles = FileTypes1::appBundles();
    return bundles ? bundles->Name : QStringLiteral("macOS Application");
}

// Goes by type conformance, not by the file name's ending, so a type derived from the bundle type
// passes too. A null file, or a registry that has no bundle type yet, gives false.
bool isAppBundle(const kx::FileItem& file)
{
    const FileTypes1::FileType* bundles = FileTypes1::appBundles();
    return !file.isNull() && bundles && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {bundles->UTI});
}

} // namespace

cGroupAppInfoShort::cGroupAppInfoShort()
{
    setFrame(0, 0, 222, 108);
    setTransparent(true);
    setAcceptFocus(false);
    setUseFocusRing(false);

    using B = cGroupAppInfoShort;
    using kx::ui::Control;
    using namespace kx::ui::table;
    using kx::ui::TextAlign;
    // A secondary label takes the secondary label colour when it opens.
    const auto secondary = [](kx::ui::Label* B::*member) {
        // The member pointer is captured by value because the returned function outlives this
        // call. The inner handler can hold the label by reference, as it is attached to that same
        // label's own event.
        return [member](B& b, kx::ui::Label& made) {
            b.*member = &made;
            made.Open.attach(
                [&made](Control&) { AppKit::setTextNSColor(made, AppKit::NSColor_system("secondaryLabelColor")); });
        };
    };
    const kx::ui::table::Rows<B> rows = {
        // Page 0 is the drop prompt, page 1 the application.
        {.name = "PagePanel1", .left = 0, .top = 0, .width = 222, .height = 108, .lockRight = true, .lockBottom = true,
         .make = [] { return std::make_unique<kx::ui::PagePanel>(2); },
         .settings = set<kx::ui::PagePanel>([](kx::ui::PagePanel& panel) { panel.setValue(0); }),
         .handlers = [](B& b, Control& c) {
             // hasInfo(), displayAppInfo() and PagePanel1_DropObject() dereference this pointer
             // unchecked, so the row and this assignment must stay.
             b.mPagePanel1 = &as<kx::ui::PagePanel>(c);
             b.mPagePanel1->DragEnter.attach([&b](Control&, kx::ui::DragItem& item, int action) {
                 return b.PagePanel1_DragEnter(item, action);
             });
             b.mPagePanel1->DragExit.attach(
                 [&b](Control&, kx::ui::DragItem& item, int action) { b.PagePanel1_DragExit(item, action); });
             b.mPagePanel1->DropObject.attach(
                 [&b](Control&, kx::ui::DragItem& item, int action) { b.PagePanel1_DropObject(item, action); });
             // The type name is looked up when the panel opens, not while the table is built,
             // which gives the registry more time to have started.
             b.mPagePanel1->Open.attach([&b](Control&) { b.mPagePanel1->AcceptFileDrop(appBundlesTypeName()); });
         }},
        label<B>({.name = "appVersionNumber", .parent = "PagePanel1", .page = 1,
                  .left = 10, .top = 72, .width = 202, .height = 28, .lockRight = true},
                 {.font = "SmallSystem", .multiline = true, .align = TextAlign::Center}, secondary(&B::mappVersionNumber)),
        label<B>({.name = "appname", .parent = "PagePanel1", .page = 1,
                  .left = 10, .top = 50, .width = 202, .height = 20, .lockRight = true},
                 {.font = "System", .align = TextAlign::Center}, keep(&B::mappname)),
        {.name = "appIcon", .parent = "PagePanel1", .page = 1, .left = 87, .top = 0, .width = 48, .height = 48,
         .make = make<iconWell>(),
         .handlers = [](B& b, Control& c) { b.mappIcon = &as<iconWell>(c); }},
        {.name = "ImageWell1", .parent = "PagePanel1", .page = 0, .left = 63, .top = 0, .width = 96, .height = 96,
         .make = make<iconWell>(),
         .handlers = [](B& b, Control& c) {
             b.mImageWell1 = &as<iconWell>(c);
             b.mImageWell1->Open.attach(
                 [&b](iconWell&) { b.mImageWell1->setNSImage(AppKit::NSImage_withClassicIcon(QStringLiteral("unfs"))); });
         }},
        label<B>({.name = "Label1", .parent = "PagePanel1", .page = 0, .left = 20, .top = 32, .width = 182, .height = 36},
                 {.text = "Drop app\rto wrap", .font = "System", .multiline = true, .align = TextAlign::Center},
                 secondary(&B::mLabel1)),
    };
    kx::ui::table::Builder<B>(*this, "cGroupAppInfoShort").buildAll(rows);
}

void cGroupAppInfoShort::Event_Open()
{
    // Any file reaches the box; the window's handlers decide about it.
    AcceptFileDrop(QStringLiteral("????"));
    controlsHolder::Event_Open();
}

bool cGroupAppInfoShort::hasInfo() const
{
    // Derived from the page and not stored, so it cannot drift from what the user sees.
    return mPagePanel1->value() == 1;
}

void cGroupAppInfoShort::displayAppInfo(const std::shared_ptr<TWSourceApplication>& application)
{
    if (!application) {
        mPagePanel1->setValue(0);
        return;
    }
    // The page turns before the file is checked, so hasInfo() is also true for an application
    // whose file is null.
    mPagePanel1->setValue(1);
    const kx::FileItem file = application->file();
    if (!file.isNull())
        mappIcon->setNSImage(kx::ns::objectFromValue(
            kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {file.nativePath()})));
    if (file.isNull()) {
        // The name needs the file: the rest keeps what it showed.
        kx::SystemLog::write(QString::fromLatin1(kLogMissingFile));
        return;
    }
    mappname->setText(file.displayName());

    // A version that is nothing but an empty pair of brackets, with or without blanks around it,
    // counts as no version at all.
    QString version = application->version();
    if (version.trimmed() == QLatin1String("()"))
        version.clear();
    // Read from the disk on each call, so the caption tells the state of the bundle at the time of
    // display and does not follow later changes by itself.
    const QDateTime modified = QFileInfo(file.nativePath()).lastModified();
    const QString when = Tarnkit::relativeDate(modified) + Tarnkit::kDateCaptionAt()
        + QLocale().toString(modified.time(), QLocale::ShortFormat);
    // Two lines in one label: version "2.1 (45)" on an "arm64" application gives "2.1 (45) -
    // arm64" above the day and time. The label is multiline for this reason.
    mappVersionNumber->setText(
        (version + QStringLiteral(" - ") + application->CPUArchitectures() + QLatin1Char('\n') + when).trimmed());
}

// ---- mouse ----

bool cGroupAppInfoShort::Event_MouseDown(int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    const std::shared_ptr<kestrixDocument> owner = document();
    // The cast gives null when the document's source is some other kind of application, and a
    // missing document gives null as well. A contextual click then has no menu and is timed below
    // like an ordinary click.
    const auto application =
        owner ? std::dynamic_pointer_cast<TWSourceApplication>(owner->sourceApp) : std::shared_ptr<TWSourceApplication>();
    if (application && kx::ui::InputState::isContextualClick())
        return contextMenu(application);

    const double now = kx::Clock::current().ticks();
    // Ticks are sixtieths of a second, so the division gives seconds to compare with the system's
    // interval. With an interval of 0.5, clicks at ticks 6000 and 6024 are 0.4 seconds apart and
    // open the dialog; a second click at 6036 is 0.6 seconds later and becomes the new first
    // click. A gap exactly as long as the interval still counts as a double click.
    const double elapsed = (now - lastClickTime) / 60.0;
    if (elapsed > kx::ui::InputState::doubleClickInterval()) {
        lastClickTime = now;
        return true;
    }
    // A double click: the reference stays the first click's.
    openPanel();
    return false;
}

bool cGroupAppInfoShort::contextMenu(const std::shared_ptr<TWSourceApplication>& application)
{
    const kx::FileItem file = application->file();
    // Checked before the menu is built, since both the Finder command and the Info.plist command
    // need a path.
    if (file.isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to get infor for \"") + application->name() + QStringLiteral("\"."),
                             QStringLiteral("The file for this application has become null and void, it's not where it was."),
                             QStringLiteral("cGroupAppInfoShort.MouseDown"));
        return true;
    }
    // This shared pointer owns the menu and has to live to the end of the method: the chosen item
    // comes back as a plain pointer and its tag is read after the menu has closed.
    const std::shared_ptr<kx::ui::MenuItem> root = kx::ui::MenuItem::create();
    root->append(sharedStrings::kCaptionShowInFinder(), QStringLiteral("sif"));
    root->append(QStringLiteral("-"));
    // Just a bundle has a Contents/Info.plist to open. For other types the identifier stands in
    // that place as a disabled line, there to be read and not chosen.
    if (application->type() == DocumentSourceApplication::appBundle) {
        root->append(QStringLiteral("View \"Info.plist\""), QStringLiteral("info.plist"));
    } else {
        kx::ui::MenuItem* identifier = root->append(application->identifier());
        identifier->setEnabled(false);
    }

    // The highlight spans the call to popUp(), which returns with the choice made. It is cleared
    // before the test for a choice, so dismissing the menu does not leave the box highlighted.
    setHighlighted(true);
    QPoint at;
    if (QWidget* view = widget())
        at = view->mapFromGlobal(kx::ui::InputState::pointerPosition());
    kx::ui::MenuItem* chosen = kx::ui::ContextualMenu::popUp(*root, widget(), at);
    setHighlighted(false);
    if (!chosen)
        return false;
    // Commands are recognised by tag and not by title, so captions can be reworded or translated
    // freely. A tag changed here must change where the item is appended too.
    const QString tag = chosen->Tag().toString();
    if (tag.compare(QLatin1String("sif"), Qt::CaseInsensitive) == 0) {
        Tarnkit::showInFinder(file);
    } else if (tag.compare(QLatin1String("info.plist"), Qt::CaseInsensitive) == 0) {
        if (kx::ui::Application* program = kx::ui::Application::instance())
            program->openDocument(kx::FileItem(file.nativePath() + QStringLiteral("/Contents/Info.plist")));
    }
    return false;
}

void cGroupAppInfoShort::openPanel()
{
    ShellDocumentWindow* owner = scriptEditor();
    const std::shared_ptr<kx::ui::Interaction> interaction = kx::ui::Interaction::current();
    // Without an owning window or a current interaction there is nothing to attach the dialog to,
    // and the double click does nothing.
    if (!owner || !interaction)
        return;
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {appBundlesTypeName()};
    // The dialog answers through a callback, by which time the box may be gone. The weak pointer
    // is tested first in the callback, before `this` is used; capturing a shared pointer instead
    // would keep the box alive.
    std::weak_ptr<kx::ui::Control> alive = guard();
    interaction->beginOpenPanel(panel, owner->window().widget(), [this, alive](const kx::ui::PanelResult& result) {
        if (alive.expired() || result.response != kx::ui::ModalResponse::OK || result.paths.isEmpty())
            return;
        // One file is sent even if several paths come back. The sender is the box itself, while a
        // drop names the page panel, so the receiver can tell the two routes apart.
        postFiles({kx::Variant(kx::FileItem(result.paths.first()))}, kx::Variant::fromGuardedObject(guard()));
    });
}

// The click is settled on mouse down, so the release has nothing left to do.
void cGroupAppInfoShort::Event_MouseUp(int, int) {}

void cGroupAppInfoShort::Event_updateColors() {}

// ---- the page panel's drags ----

bool cGroupAppInfoShort::PagePanel1_DragEnter(kx::ui::DragItem& item, int)
{
    // Looks at the drag's current item alone. This decides about the ring and not about what may
    // be dropped: PagePanel1_DropObject() does no type check.
    if (item.folderItemAvailable() && isAppBundle(item.FolderItem()))
        setDropHighlightRing(true);
    return false;
}

void cGroupAppInfoShort::PagePanel1_DragExit(kx::ui::DragItem&, int)
{
    setDropHighlightRing(false);
}

void cGroupAppInfoShort::PagePanel1_DropObject(kx::ui::DragItem& item, int)
{
    QList<kx::Variant> files;
    for (int i = 0; i < item.itemCount(); ++i) {
        // Items that carry no file are skipped, so the list can be shorter than the drag: three
        // items of which one is plain text post two files. Order is kept, and the window judges
        // the types.
        const kx::FileItem file = kx::ui::DragItem::fileOf(item.itemData(i));
        if (!file.isNull())
            files.append(kx::Variant(file));
    }
    postFiles(files, kx::Variant::fromGuardedObject(mPagePanel1->guard()));
}

void cGroupAppInfoShort::postFiles(const QList<kx::Variant>& files, const kx::Variant& sender)
{
    ShellDocumentWindow* owner = scriptEditor();
    // One test covers two cases, as the cast of a null owner is null too. Past it, owner is known
    // to be valid for the window() call below.
    auto* listener = dynamic_cast<twNotificationListener*>(owner);
    if (!listener)
        return;
    // The listener is passed along with its window's guard, and the message goes to this one
    // listener instead of being broadcast, so other open documents do not react to the drop.
    twNotificationCenter::sendDirectly(twNotificationCenter::ListenerReference::to(listener, owner->window().guard()),
                                       QString::fromLatin1(kHandleDroppedFiles), kx::Variant(files), sender);
}
