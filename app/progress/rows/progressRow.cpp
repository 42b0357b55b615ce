/*
 * Lays out one job's row and keeps it in step with the job's record. The constructor builds the
 * controls from a table whose handlers fill the member pointers and attach events; item() then
 * binds a record, hands it the Link and fills the texts and icon. From there the record calls back
 * through the Link, while presses go the other way, to the record, the window's job queue, the
 * workspace or a menu. Handlers may run before item(), so those that use the record test mitem
 * first. Resizing measures progressLabel again and derives the row's height from it.
 */
#include "app/progress/rows/progressRow.h"

#include "app/progress/rows/labelMeasuring.h"
#include "app/progress/rows/progressRowImages.h"
#include "app/progress/rows/progressRowWindow.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/FileNames.h"

#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"
#include "platform/system/Workspace.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NativeView.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The record's weak way back to the row: it outlives neither side's needs, so
// a record whose row was removed finds no row instead of a dangling one.
class progressRow::Link : public kxdProgressRowLink {
public:
    explicit Link(progressRow* row) : m_row(row) {}
    void detach() { m_row = nullptr; }
    void updateProgress() override
    {
        if (m_row)
            m_row->updateProgress();
    }
    void updateFileInformation() override
    {
        if (m_row)
            m_row->updateFileInformation();
    }
    std::shared_ptr<kxdProgressWindow> window() const override { return m_row ? m_row->host() : nullptr; }

private:
    progressRow* m_row;
};

namespace {

using progressRowImages::iconOf;

int whole(double value)
{
    return static_cast<int>(value);
}

// 60 ticks a second, from the injectable clock so tests set the time.
double currentTicks()
{
    // The microseconds are scaled to seconds and then by 60, so 2,500,000 microseconds come out as
    // 150 ticks.
    return double(kx::Clock::current().microseconds()) * 60.0 / 1e6;
}

} // namespace

progressRow::progressRow() : mLink(std::make_shared<Link>(this))
{
    setFrame(0, 0, 578, 80);
    MouseDown.seal();
    Resized.seal();
    Resizing.seal();
    updateColors.seal();

    using R = progressRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The texts beside the icon: the name, its details and the current step.
    const auto text = [](const char* name, int top, const char* font, kx::ui::Label* R::*member,
                         std::function<void(R&, kx::ui::Label&)> more = {}) {
        // Starts at 120, past the icon that ends at 108, and ends at 465, 12 points short of the
        // buttons at 477.
        return kx::ui::table::Row<R>{.name = name, .left = 120, .top = top, .width = 345, .height = 20, .lockRight = true,
                                     .make = make<kx::ui::Label>(),
                                     .handlers = [member, font, more](R& r, Control& c) {
                                         r.*member = &as<kx::ui::Label>(c);
                                         (r.*member)->setFontName(QString::fromLatin1(font));
                                         // An empty std::function throws when called, and itemInfo
                                         // passes none, so it is tested first.
                                         if (more)
                                             more(r, *(r.*member));
                                     }};
    };
    // The small buttons on the right, shown once the job has a result to act on.
    const auto small = [](const char* name, int top, const char* caption, TWPushButton* R::*member,
                          void (*pressed)(R&)) {
        return kx::ui::table::Row<R>{.name = name, .left = 477, .top = top, .width = 80, .height = 18,
                                     .lockLeft = false, .lockRight = true, .visible = false,
                                     .make = make<TWPushButton>(),
                                     .handlers = [member, caption, pressed](R& r, Control& c) {
                                         r.*member = &as<TWPushButton>(c);
                                         (r.*member)->controlSize = 1;
                                         (r.*member)->setCaption(QString::fromLatin1(caption));
                                         (r.*member)->Action.attach([&r, pressed](Control&) { pressed(r); });
                                     }};
    };
    const kx::ui::table::Rows<R> rows = {
        {.name = "iconWell1", .left = 48, .top = 10, .width = 60, .height = 60,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) {
             r.iconWell1 = &as<iconWell>(c);
             // The two handlers work as a pair: a claimed press records the position and clears
             // isDragging, and the drag reads both.
             r.iconWell1->MouseDown.attach([&r](Control&, int x, int y) { return r.iconWell1_MouseDown(x, y); });
             r.iconWell1->MouseDrag.attach([&r](Control&, int x, int y) { r.iconWell1_MouseDrag(x, y); });
         }},
        {.name = "ProgressWheel1", .left = 20, .top = 32, .width = 16, .height = 16, .visible = false,
         .make = make<kx::ui::ProgressWheel>(),
         .handlers = [](R& r, Control& c) { r.ProgressWheel1 = &as<kx::ui::ProgressWheel>(c); }},
        text("itemName", 8, "System", &R::itemName, [](R&, kx::ui::Label& label) { label.setBold(true); }),
        text("itemInfo", 25, "SmallSystem", &R::itemInfo),
        {.name = "showInFinder", .left = 20, .top = 10, .width = 16, .height = 16, .visible = false,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](R& r, Control& c) {
             r.showInFinder = &as<kx::ui::PushButton>(c);
             r.showInFinder->setBordered(false);
             r.showInFinder->Open.attach([&r](Control&) { r.showInFinder_Open(); });
             r.showInFinder->Action.attach([&r](Control&) { r.showInFinder_Action(); });
         }},
        text("progressLabel", 44, "SmallSystem", &R::progressLabel,
             [](R& r, kx::ui::Label& label) {
                 label.setMultiline(true);
                 label.setSelectable(true);
                 label.MouseDown.attach([&r](Control&, int x, int y) { return r.progressLabel_MouseDown(x, y); });
             }),
        {.name = "ProgressBar1", .left = 120, .top = 55, .width = 410, .height = 20, .lockRight = true, .visible = false,
         .make = make<kx::ui::ProgressBar>(),
         .handlers = [](R& r, Control& c) {
             r.ProgressBar1 = &as<kx::ui::ProgressBar>(c);
             r.ProgressBar1->setMaximum(100);
             r.ProgressBar1->setValue(0);
         }},
        small("actionButton", 9, "Notarize", &R::actionButton, [](R& r) { r.actionButton_Action(*r.actionButton); }),
        small("testInstallerButton", 27, "Check PKG", &R::testInstallerButton, [](R& r) { r.testInstallerButton_Action(); }),
        {.name = "cancelButton", .left = 541, .top = 58, .width = 16, .height = 16, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](R& r, Control& c) {
             r.cancelButton = &as<kx::ui::PushButton>(c);
             r.cancelButton->setBordered(false);
             r.cancelButton->Action.attach([&r](Control&) { r.cancelButton_Action(); });
             r.cancelButton->Open.attach([&r](Control&) { r.cancelButton_Open(); });
         }},
        {.name = "actionMenu", .left = 477, .top = 46, .width = 80, .height = 18, .lockLeft = false, .lockRight = true,
         .visible = false,
         .make = make<kx::ui::PopupMenu>(),
         .handlers = [](R& r, Control& c) {
             r.actionMenu = &as<kx::ui::PopupMenu>(c);
             r.actionMenu->setControlSize(1);
             r.actionMenu->AddRow(QStringLiteral("Action"));
             // Row 0 is the one actionMenu_Open() later puts the image on, so "Action" has to stay
             // the first row added.
             r.actionMenu->setSelectedRowIndex(0);
             r.actionMenu->MouseDown.attach([&r](Control&, int x, int y) { return r.actionMenu_MouseDown(x, y); });
             r.actionMenu->Open.attach([&r](Control&) { r.actionMenu_Open(); });
         }},
    };
    kx::ui::table::Builder<R>(*this, "progressRow").buildAll(rows);
}

progressRow::~progressRow()
{
    // Without this the link's raw pointer could outlive the row, since the record was handed the
    // shared link too.
    mLink->detach();
}

std::shared_ptr<progressRowWindow> progressRow::host() const
{
    return progressRowWindows::host(window());
}

void progressRow::item(const std::shared_ptr<kxdProgressItem>& record)
{
    // Checked before anything changes, so a null record leaves the row bound to the one it had.
    if (!record)
        throw kx::NilObjectException(QStringLiteral("progressRow.item: no record"));
    mitem = record;
    mitem->setRow(mLink);
    // A first value: updateFileInformation() below replaces it with the file's display name once
    // there is a file or a path.
    itemName->setText(mitem->identifier);
    QString info = mitem->bundleVersion;
    if (!mitem->bundleArchitecture.isEmpty())
        info += QStringLiteral(", ") + mitem->bundleArchitecture;
    itemInfo->setText(info);
    ProgressBar1->setMaximum(100);
    updateFileInformation();
    updateProgress();
}

// Picks icon and name in three steps: the record's file, else its path, else just an icon for the
// extension of the identifier, with the name left as it is. The record can ask for this again
// through the Link.
void progressRow::updateFileInformation()
{
    if (!mitem)
        return;
    // The path fallback goes into this local alone. The record's file stays null, so fileExists()
    // still answers no and showInFinder_Action() still returns early.
    kx::FileItem file = mitem->file;
    // A path with nothing at it yet still names the file: the row shows what
    // the job is about to make.
    if (file.isNull() && !mitem->filePath().isEmpty())
        file = kx::FileItem(mitem->filePath());
    if (!file.isNull()) {
        iconWell1->setNSImage(kx::ns::objectFromValue(
            kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {file.nativePath()})));
        showInFinder->setVisible(true);
        itemName->setText(file.displayName());
        return;
    }
    iconWell1->setNSImage(kx::ns::objectFromValue(kx::ns::sendMessage(
        AppKit::NSWorkspace_sharedWorkspace(), "iconForFileType:", {Tarnkit::nameExtension(mitem->identifier)})));
}

// Gate for opening the file and for the contextual menu. The order matters: mitem is tested before
// it is dereferenced, and a null file is ruled out before exists() is asked.
bool progressRow::fileExists() const
{
    return mitem && !mitem->file.isNull() && mitem->file.exists();
}

void progressRow::writeLog(const QString& line) const
{
    if (mitem)
        mitem->writeToLog(line);
}

// Returns true just for a first press on an existing file, the one that may grow into a drag. A
// contextual click and a double click return false, the latter after opening the file.
bool progressRow::iconWell1_MouseDown(int x, int y)
{
    if (!fileExists())
        return false;
    if (kx::ui::InputState::isContextualClick())
        return false;
    const double now = currentTicks();
    // Ticks over 60 give seconds, the unit of the interval: presses at ticks 6000 and 6024 are 0.4
    // seconds apart, a double click when the interval is 0.5.
    if ((now - lastMouseClick) / 60.0 <= kx::ui::InputState::doubleClickInterval()) {
        kx::system::workspace::open(mitem->file.nativePath());
        return false;
    }
    lastMouseClick = now;
    lastMousePos = {double(x), double(y)};
    isDragging = false;
    return true;
}

void progressRow::iconWell1_MouseDrag(int x, int y)
{
    if (isDragging || !mitem)
        return;
    // Small jitters stay clicks: from (10, 10) a move to (15, 10) is 5 away and is ignored, one to
    // (16, 10) starts the drag.
    if (Tarnkit::pointDistance(lastMousePos.x, lastMousePos.y, x, y) <= 5)
        return;
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    auto picture = kx::ui::Picture::bitmapForScale(iconWell1->width(), iconWell1->height(), scale);
    Tarnkit::drawNSImage(picture->Graphics(), iconWell1->NSImage(), 0, 0, iconWell1->width(), iconWell1->height(), 1, 2);
    // Set before Drag() so that further drag events for the same press return at the top; the next
    // claimed press clears it.
    isDragging = true;
    kx::ui::DragItem drag(iconWell1->widget(), QRect(0, 0, iconWell1->width(), iconWell1->height()), picture->toQImage(scale));
    drag.setFolderItem(mitem->file);
    // Document windows refuse a drag while this holds their window, so a
    // job's file is never dropped back onto one.
    if (kx::ui::Window* host = window())
        Tarnkit::dragHelper = kx::Variant::fromGuardedObject(host->guard());
    // The destructor empties dragHelper when the method ends, also when Drag() throws; otherwise
    // the window would go on refusing drags after this one.
    struct Clear {
        ~Clear() { Tarnkit::dragHelper = kx::Variant(); }
    } clear;
    drag.Drag();
}

void progressRow::showInFinder_Open()
{
    showInFinder->setBordered(false);
    showInFinder->setImage(iconOf(AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"))));
}

void progressRow::cancelButton_Open()
{
    cancelButton->setBordered(false);
    cancelButton->setImage(iconOf(AppKit::NSImage_withName(QStringLiteral("NSStopProgressFreestandingTemplate"))));
}

void progressRow::showInFinder_Action()
{
    if (!mitem || mitem->file.isNull())
        return;
    Tarnkit::showInFinder(mitem->file);
}

bool progressRow::progressLabel_MouseDown(int x, int y)
{
    // An ordinary press goes unclaimed so the label can use it for selecting its text.
    if (!kx::ui::InputState::isContextualClick())
        return false;
    Q_UNUSED(x)
    Q_UNUSED(y)
    // Handled as a contextual click on the row, not by the label itself.
    rowContextualClick();
    return true;
}

void progressRow::cancelButton_Action()
{
    if (!mitem)
        return;
    // The record is marked cancelled before the queue is told, so whatever killItem() does already
    // sees that state. Without a host window the marking is all that happens.
    mitem->printMessage(QStringLiteral("Cancelled by user clicking Cancel Button in the GUI"));
    mitem->setCurrentTask(kxdProgressItem::cancelled);
    // The queue of the window the row stands in holds its job.
    if (const auto window = host())
        window->jobs().killItem(mitem);
}

bool progressRow::actionMenu_MouseDown(int, int)
{
    showActionMenu(actionMenu);
    return true;
}

void progressRow::actionMenu_Open()
{
    actionMenu->setPullsDown(true);
    kx::ns::Object* shared = AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate"));
    if (!shared)
        return;
    // A copy, so the shared system image keeps its own size.
    kx::ns::Object* copy = AppKit::NSImage_clone(shared);
    kx::ns::sendMessage(kx::ns::handleOf(copy), "setTemplate:", {true});
    kx::ns::sendMessage(kx::ns::handleOf(copy), "setSize:", {QVariant::fromValue(QSizeF(12, 12))});
    actionMenu->setRowImage(0, iconOf(copy));
}

// The point is compared with the frames of the row's visible controls, and a hit on one ends here;
// a hidden button's area counts as the row's own. The result is false in either case, so the row
// never claims the press.
bool progressRow::Event_MouseDown(int x, int y)
{
    // A press a control left unclaimed (the icon's contextual click) comes on
    // to the row; only the row's own area counts.
    for (kx::ui::Control* control : controls()) {
        if (control->visible() && control->frame().contains(x, y))
            return false;
    }
    rowContextualClick();
    return false;
}

void progressRow::rowContextualClick()
{
    if (!fileExists() || !kx::ui::InputState::isContextualClick())
        return;
    // A press the row's inner views leave unclaimed reaches the row again on
    // its way up; one press opens one menu.
    const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
    // Events are compared by identity. With no current event the test is passed over and the menu
    // opens.
    if (event && event.get() == mLastMenuEvent.get())
        return;
    mLastMenuEvent = event;
    showActionMenu(nullptr);
}

// A new width wraps progressLabel differently, so its height and the row's are worked out afresh.
void progressRow::Event_Resized()
{
    updateHeight();
}

void progressRow::Event_Resizing()
{
    updateHeight();
}

void progressRow::Event_updateColors()
{
    if (QWidget* label = itemInfo->widget()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kx::ui::toQColor(macOSThemeColors::labelSecondaryColor));
        label->setPalette(palette);
    }
    TWStackViewItem::Event_updateColors();
}

// Measurements go through the label's native view, counted: the working
// states must never get here.
double progressRow::measuredHeight(const kx::ui::Label& label) const
{
    // The label's width is the wrapping width and 3000 a ceiling: the installed sizeThatFits:
    // returns no more than the height it is given. Before the label has a native view its own
    // height comes back.
    return labelMeasuring::sizeThatFits(label, label.width(), 3000).height();
}

double progressRow::measuredLineWidth(const kx::ui::Label& label) const
{
    // Covers the widest line, rounded up, plus 4 points: 100.2 gives 105.
    return labelMeasuring::intrinsicContentSize(label).width();
}

void progressRow::updateHeight()
{
    progressLabel->setHeight(whole(measuredHeight(*progressLabel)));
    const int h = whole(std::max(80.0, Tarnkit::bottom(*progressLabel) + 12));
    // Event_Resized() calls this method too, so the test keeps a settled row from setting its
    // height again and again.
    if (h != height())
        setHeight(h, false);
}
