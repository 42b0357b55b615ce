// The list with which a settings page edits one entitlement whose value is an
// array of strings (application groups, keychain groups, iCloud containers).
// The list is bound to a dictionary (the document's entitlements) and a key
// of it; every row is one element of the array under that key, and every
// add, edit and removal changes that very array object, so the document
// holds the new value at once. The first entry creates the array under the
// key and the last removal removes the key, both through the dictionary, so
// the document's change hooks see them; changes inside the array pass no
// hook, so the list raises `updated` after each and the page marks.
//
// Rows are tied to their elements through the row tag (an OSObject holding
// the element), never through their position: the array index is looked up
// by equality at each edit and removal, so with two equal strings either
// row acts on the first of them.
//
// A value under the key that is not a changeable array (a string, a number,
// a dictionary, a fixed array) cannot be shown: the list logs one line
// naming the key and the kind found, shows no rows and stays usable; its
// first add stores a new array in place of the value, since a wrongly typed
// entitlement could not be signed anyway.
//
// Lists of strings travel through the clipboard and drags as plain text, one
// entry per line, the line end being LF.
#pragma once

#include "app/controls/small/TWListboxAquaContentList.h"

#include <QString>
#include <QStringList>

#include <memory>

class TWConfirmDeletePopover;

namespace Foundation {
class NSMutableArray;
class NSMutableDictionary;
}

namespace kx::ns {
class Object;
}

namespace kx::ui {
class PushButton;
}

class NSArrayStringListForAqua : public TWListboxAquaContentList {
public:
    // The line end of copies, drags, pastes and drops.
    static constexpr char16_t kLineEnd = u'\n';
    // How many bytes of the clipboard's text the Paste item quotes.
    static constexpr int kPasteCaptionBytes = 30;

    NSArrayStringListForAqua();
    ~NSArrayStringListForAqua() override;

    // ---- properties ----
    // The dictionary key of the edited array, kept in the base's tag.
    QString key() const;
    void setKey(const QString& key);
    QString displayName;
    std::shared_ptr<Foundation::NSMutableDictionary> dictionary() const { return mdictionary; }
    // Binds and loads; raises kx::NilObjectException for no dictionary (the
    // rows are cleared first). Raises no `updated`.
    void setDictionary(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary);
    // The array under the key; null while the list holds none.
    std::shared_ptr<Foundation::NSMutableArray> maArray() const { return mmaArray; }
    bool cellChanged = false;

    // ---- operations ----
    // Appends an entry and its row; with `edit` the row is scrolled to and
    // opened for editing, the insertion point after `text`.
    virtual void addnewEntry(const QString& text, bool edit);
    // The confirmation popover's answer.
    virtual void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    // The texts of column 0 of the rows given, joined by the line end.
    QString joinedTexts(const QList<int>& rows) const;
    // The open confirmation popover, if any.
    TWConfirmDeletePopover* confirmation() const { return m_popover.get(); }

    // The Paste item's caption for a clipboard text: the old caption, a
    // blank and the text's first 30 bytes (cut back to a whole UTF-8
    // character) quoted, then a full stop.
    static QString pasteCaption(const QString& caption, const QString& clipboardText);

    // Raised after every change of the array made through the list.
    kx::ui::Event<void(NSArrayStringListForAqua&)> updated{this, "updated"};

    // ---- the framework's cell events, handled here ----
    void Event_CellAction(int row, int column) override;
    void Event_CellGotFocus(int row, int column) override;
    void Event_CellTextChange(int row, int column) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<NSArrayStringListForAqua>(); }

private:
    // The events of the base this class implements.
    void onEditCopy();
    void onEditPasteAvailable(kx::ui::Clipboard& clipboard, kx::ui::MenuItem& pasteItem);
    void onEditPaste();
    void onObjectAdd(const kx::Variant& value);
    bool onCancelRemove(int row);
    void onConfirmDelete();

    // The array, made and stored under the key when there is none.
    Foundation::NSMutableArray& arrayForAdding();
    // Appends a native element to the array and a row for it.
    void appendElement(kx::ns::Object* element);
    kx::ns::Object* elementOfRow(int row) const;
    // The value under the key is not a changeable array: one log line.
    void logUnusableValue(const kx::Variant& value) const;

    std::shared_ptr<Foundation::NSMutableDictionary> mdictionary;
    std::shared_ptr<Foundation::NSMutableArray> mmaArray;
    std::shared_ptr<TWConfirmDeletePopover> m_popover;
};
