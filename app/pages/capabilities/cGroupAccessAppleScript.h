// The Apple Events page: the automation entitlement (a switch in the header
// row), its privacy usage text with a required mark, and the scripting
// targets, the applications the processed application may script.
//
// The targets live in two entitlements shown as the rows of one list: the
// dictionary form (bundle identifier -> access-group identifiers) and the
// older array form (bare bundle identifiers), whose rows carry "✓" in the
// column "Old". Both containers are edited in place and their keys removed
// when emptied; a change inside them passes no hook of the document, so the
// page marks the document itself.
//
// Documents edited by hand: a dictionary-form value of another kind shows no
// rows and is logged once; the first dictionary-form write replaces it (a
// wrong-typed entitlement cannot be signed). A single string under the array
// form shows as one row and becomes a one-element array at the first write
// to that form; any other kind there is replaced by a new array then.
//
// Adding an application asks the system's scripting-definition tool which
// access groups it declares ("access-group identifier=" lines); none, or only
// the wildcard "*", records it in the array form.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "platform/core/FileItem.h"
#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

#include <memory>

class iconWell;
class requiredIcon;
class textFieldWithTag;
class TWConfirmDeletePopover;
class TWDisclosureTriangle;
class TWGroupBox;
class TWListboxAquaContentList;
class TWPopupMenu;
class TWSwitch;

namespace Foundation {
class NSMutableArray;
class NSMutableDictionary;
}

namespace kx::ui {
class DragItem;
class Label;
class PushButton;
}

class cGroupAccessAppleScript : public controlsHolder {
public:
    static QString automationKey() { return QStringLiteral("com.apple.security.automation.apple-events"); }
    static QString usageKey() { return QStringLiteral("NSAppleEventsUsageDescription"); }
    static QString targetsKey() { return QStringLiteral("com.apple.security.scripting-targets"); }
    static QString exceptionKey() { return QStringLiteral("com.apple.security.temporary-exception.apple-events"); }
    // Column 2 of an array-form row.
    static QString oldMark() { return QString(QChar(0x2713)); }
    static QString internalIssueText()
    {
        return QStringLiteral("Internal issue, couldn't find the index of the string.");
    }
    // The bundle identifier of the section icon's application.
    static QString scriptEditorIdentifier() { return QStringLiteral("com.apple.ScriptEditor2"); }

    // The access groups a scripting definition declares, in first-appearance
    // order, each once (letter case counts), the wildcard "*" left out.
    static QStringList accessGroupsOf(const QString& definition);

    cGroupAccessAppleScript();
    ~cGroupAccessAppleScript() override;

    // ---- controls ----
    kx::ui::Label* sectionTitle() const;
    iconWell* sectionIcon() const;
    TWGroupBox* general() const { return mgeneral; }
    kx::ui::Label* tLabel(int index) const { return index == 0 ? mtLabel : nullptr; }
    requiredIcon* reqIcon(int index) const { return index == 0 ? mreqIcon : nullptr; }
    textFieldWithTag* NSAppleEventsUsageDescription() const { return mUsage; }
    kx::ui::Label* Label1() const { return mLabel1; }
    TWPopupMenu* addMenu() const { return maddMenu; }
    TWListboxAquaContentList* appList() const { return mappList; }
    TWDisclosureTriangle* DisclosureTriangle1() const;
    TWSwitch* TWSwitch1() const { return mTWSwitch1; }

    // True once a list cell changed during the current edit.
    bool textChanged = false;

    // ---- handlers ----
    virtual void TWSwitch1_Action();
    virtual void addMenu_Open();
    virtual void addMenu_Change();
    virtual void appList_Open();
    virtual void appList_objectAdd(const kx::Variant& value);
    virtual void appList_CellTextChange(int row, int column);
    virtual void appList_CellAction(int row, int column);
    virtual void appList_confirmDelete();
    virtual void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    // Always false: the row leaves the list.
    virtual bool appList_cancelRemove(int row);
    // True refuses the drag.
    virtual bool appList_DragEnter(kx::ui::DragItem& drag, int action);
    virtual void appList_DragExit(kx::ui::DragItem& drag, int action);
    virtual void appList_DropObject(kx::ui::DragItem& drag, int action);
    virtual bool appList_DragRow(kx::ui::DragItem& drag, int row);
    // The item is a file item (kx::TypeMismatchException otherwise).
    virtual void addApplication(const kx::Variant& item);

    // The open removal confirmation, if any.
    TWConfirmDeletePopover* confirmation() const { return m_popover.get(); }

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    void layOut();
    // The scripting targets list's setup and handlers, once it is placed.
    void appListMade(TWListboxAquaContentList& list);
    void showTargets(kestrixDocument& document);
    std::shared_ptr<kestrixDocument> requireDocument() const;
    // The form's container ready for a write: created (capacity 1) when
    // absent, replaced when of another kind, copied when immutable.
    std::shared_ptr<Foundation::NSMutableDictionary> writableTargets(kestrixDocument& document);
    std::shared_ptr<Foundation::NSMutableArray> writableExceptions(kestrixDocument& document);
    // The form's container for a removal: null when it holds none.
    std::shared_ptr<Foundation::NSMutableDictionary> existingTargets(kestrixDocument& document);
    std::shared_ptr<Foundation::NSMutableArray> existingExceptions(kestrixDocument& document);
    bool isArrayRow(int row) const;
    void showInternalIssue();
    void popCursor();

    TWGroupBox* mgeneral = nullptr;
    kx::ui::Label* mtLabel = nullptr;
    requiredIcon* mreqIcon = nullptr;
    textFieldWithTag* mUsage = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    TWPopupMenu* maddMenu = nullptr;
    TWListboxAquaContentList* mappList = nullptr;
    TWSwitch* mTWSwitch1 = nullptr;
    std::shared_ptr<TWConfirmDeletePopover> m_popover;
    // Whether this list's drag feedback has a cursor on the stack.
    bool m_cursorPushed = false;
};
