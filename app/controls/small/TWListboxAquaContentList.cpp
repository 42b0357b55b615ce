#include "app/controls/small/TWListboxAquaContentList.h"

#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ListBoxDrawing.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/SaveChangesPrompt.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using kx::ui::MenuItem;

// The edge of the square the icon is drawn in, and its inset.
constexpr int kIcon = TWListboxAquaContentList::kIconSize;

// The remove icon at one resolution: a translucent black disc (transparency
// 136 of 255) with a minus bar punched out of it, the pen an eighth of the
// edge and the bar's ends moved up and left by half the pen.
QImage removeIconBitmap(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 255 - 136));
    p.drawEllipse(QRectF(0, 0, pixels, pixels));
    const double pen = pixels / 8.0;
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(pixels / 4.0 - pen / 2, pixels / 2.0 - pen / 2, pixels / 2.0 + pen, pen));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return image;
}

QImage actionIconBitmap(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const kx::ui::CatalogueImage action =
        kx::ui::ImageCatalogue::named(kx::ui::ImageCatalogue::imageNameConstant(QStringLiteral("NSImageNameActionTemplate")));
    QPainter p(&image);
    action.draw(p, QRectF(0, 0, pixels, pixels));
    return image;
}

// A menu image: the picture scaled and padded to the menu-item icon size.
QImage menuImage(const kx::ui::CatalogueImage& image)
{
    const double edge = Tarnkit::menuitemIconSize;
    QImage out(int(edge * 2), int(edge * 2), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(2.0);
    if (!image)
        return out;
    const QSizeF size = image.size().scaled(QSizeF(edge, edge), Qt::KeepAspectRatio);
    QPainter p(&out);
    image.draw(p, QRectF((edge - size.width()) / 2, (edge - size.height()) / 2, size.width(), size.height()));
    return out;
}

} // namespace

TWListboxAquaContentList::TWListboxAquaContentList()
{
    CellClick.seal();
    ConstructContextualMenu.seal();
    KeyDown.seal();
    MouseWheel.seal();
    // The native-look list's own hooks are this class's; owners use celltextPaint.
    TWListboxForAqua::cellTextPaint.attach([this](TWListboxForAqua&, kx::ui::Graphics& g, int row, int column, int x, int y) {
        return paintCellText(g, row, column, x, y);
    });
    cellBackgroundPainta.attach([this](TWListboxForAqua&, kx::ui::Graphics& g, int row, int column) {
        paintCellBackground(g, row, column);
        return false;
    });
    installEditHandlers();
}

TWListboxAquaContentList::~TWListboxAquaContentList() = default;

// ---- properties ----

void TWListboxAquaContentList::setRemoveColumnIndex(int column)
{
    m_removeColumnIndex = column;
    InvalidateRect();
}

QRectF TWListboxAquaContentList::removeCellRect(int row) const
{
    double x = 0;
    for (int column = 0; column < m_removeColumnIndex; ++column)
        x += columnWidthAt(column);
    double y = double(row - scrollPosition()) * rowHeight();
    if (hasHeading())
        y += headerHeight();
    return QRectF(x, y, columnWidthAt(m_removeColumnIndex), rowHeight());
}

void TWListboxAquaContentList::setIcon(actionIconValues icon)
{
    m_icon = icon;
    InvalidateRect();
}

void TWListboxAquaContentList::setHighlightRowID(int row)
{
    if (handle() == 0 || row == m_highlightRowID)
        return;
    if (m_highlightRowID != -1)
        Tarnkit::invalidateRow(*this, m_highlightRowID);
    m_highlightRowID = row;
    if (row != -1)
        Tarnkit::invalidateRow(*this, row);
}

std::shared_ptr<kx::ui::Picture> TWListboxAquaContentList::removeIcon()
{
    static const std::shared_ptr<kx::ui::Picture> icon =
        kx::ui::Picture::fromQImages(kIcon, kIcon, {removeIconBitmap(kIcon), removeIconBitmap(2 * kIcon)});
    return icon;
}

std::shared_ptr<kx::ui::Picture> TWListboxAquaContentList::actionIcon()
{
    static const std::shared_ptr<kx::ui::Picture> icon =
        kx::ui::Picture::fromQImages(kIcon, kIcon, {actionIconBitmap(2 * kIcon), actionIconBitmap(kIcon)});
    return icon;
}

// ---- operations ----

QList<int> TWListboxAquaContentList::selectedRowIDs() const
{
    if (m_highlightRowID >= 0 && !(m_highlightRowID < rowCount() && selected(m_highlightRowID)))
        return {m_highlightRowID};
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        if (selected(row))
            rows << row;
    }
    return rows;
}

void TWListboxAquaContentList::removeSelectedRows()
{
    const QList<int> rows = selectedRowIDs();
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        RemoveRow(rows[i]);
}

void TWListboxAquaContentList::addObject(const kx::Variant& value)
{
    objectAdd.raise(*this, value);
}

void TWListboxAquaContentList::askToRemoveRow(int row)
{
    setHighlightRowID(row);
    confirmDelete.raise(*this);
}

void TWListboxAquaContentList::RemoveRow(int row)
{
    kx::SystemLog::write(QStringLiteral("TWListboxAquaContentList.removeRow ") + QString::number(row));
    if (cancelRemove.raise(*this, row))
        return;
    TWListboxForAqua::RemoveRow(row);
}

// ---- painting ----

void TWListboxAquaContentList::paintIcon(kx::ui::Graphics& g, double x, kx::Color color) const
{
    const std::shared_ptr<kx::ui::Picture> icon = m_icon != 0 ? actionIcon() : removeIcon();
    const double y = std::trunc((g.Height() - kIcon) / 2);
    QPainter* painter = g.nativePainter();
    if (!painter)
        return;
    // A layer of its own, so that filling with the colour keeps the icon's
    // shape and transparency (source atop) without touching the cell.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const double scale = std::max<qreal>(ratio, 1.0) * std::max(std::abs(painter->transform().m11()), 1e-6);
    QImage layer = icon->toQImage(scale >= 1.5 ? 2.0 : 1.0);
    layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&layer);
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        tint.fillRect(layer.rect(), kx::ui::toQColor(color));
    }
    layer.setDevicePixelRatio(double(layer.width()) / kIcon);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(x, y, kIcon, kIcon), layer);
    painter->restore();
}

bool TWListboxAquaContentList::paintCellText(kx::ui::Graphics& g, int row, int column, int x, int y)
{
    if (column != m_removeColumnIndex) {
        if (celltextPaint.isAttached())
            return celltextPaint.raise(*this, g, row, column, x, y);
        return false;
    }
    if (row >= rowCount())
        return true;
    // The colour the row's text takes: the selection's text colour on an
    // emphasized selected row, else the list's.
    kx::Color color = g.DrawingColor();
    if (selected(row) && active() && enabled() && hasFocusFlag() && view())
        color = kx::ui::fromQColor(view()->palette().color(QPalette::HighlightedText));
    paintIcon(g, x, color);
    return true;
}

void TWListboxAquaContentList::paintCellBackground(kx::ui::Graphics& g, int row, int column)
{
    if (row >= rowCount() || selected(row) || row != m_highlightRowID)
        return;
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    g.setDrawingColor(macOSThemeColors::listSelectedBackgroundColor);
    g.setPenWidth(2);
    g.setPenHeight(2);
    const double w = g.Width();
    const double h = g.Height();
    const int columns = columnCount();
    if (columns <= 1)
        g.DrawRoundRectangle(1, 1, w - 2, h - 2, 8, 8);
    else if (column == 0)
        g.DrawRoundRectangle(1, 1, w + 8, h - 2, 8, 8);
    else if (column == columns - 1)
        g.DrawRoundRectangle(-8, 1, w + 6, h - 2, 8, 8);
    else
        g.DrawRectangle(-8, 1, w + 16, h - 2);
}

// ---- clicks, keys, wheel ----

bool TWListboxAquaContentList::Event_CellClick(int row, int column, int x, int y)
{
    if (kx::ui::InputState::isContextualClick()) {
        m_contextualClickHandled = true;
        if (!handleContextualMenu.raise(*this, row, column, x, y))
            performContextMenu(row);
        return true;
    }
    if (column == m_removeColumnIndex && iconColumnShown()) {
        if (m_icon != 0) {
            if (handleContextualMenu.raise(*this, row, column, x, y))
                return true;
        } else {
            setHighlightRowID(row);
            confirmDelete.raise(*this);
        }
    }
    return cellClick.raise(*this, row, column, x, y);
}

bool TWListboxAquaContentList::Event_ConstructContextualMenu(MenuItem&, int x, int y)
{
    // The cell's contextual click has shown its menu already.
    if (std::exchange(m_contextualClickHandled, false))
        return false;
    if (!handleContextualMenu.raise(*this, -1, -1, x, y))
        performContextMenu(RowFromXY(x, y));
    return false;
}

bool TWListboxAquaContentList::Event_KeyDown(const QString& key)
{
    if (key == QString(QChar(8)) && hasRowsToAct()) {
        confirmDelete.raise(*this);
        return true;
    }
    return false;
}

bool TWListboxAquaContentList::Event_MouseWheel(int, int, int, int deltaY)
{
    Tarnkit::forwardScrollEventIfNotNeeded(*this, deltaY);
    return true;
}

// ---- the Edit menu ----

void TWListboxAquaContentList::installEditHandlers()
{
    menuHandlers().add(QStringLiteral("EditPaste"), [this](MenuItem&) {
        editPaste.raise(*this);
        return true;
    });
    menuHandlers().add(QStringLiteral("EditCopy"), [this](MenuItem&) {
        if (!hasRowsToAct())
            return false;
        editCopy.raise(*this);
        return true;
    });
    menuHandlers().add(QStringLiteral("EditCut"), [this](MenuItem&) {
        editCopy.raise(*this);
        removeSelectedRows();
        return true;
    });
    menuHandlers().add(QStringLiteral("EditClear"), [this](MenuItem&) {
        if (!hasRowsToAct())
            return false;
        confirmDelete.raise(*this);
        return true;
    });
}

// ---- the context menu ----

void TWListboxAquaContentList::performContextMenu(int row)
{
    std::shared_ptr<MenuItem> paste = kx::ui::Application::barItemCopy(QStringLiteral("EditPaste"), QStringLiteral("&Paste"));
    paste->setAutoEnable(false);
    paste->setEnabled(false);
    {
        kx::ui::Clipboard clipboard;
        editPasteAvailable.raise(*this, clipboard, *paste);
        clipboard.close();
    }

    std::shared_ptr<MenuItem> menu = MenuItem::create();
    MenuItem* remove = nullptr;
    if (row >= 0 && row < rowCount()) {
        setHighlightRowID(row);
        if (!m_copyDisabled) {
            menu->append(kx::ui::Application::barItemCopy(QStringLiteral("EditCut"), QStringLiteral("Cu&t")));
            menu->append(kx::ui::Application::barItemCopy(QStringLiteral("EditCopy"), QStringLiteral("&Copy")));
            menu->append(paste);
            menu->append(QStringLiteral("-"));
        }
        remove = menu->append(Tarnkit::kCaptionDelete(), kx::Variant(QStringLiteral("remove")));
    } else {
        menu->append(paste);
    }

    // Images of the commands, each a menu-icon square.
    for (int i = 0; i < menu->Count(); ++i) {
        MenuItem* item = menu->Item(i);
        const QString name = item->Name();
        if (kx::ui::sameMenuName(name, QStringLiteral("EditCut")))
            item->setImage(menuImage(kx::ui::ImageCatalogue::symbol(QStringLiteral("scissors"))));
        else if (kx::ui::sameMenuName(name, QStringLiteral("EditCopy")))
            item->setImage(menuImage(kx::ui::ImageCatalogue::symbol(QStringLiteral("doc.on.doc"))));
        else if (kx::ui::sameMenuName(name, QStringLiteral("EditPaste")))
            item->setImage(menuImage(kx::ui::ImageCatalogue::symbol(QStringLiteral("doc.on.clipboard"))));
    }
    if (remove) {
        remove->setImage(menuImage(kx::ui::ImageCatalogue::named(QStringLiteral("NSCircleDelete"))));
        Tarnkit::markAsDestructive(remove);
    }

    customizeContextualMenu.raise(*this, menu);
    if (!menu)
        return;

    // Popped up at the mouse, in the list's own view.
    QWidget* at = view() ? static_cast<QWidget*>(view()) : widget();
    const QPoint mouse = at ? at->mapFromGlobal(kx::ui::InputState::pointerPosition()) : QPoint();
    MenuItem* chosen = kx::ui::ContextualMenu::popUp(*menu, at, mouse);
    std::shared_ptr<MenuItem> keepChosen = chosen ? chosen->shared_from_this() : nullptr;

    bool handled = false;
    if (processSelectedContextualMenuItem.isAttached())
        handled = processSelectedContextualMenuItem.raise(*this, chosen);
    if (!handled && chosen && chosen == remove) {
        confirmDelete.raise(*this);
        return;
    }
    if (!handled && chosen && !chosen->Name().isEmpty())
        menuHandlers().invoke(*chosen);
    setHighlightRowID(-1);
}
