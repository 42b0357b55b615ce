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
    return double(kx::Clock::current().microseconds()) * 60.0 / 1e6;
}

template <typename T>
T* made(progressRow& row, const char* name, double left, double top, double width, double height, bool lockLeft,
        bool lockRight)
{
    auto* control = row.addControl(std::make_unique<T>());
    control->setName(QString::fromLatin1(name));
    control->setFrame(left, top, width, height);
    control->setLocks(lockLeft, true, lockRight, false);
    return control;
}

} // namespace

progressRow::progressRow() : mLink(std::make_shared<Link>(this))
{
    setFrame(0, 0, 578, 80);
    MouseDown.seal();
    Resized.seal();
    Resizing.seal();
    updateColors.seal();

    iconWell1 = made<iconWell>(*this, "iconWell1", 48, 10, 60, 60, true, false);

    ProgressWheel1 = made<kx::ui::ProgressWheel>(*this, "ProgressWheel1", 20, 32, 16, 16, true, false);
    ProgressWheel1->setVisible(false);

    itemName = made<kx::ui::Label>(*this, "itemName", 120, 8, 345, 20, true, true);
    itemName->setFontName(QStringLiteral("System"));
    itemName->setBold(true);

    itemInfo = made<kx::ui::Label>(*this, "itemInfo", 120, 25, 345, 20, true, true);
    itemInfo->setFontName(QStringLiteral("SmallSystem"));

    showInFinder = made<kx::ui::PushButton>(*this, "showInFinder", 20, 10, 16, 16, true, false);
    showInFinder->setBordered(false);
    showInFinder->setVisible(false);

    progressLabel = made<kx::ui::Label>(*this, "progressLabel", 120, 44, 345, 20, true, true);
    progressLabel->setFontName(QStringLiteral("SmallSystem"));
    progressLabel->setMultiline(true);
    progressLabel->setSelectable(true);

    ProgressBar1 = made<kx::ui::ProgressBar>(*this, "ProgressBar1", 120, 55, 410, 20, true, true);
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);

    actionButton = made<TWPushButton>(*this, "actionButton", 477, 9, 80, 18, false, true);
    actionButton->controlSize = 1;
    actionButton->setCaption(QStringLiteral("Notarize"));
    actionButton->setVisible(false);

    testInstallerButton = made<TWPushButton>(*this, "testInstallerButton", 477, 27, 80, 18, false, true);
    testInstallerButton->controlSize = 1;
    testInstallerButton->setCaption(QStringLiteral("Check PKG"));
    testInstallerButton->setVisible(false);

    cancelButton = made<kx::ui::PushButton>(*this, "cancelButton", 541, 58, 16, 16, false, true);
    cancelButton->setBordered(false);

    actionMenu = made<kx::ui::PopupMenu>(*this, "actionMenu", 477, 46, 80, 18, false, true);
    actionMenu->setControlSize(1);
    actionMenu->AddRow(QStringLiteral("Action"));
    actionMenu->setSelectedRowIndex(0);
    actionMenu->setVisible(false);

    iconWell1->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return iconWell1_MouseDown(x, y); });
    iconWell1->MouseDrag.attach([this](kx::ui::Control&, int x, int y) { iconWell1_MouseDrag(x, y); });
    showInFinder->Open.attach([this](kx::ui::Control&) { showInFinder_Open(); });
    showInFinder->Action.attach([this](kx::ui::Control&) { showInFinder_Action(); });
    progressLabel->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return progressLabel_MouseDown(x, y); });
    actionButton->Action.attach([this](kx::ui::Control&) { actionButton_Action(*actionButton); });
    testInstallerButton->Action.attach([this](kx::ui::Control&) { testInstallerButton_Action(); });
    cancelButton->Action.attach([this](kx::ui::Control&) { cancelButton_Action(); });
    cancelButton->Open.attach([this](kx::ui::Control&) { cancelButton_Open(); });
    actionMenu->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return actionMenu_MouseDown(x, y); });
    actionMenu->Open.attach([this](kx::ui::Control&) { actionMenu_Open(); });
}

progressRow::~progressRow()
{
    mLink->detach();
}

std::shared_ptr<progressRowWindow> progressRow::host() const
{
    return progressRowWindows::host(window());
}

void progressRow::item(const std::shared_ptr<kxdProgressItem>& record)
{
    if (!record)
        throw kx::NilObjectException(QStringLiteral("progressRow.item: no record"));
    mitem = record;
    mitem->setRow(mLink);
    itemName->setText(mitem->identifier);
    QString info = mitem->bundleVersion;
    if (!mitem->bundleArchitecture.isEmpty())
        info += QStringLiteral(", ") + mitem->bundleArchitecture;
    itemInfo->setText(info);
    ProgressBar1->setMaximum(100);
    updateFileInformation();
    updateProgress();
}

void progressRow::updateFileInformation()
{
    if (!mitem)
        return;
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

bool progressRow::fileExists() const
{
    return mitem && !mitem->file.isNull() && mitem->file.exists();
}

void progressRow::writeLog(const QString& line) const
{
    if (mitem)
        mitem->writeToLog(line);
}

bool progressRow::iconWell1_MouseDown(int x, int y)
{
    if (!fileExists())
        return false;
    if (kx::ui::InputState::isContextualClick())
        return false;
    const double now = currentTicks();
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
    if (Tarnkit::pointDistance(lastMousePos.x, lastMousePos.y, x, y) <= 5)
        return;
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    auto picture = kx::ui::Picture::bitmapForScale(iconWell1->width(), iconWell1->height(), scale);
    Tarnkit::drawNSImage(picture->Graphics(), iconWell1->NSImage(), 0, 0, iconWell1->width(), iconWell1->height(), 1, 2);
    isDragging = true;
    kx::ui::DragItem drag(iconWell1->widget(), QRect(0, 0, iconWell1->width(), iconWell1->height()), picture->toQImage(scale));
    drag.setFolderItem(mitem->file);
    // Document windows refuse a drag while this holds their window, so a
    // job's file is never dropped back onto one.
    if (kx::ui::Window* host = window())
        Tarnkit::dragHelper = kx::Variant::fromGuardedObject(host->guard());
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
    mitem->printMessage(QStringLiteral("Cancelled by user clicking Cancel Button in the GUI"));
    mitem->setCurrentTask(kxdProgressItem::cancelled);
    workplace::queueOf(mitem).killItem(mitem);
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
    if (event && event.get() == mLastMenuEvent.get())
        return;
    mLastMenuEvent = event;
    showActionMenu(nullptr);
}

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
    return labelMeasuring::sizeThatFits(label, label.width(), 3000).height();
}

double progressRow::measuredLineWidth(const kx::ui::Label& label) const
{
    return labelMeasuring::intrinsicContentSize(label).width();
}

void progressRow::updateHeight()
{
    progressLabel->setHeight(whole(measuredHeight(*progressLabel)));
    const int h = whole(std::max(80.0, Tarnkit::bottom(*progressLabel) + 12));
    if (h != height())
        setHeight(h, false);
}
