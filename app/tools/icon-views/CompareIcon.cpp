#include "app/tools/icon-views/CompareIcon.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/TWControlBorder.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/InputState.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

constexpr int kCloseSide = 20;

} // namespace

CompareIcon::CompareIcon()
{
    setFrame(0, 0, kDesignWidth, kDesignHeight);
    using C = CompareIcon;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // Created in this order, so the close widget lies above the image well.
    const std::vector<Row> rows = {
        {.name = "icon", .left = 0, .top = 0, .width = kDesignWidth, .height = kDesignWidth, .lockRight = true,
         .lockBottom = true,
         .make = make<kx::ui::ImageWell>(),
         .handlers = on<C, kx::ui::ImageWell>([](C& item, kx::ui::ImageWell& well) {
             item.micon = &well;
             well.Open.attach([&item](Control&) { item.icon_Open(); });
             well.MouseEnter.attach([&item](Control&) { item.icon_MouseEnter(); });
             well.MouseExit.attach([&item](Control&) { item.icon_MouseExit(); });
             well.MouseDown.attach([&item](Control&, int x, int y) { return item.icon_MouseDown(x, y); });
             well.MouseDrag.attach([&item](Control&, int x, int y) { item.icon_MouseDrag(x, y); });
             well.MouseUp.attach([&item](Control&, int x, int y) { item.icon_MouseUp(x, y); });
         })},
        {.name = "caption", .left = 0, .top = kDesignWidth, .width = kDesignWidth, .height = kCaptionHeight,
         .lockTop = false, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setText(QStringLiteral("Untitled"));
             label.setTextAlign(kx::ui::TextAlign::Center);
             label.setMultiline(false);
             label.setSelectable(false);
         }),
         .handlers = [](C& item, Control& c) { item.mcaption = &as<kx::ui::Label>(c); }},
        {.name = "closeWdget", .left = 0, .top = 0, .width = kCloseSide, .height = kCloseSide,
         .make = make<TWPushButton>(),
         .settings = set<TWPushButton>([](TWPushButton& close) {
             close.setCaption(QString());
             close.border = Tarnkit::borderless;
         }),
         .handlers = on<C, TWPushButton>([](C& item, TWPushButton& close) {
             item.mcloseWdget = &close;
             close.Open.attach([&item](Control&) { item.closeWdget_Open(); });
             close.Action.attach([&item](Control&) { item.closeWdget_Action(); });
         })},
    };
    kx::ui::table::Builder<C>(*this, "CompareIcon").buildAll(rows);
}

void CompareIcon::setIconSize(double size)
{
    setWidth(int(size));
    setHeight(int(size + kCaptionHeight));
}

void CompareIcon::fadeCloseWidget(double alpha)
{
    const kx::ns::Handle button = mcloseWdget->handle();
    if (!button)
        return;
    const kx::ns::Handle animator = kx::ns::handleFromValue(kx::ns::sendMessage(button, "animator"));
    kx::ns::sendMessage(animator ? animator : button, "setAlphaValue:", {alpha});
}

void CompareIcon::icon_Open()
{
    const kx::ns::Handle view = micon->handle();
    kx::ns::sendMessage(view, "setImageFrameStyle:", {0});
    kx::ns::sendMessage(view, "setImageScaling:", {3});
    // Files dropped on a tile reach the grid view.
    kx::ns::sendMessage(view, "unregisterDraggedTypes");
}

void CompareIcon::closeWdget_Open()
{
    const kx::ns::Handle button = mcloseWdget->handle();
    showCloseImage();
    // Invisible from the start, without an animation.
    kx::ns::sendMessage(button, "setAlphaValue:", {0.0});
}

void CompareIcon::showCloseImage()
{
    // The framework's button takes the named image as its own picture; a
    // template image is drawn in the label colour of the appearance now in
    // force, as the system draws templates on buttons.
    kx::ns::Object* named = AppKit::NSImage_withName(QStringLiteral("NSStopProgressFreestandingTemplate"));
    auto* image = kx::ns::objectCast<kx::ui::appkit::NSImage>(named);
    if (!image)
        return;
    QImage picture = image->bestImage(2.0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image->isTemplate()) {
        if (macOSThemeColors::needsUpdating)
            macOSThemeColors::updateColors();
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), kx::ui::toQColor(macOSThemeColors::labelColor));
    }
    mcloseWdget->setImage(QIcon(QPixmap::fromImage(picture)));
}

void CompareIcon::icon_MouseEnter()
{
    // Another tile dragged across this one shows no close widget here.
    if (kx::ui::InputState::isMouseDown())
        return;
    // The appearance may have changed since the widget was last shown.
    showCloseImage();
    fadeCloseWidget(1.0);
}

void CompareIcon::icon_MouseExit()
{
    fadeCloseWidget(0.0);
}

bool CompareIcon::icon_MouseDown(int x, int y)
{
    originalPosition = QPointF(left(), top());
    TWGridView* grid = gridView();
    originalIndex = grid ? grid->itemIndex(this) : -1;
    dragOffset = QPointF(x, y);
    fadeCloseWidget(0.0);
    return true;
}

void CompareIcon::icon_MouseDrag(int, int)
{
    TWGridView* grid = gridView();
    if (!grid || !grid->widget())
        return;
    // A tile's left and top are in its grid's coordinates, so the pointer is
    // taken from the grid's place on the screen (the window's content area
    // when the grid fills it), which keeps the pressed point under it.
    const QPoint origin = grid->widget()->mapToGlobal(QPoint(0, 0));
    const QPoint pointer = kx::ui::InputState::pointerPosition();
    const int newLeft = int(pointer.x() - dragOffset.x() - origin.x());
    const int newTop = int(pointer.y() - dragOffset.y() - origin.y());
    // Measured at its slot, so the nearest centre is searched from there.
    setLeft(int(originalPosition.x()));
    setTop(int(originalPosition.y()));
    const std::int64_t target = grid->indexFromXY(int(newLeft + width() / 2.0), int(newTop + height() / 2.0), nullptr);
    grid->itemMove(this, target, false);
    originalPosition = QPointF(left(), top());
    setLeft(newLeft);
    setTop(newTop);
}

void CompareIcon::icon_MouseUp(int, int)
{
    if (TWGridView* grid = gridView())
        grid->updateLayout(true);
    fadeCloseWidget(1.0);
}

void CompareIcon::closeWdget_Action()
{
    if (removeCompare.isAttached())
        removeCompare.raise(*this);
}
