// The embeddable editor of one property-list dictionary: an outline list of
// key/value rows (`editor`) or the dictionary's XML text (`xmlEditor`), one
// shown at a time. It edits the host's dictionary object in place and never
// copies it; the host hears of changes through modified, dictionarySet and
// viewChanged.
//
// Row model: the Key cell's tag is the row's type caption; the row tag is
// Pair(value, Pair(container, locator)), the locator being the key in a
// dictionary and, in an array, the element's native address as a 64-bit
// integer. An array element's row also keeps a reference to that object, so
// the address stays valid while the row exists.
//
// The rows are built lazily (a rebuild reads the top level, an expansion its
// own level); expandedRows records the Key-cell texts of opened rows, so equal
// names at any depth share one entry.
#pragma once

#include "app/tools/plisteditor/copyHackedListbox.h"

#include "shared/kit/NSArray.h"
#include "shared/kit/NSDictionary.h"

#include "platform/core/Dictionary.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/Variant.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx::ui {
class Graphics;
class Picture;
class TextArea;
} // namespace kx::ui

class embedableDictionaryEditor : public kx::ui::ContainerControl {
public:
    embedableDictionaryEditor();
    ~embedableDictionaryEditor() override;

    // ---- the controls ----
    kx::ui::TextArea* xmlEditor() const { return mxmlEditor; }
    copyHackedListbox* editor() const { return meditor; }

    // ---- the dictionary ----
    std::shared_ptr<Foundation::NSDictionary> dictionary() const { return mdictionary; }
    // Shows `dictionary` itself (not a copy) in the list and raises dictionarySet.
    void setDictionary(std::shared_ptr<Foundation::NSDictionary> dictionary);
    bool isMutable() const { return mmutable; }
    // Whether the dictionary will be saved as XML, which holds a date only to
    // the second: a date typed with a fraction is then refused as it is typed,
    // not at the save. Off by default (binary keeps the fraction).
    void setSavedAsXml(bool xml) { msavedAsXml = xml; }

    // ---- views, search and column widths ----
    virtual void toggleView();
    // 0 the list, 1 the XML text.
    virtual void setView(std::int64_t view);
    virtual void addItemToRoot(std::uint64_t value, const QString& caption);
    virtual void updateDictionary();
    // Applies typed XML text; false with `error` set when it cannot.
    virtual bool updateDictionaryFromText(QString& error);
    virtual QString editorColumnWidths() const;
    virtual void search(const QString& text);
    virtual void setEditorColumnWidths(const QString& widths);

    // Finishes the row the list added last for a new entry: its tag, caption
    // and Value cell; selects it and opens the cell to type into.
    void completeAdd(std::uint64_t value, const QString& caption, const kx::Variant& container,
                     const kx::Variant& locator);
    // What an Add menu choice adds: its starting value and the caption of its
    // type. The choices are the menu tags "addString", "addNumber", "addBool",
    // "addDict" and "addArray"; any other tag gives no value and no caption.
    struct NewEntry {
        kx::ns::Ref<kx::ns::Object> value;
        QString caption;
    };
    static NewEntry newEntry(const QString& choice);
    // The first "Untitled # n" (n from 1) that `dictionary` has no key for;
    // keys are matched exactly, so "untitled # 1" leaves the number 1 free.
    static QString firstFreeKey(const Foundation::NSDictionary& dictionary);
    // The add icon of container rows: 14 × 14 points, one picture for the run.
    static std::shared_ptr<kx::ui::Picture> addIcon();

    static constexpr kx::LocalizedText kCaptionDictionary{"embedableDictionaryEditor.kCaptionDictionary", "Dictionary"};
    static constexpr kx::LocalizedText kCaptionArray{"embedableDictionaryEditor.kCaptionArray", "Array"};
    static constexpr kx::LocalizedText kCaptionBoolean{"embedableDictionaryEditor.kCaptionBoolean", "Boolean"};
    static constexpr kx::LocalizedText kCaptionString{"embedableDictionaryEditor.kCaptionString", "String"};
    static constexpr kx::LocalizedText kCaptionNumber{"embedableDictionaryEditor.kCaptionNumber", "Number"};
    // What a row captioned Number shows beside its key: the kind it holds.
    static constexpr kx::LocalizedText kKindInteger{"embedableDictionaryEditor.kKindInteger", "Integer"};
    static constexpr kx::LocalizedText kKindReal{"embedableDictionaryEditor.kKindReal", "Real"};
    static constexpr kx::LocalizedText kKindDate{"embedableDictionaryEditor.kKindDate", "Date"};
    static constexpr kx::LocalizedText kKindData{"embedableDictionaryEditor.kKindData", "Data"};

    // The row tag's parts, empty for a row without one.
    struct RowTag {
        kx::Variant value;
        kx::Variant container;
        kx::Variant locator;
    };
    static RowTag rowTagParts(const kx::Variant& tag);
    // A row tag; `keep` (when given) lives as long as the tag.
    static kx::Variant makeRowTag(const kx::Variant& value, const kx::Variant& container, const kx::Variant& locator,
                                  kx::ns::Ref<kx::ns::Object> keep = {});
    // A wrapper as a value of its own class (so fromVariant of either class finds it).
    static kx::Variant containerValue(const std::shared_ptr<Foundation::OSObject>& container);
    // How a plain value reads in a cell: integers in decimal, reals as the
    // shortest decimal that reads back the same, with a point or an exponent
    // so that a whole real still reads as one ("7.0"), dates in their XML
    // form, data as "<n> bytes".
    static QString valueText(const kx::Variant& value);
    // The caption of a converted value.
    static QString captionOf(const kx::Variant& value);
    // The word a row shows beside its key: its caption, or for a row
    // captioned Number the kind of value it holds now.
    static QString shownCaption(const QString& caption, const kx::Variant& value);
    // The index of the array element a row's locator names, found by
    // identity (an equal element elsewhere in the array is another one);
    // kx::ns::kNotFound when the array no longer holds it.
    static std::uint64_t elementIndex(const Foundation::NSArray& array, const kx::Variant& locator);

    // ---- menu commands ----
    // The editor's own menu action, for "EditCopy" only.
    void AddMenuHandlers();
    bool _EditCopy_Action();

    // ---- events to the host ----
    kx::ui::Event<void(embedableDictionaryEditor&)> modified{this, "modified"};
    kx::ui::Event<void(embedableDictionaryEditor&)> dictionarySet{this, "dictionarySet"};
    kx::ui::Event<void(embedableDictionaryEditor&)> viewChanged{this, "viewChanged"};

    // ---- state (the cell handlers of the list read and write it) ----
    // The framework's dictionary: names equal but for letter case share an entry.
    kx::Dictionary expandedRows;
    bool updating = false;
    bool cellEdited = false;
    std::int64_t highlightedRow = -1;
    std::int64_t lastrow = 0;
    std::int64_t currentView = 0;
    // How often the editor sounded the beep (tests read it).
    int beeps = 0;

protected:
    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    // The handlers of the text area and the list.
    void xmlEditor_TextChange();
    void xmlEditor_Open();
    bool editor_CellBackgroundPaint(kx::ui::ListBox& list, kx::ui::Graphics& g, int row, int column);
    bool editor_CellTextPaint(kx::ui::ListBox& list, kx::ui::Graphics& g, int row, int column, int x, int y);
    void editor_ExpandRow(int row);
    void editor_CollapseRow(int row);
    bool editor_HeaderPressed(int column);
    void editor_Open();
    void editor_DoubleClick();
    void editor_CellTextChange();
    bool editor_MouseDown(int x, int y);
    // Cell edits and cell clicks.
    void editor_CellAction(int row, int column);
    bool editor_CellClick(int row, int column, int x, int y);
    // The clipboard and the keys.
    bool editor_copyToClipboard();
    void editor_removeSelectedRows();
    void editor_pasteFromClipboard();
    bool editor_CellKeyDown(int row, int column, const QString& key);
    void editor_EnableMenuItems();

private:
    void createControls();
    // A row for a value: caption, Value cell, check box, folder flag and tag.
    static kx::ui::ListBoxRow makeRow(const QString& keyText, int depth, const kx::Variant& value,
                                      const kx::Variant& container, const kx::Variant& locator,
                                      kx::ns::Ref<kx::ns::Object> keep, bool inContainer);
    void beep();
    // A Foundation value made of a cell's text for a type caption; nil for a
    // caption that takes no text (Boolean, Dictionary, Array). Dates and data
    // share the caption "Number" with numbers, so `current`, the value the
    // row holds, decides: a date reads a date, data reads hexadecimal digits,
    // an integer a whole number, a real any number; `newNumber` (a number
    // the Add menu made and nothing was typed into yet) takes either. Text
    // that is none of its kind gives nil with `refusal` saying why.
    static kx::ns::Ref<kx::ns::Object> valueFromText(const QString& caption, const QString& text,
                                                     const kx::Variant& current, bool newNumber, QString& refusal);
    // The native object a row's item is now, nil when its container no
    // longer holds it.
    static kx::ns::Object* currentObject(const RowTag& tag);
    // The value a row's item holds now: its container's, which a commit
    // changes while the row tag keeps the value the row was built with.
    static kx::Variant currentValue(const RowTag& tag);
    // The cell that shows a row's value: the Key cell of an array element,
    // the Value cell otherwise.
    static int valueColumn(const RowTag& tag);
    // Data opens for editing as its hexadecimal digits and shows its size
    // again when the editing ends, committed or not.
    void editor_CellGotFocus(int row, int column);
    void editor_CellLostFocus(int row, int column);
    // Puts the value's own text (or the row's key) back into a cell whose
    // text was refused, and tells the user why once the edit has ended.
    void refuseEdit(int row, int column, const RowTag& tag, const QString& refusal);
    // Stores a value for a row: under its key in a dictionary, in place of its
    // element in an array (the row then names the new element). False when the
    // container is not mutable: nothing reached it.
    bool storeRowValue(int row, const RowTag& tag, const kx::ns::Ref<kx::ns::Object>& value);
    void renameRow(int row, const RowTag& tag, const QString& newKey);
    // The context menu and the Add menu of a click; both answer true.
    bool showContextMenu(int row, const RowTag& tag);
    bool showAddMenu(int row, const RowTag& tag);
    bool endHandledClick();
    void removeRow(int row, const RowTag& tag);
    void changeType(int row, const RowTag& tag, const QString& target);
    void addToContainer(int row, const kx::Variant& container, const QString& choice);
    // The rows Copy and Cut act on: the row of an open context menu when it
    // is not selected, else the selected rows; in ascending order.
    QList<int> rowsConcerned() const;

    std::shared_ptr<Foundation::NSDictionary> mdictionary;
    // Numbers the Add menu made that no commit has given a kind yet; held,
    // so that no other object takes an address listed here.
    std::vector<kx::ns::Ref<kx::ns::Object>> newNumbers;
    bool mmutable = false;
    bool msavedAsXml = false;
    kx::ui::TextArea* mxmlEditor = nullptr;
    copyHackedListbox* meditor = nullptr;
};
