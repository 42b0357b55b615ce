// The "URL Schemes" settings page: the URL types the wrapped application
// registers (CFBundleURLTypes of the document's Info.plist overrides), one
// row per type with its description, role and schemes.
//
// The page keeps no copy: the list's tag is the document's own array and
// each row's tag the very dictionary of that row inside it, so every edit
// lands in the document at once and is followed by markAsDirty(0). Removing
// asks through a confirm-delete popover pointing at the row's remove cell;
// Copy, Cut and Paste carry whole dictionaries as "CFBundleURLSchemes", a
// carriage return and an XML property list of them.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "platform/core/Variant.h"

#include <memory>

class iconWell;
class TWConfirmDeletePopover;
class TWDisclosureTriangle;
class TWGroupBox;
class TWListboxAquaContentList;

namespace Foundation {
class NSMutableArray;
class NSMutableDictionary;
}

namespace kx::ui {
class Clipboard;
class Label;
class MenuItem;
class PushButton;
}

class cGroupURLTypes : public controlsHolder {
public:
    cGroupURLTypes();
    ~cGroupURLTypes() override;

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWGroupBox* general() const { return mgeneral; }
    TWListboxAquaContentList* URLList() const { return mURLList; }
    kx::ui::PushButton* addButton() const { return maddButton; }

    // Set while a cell's text changed during its edit; an edit ends with a
    // write only when it is set.
    bool textChanged = false;

    // The popover of the removal being asked, while it is open.
    std::shared_ptr<TWConfirmDeletePopover> confirmPopover() const { return mconfirmPopover; }

    // ---- handlers ----
    virtual void URLList_Open();
    virtual void URLList_CellAction(int row, int column);
    // True takes the click (a role was chosen from the role menu).
    virtual bool URLList_cellClick(int row, int column, int x, int y);
    virtual void URLList_CellTextChange(int row, int column);
    virtual void URLList_editPasteAvailable(kx::ui::Clipboard& clipboard, kx::ui::MenuItem& pasteItem);
    virtual void URLList_editCopy();
    virtual void URLList_confirmDelete();
    virtual void URLList_editPaste();
    // True keeps the row; the page always lets it go after taking its entry out.
    virtual bool URLList_cancelRemove(int row);
    virtual void URLList_objectAdd(const kx::Variant& value);
    virtual void addButton_Open();
    virtual void addButton_Action();

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;

    // The confirm-delete popover's answer.
    virtual void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    // A new URL type ("Untitled", "Editor", schemes "Untitled" and "unt"),
    // its description then edited.
    virtual void addURL();

    // What the clipboard text of copied URL types begins with.
    static QString clipboardMarker();

private:
    void layOut();
    // The array the list stands for, made (and stored in the document) when
    // there is none yet.
    std::shared_ptr<Foundation::NSMutableArray> ensureArray();
    std::shared_ptr<Foundation::NSMutableArray> listArray() const;
    void appendRow(const std::shared_ptr<Foundation::NSMutableDictionary>& entry);
    void markChanged();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWGroupBox* mgeneral = nullptr;
    TWListboxAquaContentList* mURLList = nullptr;
    kx::ui::PushButton* maddButton = nullptr;
    std::shared_ptr<TWConfirmDeletePopover> mconfirmPopover;
};
