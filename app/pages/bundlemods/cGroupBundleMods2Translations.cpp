// The Translations tab: the language folders of the source application as
// the window's bundle inventory lists them, one row per language code, and
// the removal list of the cleaning section that the rows' boxes write. The
// Icons tab's grid spacing lives here too (the tab's only handlers).
//
// The removal list is one text of keys, each a code between two spaces, in
// the order they were ticked: ticks are found byte for byte, removals ignore
// letter case (the helper reads the text the same way).
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/TWCheckBox.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/controls/Label.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTileWidth = 245;

// The two passes over the inventory: the main bundle's language folders
// (directly inside a folder of Contents), then the deeper ones. The pattern
// is a string literal in single quotes (SQLite builds may refuse double
// quoted strings); the comparisons with text literals are SQLite's numeric
// ones, as written.
const QString kMainBundle = QStringLiteral(
    "SELECT * FROM files WHERE depth='3' AND name LIKE '%.LPROJ' AND attribs <> '16' ORDER BY name");
const QString kPartials = QStringLiteral(
    "SELECT * FROM files WHERE depth > '3' AND name LIKE '%.LPROJ' AND attribs <> '16' ORDER BY name");

QString keyOf(const QString& code)
{
    return QLatin1Char(' ') + code + QLatin1Char(' ');
}

QString eol()
{
    return QStringLiteral("\n");
}

} // namespace

// ---- Icons ----

void cGroupBundleMods2::iconList_Open()
{
    miconList->vPadding = 12;
    miconList->insets.top = 12;
    miconList->insets.bottom = 12;
}

void cGroupBundleMods2::iconList_updateLayout()
{
    const double width = std::floor(miconList->content() ? miconList->content()->width() : miconList->width());
    const double tiles = double(miconList->count);
    double columns = std::floor(width / kTileWidth);
    columns = std::max(std::min(columns, tiles), 1.0);
    miconList->hPadding = std::max(0.0, (width - columns * kTileWidth) / (columns + 1));
}

// ---- the two switches ----
// Both are rows of the control table (cGroupBundleMods2Layout.cpp); these
// run their writes by the names the table gave them.

void cGroupBundleMods2::translationsAutoRemovePartials_Action()
{
    if (const auto write = handler(QStringLiteral("translationsAutoRemovePartials_Action")))
        write();
}

void cGroupBundleMods2::translationsProtectAppleHelpBooks_Action()
{
    if (const auto write = handler(QStringLiteral("translationsProtectAppleHelpBooks_Action")))
        write();
}

// ---- the list ----

void cGroupBundleMods2::updateLanguageList()
{
    halvaneLight* reader = inventory();
    if (!reader || reader->isRunning())
        return;
    const std::shared_ptr<kestrixDocument> document = this->document();
    if (!document || !document->sourceApp || !reader->database())
        return;

    QString region;
    if (const std::shared_ptr<Foundation::NSMutableDictionary> info = document->sourceApp->info()) {
        if (kx::ns::Dictionary* plist = info->nativeDictionary()) {
            const kx::ns::Ref<kx::ns::Object> value = plist->objectForKey(QStringLiteral("CFBundleDevelopmentRegion"));
            if (const auto* text = dynamic_cast<const kx::ns::String*>(value.get()))
                region = text->value();
        }
    }
    const std::shared_ptr<kxdCleaning> cleaning = document->cleaning();
    const QString removal = cleaning ? cleaning->languagePacksRemoveByCode() : QString();
    const QString developmentCode = kxdCleaning::languageCodeClean(region);

    const bool wasUpdating = updating;
    updating = true;
    TWListboxAquaContentList& list = *mtranslationsList;
    list.DeleteAllRows();
    list.AddRow(QStringList{QStringLiteral(" "), developmentCode, kxdCleaning::languageCodeDisplayName(developmentCode),
                            QStringLiteral("Primary")});
    list.setCellHelpTag(0, 2, QStringLiteral("• Development Language"));
    // Codes by their folded form: "zh-Hans" and "zh_Hans" clean to one code,
    // "EN" and "en" are one language.
    QHash<QString, int> rowOfCode;
    rowOfCode.insert(Tarnkit::foldCase(developmentCode), 0);
    rowOfCode.insert(QStringLiteral("base"), 0);

    const auto pass = [&](const QString& query, const QString& type) {
        std::unique_ptr<kx::SQLiteRowSet> rows = reader->database()->select(query);
        if (!rows)
            throw kx::DatabaseException(reader->database()->errorMessage());
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString name = rows->column(QStringLiteral("name")).toString();
            const QString code = kxdCleaning::languageCodeClean(name);
            // The folder's path from the folder that holds the application.
            const QString location =
                QStringLiteral("• ") + reader->displayPath(rows->column(QStringLiteral("parentPath")).toString(), name);
            const auto known = rowOfCode.constFind(Tarnkit::foldCase(code));
            if (known != rowOfCode.constEnd()) {
                const int row = known.value();
                list.setCellHelpTag(row, 2, (list.cellHelpTag(row, 2) + eol() + location).trimmed());
                continue;
            }
            list.AddRow(QStringList{QStringLiteral(" "), code, kxdCleaning::languageCodeDisplayName(code), type});
            const int row = list.lastAddedRowIndex();
            list.setRowTag(row, kx::Variant(code));
            list.setCellType(row, 0, kx::ui::ListBoxCellType::CheckBox);
            list.setCellHelpTag(row, 0, QStringLiteral("Select the checbox to have Kestrix remove this language"));
            list.setCellCheck(row, 0, removal.contains(keyOf(code)));
            list.setCellHelpTag(row, 2, location);
            rowOfCode.insert(Tarnkit::foldCase(code), row);
        }
    };
    try {
        pass(kMainBundle, QStringLiteral("Primary"));
        if (!mtranslationsAutoRemovePartials->value())
            pass(kPartials, QStringLiteral("Partial"));
    } catch (...) {
        updating = wasUpdating;
        throw;
    }
    updating = wasUpdating;
    mtranslationsListNotice->setVisible(false);
}

void cGroupBundleMods2::storeRemovalText(const QString& text)
{
    const std::shared_ptr<kxdCleaning> cleaning = document()->cleaning();
    if (cleaning && !Tarnkit::sameText(text, cleaning->languagePacksRemoveByCode()))
        cleaning->setLanguagePacksRemoveByCode(text);
}

void cGroupBundleMods2::translationsList_CellAction(int row, int column)
{
    Q_UNUSED(column)
    if (updating)
        return;
    const std::shared_ptr<kxdCleaning> cleaning = document()->cleaning();
    if (!cleaning)
        return;
    QString text = cleaning->languagePacksRemoveByCode();
    const QString key = keyOf(mtranslationsList->rowTag(row).toString());
    if (mtranslationsList->cellCheck(row, 0))
        text += key;
    else
        text = Tarnkit::replaceAllText(text, key, QString());
    storeRemovalText(text);
}

void cGroupBundleMods2::translationsSelectAllButton_Action()
{
    TWListboxAquaContentList& list = *mtranslationsList;
    int boxes = 0;
    int ticked = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.cellType(row, 0) != kx::ui::ListBoxCellType::CheckBox)
            continue;
        ++boxes;
        if (list.cellCheck(row, 0))
            ++ticked;
    }
    if (boxes == 0)
        return;
    const bool all = ticked == boxes;
    const std::shared_ptr<kxdCleaning> cleaning = document()->cleaning();
    if (!cleaning)
        return;
    QString text = cleaning->languagePacksRemoveByCode();
    // Setting the boxes below raises no write of its own: the text is
    // stored once at the end.
    const bool wasUpdating = updating;
    updating = true;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.cellType(row, 0) != kx::ui::ListBoxCellType::CheckBox)
            continue;
        list.setCellCheck(row, 0, !all);
        const QString key = keyOf(list.rowTag(row).toString());
        text = all ? Tarnkit::replaceAllText(text, key, QString()) : text + key;
    }
    updating = wasUpdating;
    storeRemovalText(text);
}

bool cGroupBundleMods2::translationsList_celltextPaint(kx::ui::Graphics& g, int row, int column, int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    TWListboxAquaContentList& list = *mtranslationsList;
    if (row < 0 || row >= list.rowCount() || list.cellType(row, column) != kx::ui::ListBoxCellType::CheckBox)
        return false;
    const QRectF source = deleteIconSourceRect;
    const double iconWidth = deleteIconDestRect.width();
    const double iconHeight = deleteIconDestRect.height();
    const double h = (list.rowHeight() - iconHeight) / 2;
    // Where the icon lies in the list (its cells are drawn flipped, y down).
    const double top =
        (row - list.scrollPosition()) * double(list.rowHeight()) + h + (list.hasHeader() ? list.headerHeight() : 0);
    deleteIconDestRect = QRectF(25, top, iconWidth, iconHeight);

    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(deleteIcon());
    QPainter* painter = g.nativePainter();
    if (!image || !painter || iconWidth <= 0 || iconHeight <= 0)
        return false;
    // The cell draws at its own origin: the same spot in cell terms.
    double columnLeft = 0;
    const QList<int> widths = list.columnWidthsInPoints();
    for (int before = 0; before < column && before < widths.size(); ++before)
        columnLeft += widths[before];
    const double cellX = 25 - columnLeft;
    kx::Color color = g.DrawingColor();
    if (list.selected(row) && list.active() && list.enabled() && list.view())
        color = kx::ui::fromQColor(list.view()->palette().color(QPalette::HighlightedText));

    // In a transparency layer of its own: the source-atop fill tints only the
    // icon's opaque pixels, and the cell around it stays as it was.
    const kx::ns::Handle context = g.Handle();
    const double cellHeight = g.Height();
    CoreGraphics::CGContextBeginTransparencyLayerWithRect(
        context, Foundation::NSMakeRect(cellX, cellHeight - h - iconHeight, iconWidth, iconHeight));
    {
        const qreal ratio = painter->device() ? std::max<qreal>(painter->device()->devicePixelRatioF(), 1.0) : 1.0;
        const double scale = ratio * std::max(std::abs(painter->transform().m11()), 1.0);
        const QImage picture = image->rendered(scale);
        const QRectF from(source.x() * scale, source.y() * scale, source.width() * scale, source.height() * scale);
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(cellX, h, iconWidth, iconHeight), picture, from.isEmpty() ? QRectF(picture.rect()) : from);
        painter->restore();
    }
    const kx::Color was = g.DrawingColor();
    g.setDrawingColor(color);
    CoreGraphics::CGContextSetBlendMode(context, 20);
    g.FillRectangle(0, h, g.Width(), iconHeight);
    CoreGraphics::CGContextSetBlendMode(context, 0);
    g.setDrawingColor(was);
    CoreGraphics::CGContextEndTransparencyLayer(context);
    return false;
}
