// New entries: the value and caption of each kind, at the top level under the
// first free "Untitled # n" key, and the finishing of a new row that both ways
// of adding share; the add icon.
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/RadoValue.h"
#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"

// Makes the starting values behind the Add choices, stores new top-level entries and finishes
// their rows. addItemToRoot stores an object under a generated key, raises modified, appends a row
// and hands over to completeAdd; addToContainer takes its value from newEntry and ends in
// completeAdd too. The container is therefore changed before its row exists. completeAdd works on
// the row the list added last, so it must directly follow the call that adds the row.
embedableDictionaryEditor::NewEntry embedableDictionaryEditor::newEntry(const QString& choice)
{
    if (choice == QLatin1String("addString"))
        return {Foundation::NSString(QStringLiteral("Hello there")), kCaptionString()};
    if (choice == QLatin1String("addNumber"))
        return {kx::ns::Number::withInteger(127), kCaptionNumber()};
    if (choice == QLatin1String("addBool"))
        return {kx::ns::Number::withBool(true), kCaptionBoolean()};
    if (choice == QLatin1String("addDict"))
        return {kx::ns::Dictionary::makeMutable(), kCaptionDictionary()};
    if (choice == QLatin1String("addArray"))
        return {kx::ns::Array::makeMutable(), kCaptionArray()};
    return {};
}

QString embedableDictionaryEditor::firstFreeKey(const Foundation::NSDictionary& dictionary)
{
    // Gaps are filled first: with "Untitled # 1" and "Untitled # 3" taken, the result is "Untitled
    // # 2". The loop ends because a dictionary holds finitely many keys.
    for (std::uint64_t n = 1;; ++n) {
        QString key = QStringLiteral("Untitled # ") + QString::number(n);
        if (!dictionary.hasKey(key))
            return key;
    }
}

void embedableDictionaryEditor::addItemToRoot(std::uint64_t value, const QString& caption)
{
    if (value == 0)
        return;
    // With no dictionary, or one that is not mutable, the call ends without a row, a beep or an
    // event.
    auto dictionary = std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(mdictionary);
    if (!dictionary)
        return;
    const QString key = firstFreeKey(*dictionary);
    dictionary->value(key, kx::ns::objectOfHandle(value));
    // A handler finds the new key in dictionary() but no row for it in the list yet.
    modified.raise(*this);
    // At the very end, after an open last row's children too; the next
    // rebuild sorts it in.
    if (caption == kCaptionDictionary() || caption == kCaptionArray())
        meditor->AddFolder(key);
    else
        meditor->AddRow(QStringList{key});
    completeAdd(value, caption, containerValue(dictionary), key);
}

void embedableDictionaryEditor::completeAdd(std::uint64_t value, const QString& caption, const kx::Variant& container,
                                            const kx::Variant& locator)
{
    const int row = meditor->lastIndex();
    kx::ns::Object* object = kx::ns::objectOfHandle(value);
    // editor_CellAction looks the object up here by address, and the first number typed then
    // decides the kind: 127 may become 3.5. Unlisted, the row would count as an integer one and
    // refuse 3.5.
    if (caption == kCaptionNumber())
        newNumbers.emplace_back(object);
    const kx::Variant converted = Foundation::NSMutableDictionary::toRadoValue(object);
    // An array element's row keeps its object, so its address stays its own.
    kx::ns::Ref<kx::ns::Object> keep;
    if (Foundation::NSArray::fromVariant(container))
        keep = kx::ns::Ref<kx::ns::Object>(object);
    // The tag must be in place before EditCell below, since editor_CellAction throws for a row
    // without one.
    meditor->setRowTag(row, makeRowTag(converted, container, locator, std::move(keep)));
    meditor->setCellTag(row, 0, caption);
    const auto dictionary = Foundation::NSMutableDictionary::fromVariant(container);
    const auto array = Foundation::NSMutableArray::fromVariant(container);
    if (caption == kCaptionBoolean()) {
        meditor->setCellType(row, 1, kx::ui::ListBoxCellType::CheckBox);
        meditor->setCellCheck(row, 1, Tarnkit::RadoValue(object).toBool());
    } else if (caption == kCaptionDictionary() || caption == kCaptionArray()) {
        meditor->setCell(row, 1, QStringLiteral(" "));
    } else if (dictionary) {
        // Only strings and numbers in a dictionary get here. In an array their value belongs to
        // the Key cell, as valueColumn has it.
        meditor->setCell(row, 1, valueText(Tarnkit::RadoValue(object)));
    }
    meditor->setListIndex(row);
    meditor->setScrollPosition(row);
    // In an array the Key cell opens to type the value, so Booleans and containers stay closed. In
    // a dictionary it opens for each kind, to replace the generated key through renameRow.
    if (array) {
        if (caption == kCaptionString() || caption == kCaptionNumber())
            meditor->EditCell(row, 0);
    } else if (dictionary) {
        meditor->EditCell(row, 0);
    }
}

namespace {

constexpr int kBlendModeNormal = 0;
constexpr int kBlendModeClear = 16;

// A translucent disc with a plus cut out of it, at S × S pixels.
QImage addIconBitmap(int size)
{
    auto bitmap = kx::ui::Picture::bitmapForScale(size, size, 1.0);
    kx::ui::Graphics& g = bitmap->Graphics();
    const double s = size;
    g.setPenWidth(s / 8);
    g.setPenHeight(s / 8);
    g.setDrawingColor(kx::Color{0, 0, 0, 255 - 119});
    g.FillOval(0, 0, s, s);
    // What is drawn next erases.
    CoreGraphics::CGContextSetBlendMode(g.Handle(), kBlendModeClear);
    // Half the pen width, by which both strokes move up and left. At 28 pixels the pen is 3.5 and
    // h 1.75, so the horizontal stroke runs from x 5.25 to 19.25 at y 12.25.
    const double h = s / 16;
    g.DrawLine(0.25 * s - h, 0.5 * s - h, 0.75 * s - h, 0.5 * s - h);
    g.DrawLine(0.5 * s - h, 0.25 * s - h, 0.5 * s - h, 0.75 * s - h);
    CoreGraphics::CGContextSetBlendMode(g.Handle(), kBlendModeNormal);
    return bitmap->bitmap();
}

} // namespace

std::shared_ptr<kx::ui::Picture> embedableDictionaryEditor::addIcon()
{
    // Built on the first call from bitmaps at single and double size, then shared by all callers,
    // so drawing into it would change every add icon.
    static const std::shared_ptr<kx::ui::Picture> icon =
        kx::ui::Picture::fromQImages(14, 14, {addIconBitmap(14), addIconBitmap(28)});
    return icon;
}
