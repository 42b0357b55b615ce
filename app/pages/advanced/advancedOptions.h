// The advanced options sheet of a document: a window made new for each use
// and shown as a sheet of the document window, with the tabs "General",
// "Code Signing" and "Associations" (values 0 to 2).
//
// Building it makes every control of its layout table and runs their open
// handlers while it is invisible; assigning the document loads them (and
// the executable's own versions, and the associations). Save validates the
// versions first and only then writes the settings into the document in
// memory and marks it changed; a refused Save writes nothing and keeps the
// sheet open. Cancel writes nothing. The associations are aliases in the
// data folder's "Aliases" folder and are written on disk at once.
//
// Window and controls here (advancedOptions.cpp), loading and saving
// (advancedOptionsSettings.cpp), the associations (advancedOptionsAssociations.cpp).
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <memory>

class kestrixDocument;
class TWConfirmDeletePopover;
class TWListboxAquaContentList;
class TWPushButton;
class iconWell;

namespace kx::ui {
class CheckBox;
class Control;
class DragItem;
class Label;
class PopupMenu;
class PushButton;
class TabPanel;
class TextArea;
class TextField;
} // namespace kx::ui

class advancedOptions : public kx::ui::Window {
public:
    advancedOptions();
    ~advancedOptions() override;

    std::shared_ptr<kestrixDocument> document() const { return mdocument; }
    // Loads every control from the document; set once, before showing.
    virtual void setDocument(const std::shared_ptr<kestrixDocument>& document);

    // 0 until loaded, 1 loaded and unchanged, 2 changed by the user.
    int updating = 0;
    QString binarySDKVersion;
    QString binaryMinOSVersion;

    // ---- controls, by their names ----
    kx::ui::TabPanel* TabPanel1() const { return mTabPanel1; }
    kx::ui::Control* control(const QString& name, int index = -1) const;
    kx::ui::CheckBox* check(const char* name) const;
    kx::ui::TextField* SDKValue(int index) const;
    kx::ui::TextField* minOSValue(int index) const;
    kx::ui::TextArea* area(const char* name) const;
    kx::ui::PopupMenu* nestedEntitlements() const { return mnestedEntitlements; }
    TWListboxAquaContentList* associationsList() const { return massociationsList; }
    kx::ui::PushButton* saveButton() const { return msaveButton; }
    kx::ui::PushButton* cancelButton() const { return mcancelButton; }
    kx::ui::PushButton* helpButton() const { return mhelpButton; }
    TWPushButton* showInFinder() const { return mshowInFinder; }
    TWConfirmDeletePopover* popover() const { return m_popover.get(); }

    // ---- handlers (loading and saving) ----
    virtual void saveButton_Action();
    virtual void cancelButton_Action();
    virtual void helpButton_Action();
    virtual void showInFinder_Action();
    virtual void nestedEntitlements_Open();
    // Every change handler: 1 becomes 2, nothing else changes.
    void changed();

    // ---- the associations ----
    void fillAssociations();
    virtual void associationsList_Open();
    virtual void associationsList_DropObject(kx::ui::DragItem& drag, int action);
    virtual void associationsList_confirmDelete();
    virtual bool associationsList_cancelRemove(int row);
    virtual void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);

    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    // The sheet's controls, in creation order.
    static const kx::ui::table::Rows<advancedOptions>& controlTable();

    // The page of the help book that the help button opens.
    static QString helpPage() { return QStringLiteral("interface/documentAdvancedOptions.html"); }

private:
    // The parts of controlTable, in its order.
    static kx::ui::table::Rows<advancedOptions> headingRows();
    static kx::ui::table::Rows<advancedOptions> generalRows();
    static kx::ui::table::Rows<advancedOptions> codeSigningRows();
    static kx::ui::table::Rows<advancedOptions> associationsRows();
    void buildControls();
    // A row chosen once loaded counts as the user's choice.
    void nestedEntitlements_Change();
    void readExecutableVersions(kestrixDocument& document);
    // Step 9's checks; false after the message.
    bool versionsAccepted(int sdkMajor, int minMajor);
    kx::FileItem aliasesFolder() const;

    std::shared_ptr<kestrixDocument> mdocument;
    kx::ui::TabPanel* mTabPanel1 = nullptr;
    kx::ui::PopupMenu* mnestedEntitlements = nullptr;
    TWListboxAquaContentList* massociationsList = nullptr;
    kx::ui::PushButton* msaveButton = nullptr;
    kx::ui::PushButton* mcancelButton = nullptr;
    kx::ui::PushButton* mhelpButton = nullptr;
    TWPushButton* mshowInFinder = nullptr;
    // Whether the user chose a row of the popup since loading.
    bool m_nestedChosen = false;
    qint64 m_loadedNested = 0;
    std::shared_ptr<TWConfirmDeletePopover> m_popover;
};
