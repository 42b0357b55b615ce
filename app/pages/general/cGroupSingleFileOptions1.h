// The settings page for a source that is a single executable or library
// rather than an application bundle: the identifier prefix from which the
// signing identifier of an executable without one is made (the prefix, a
// period and the cleaned file name, shown beside the field), and the list of
// further files and folders, relative to the executable's folder, that are
// signed with it and go into its archives.
//
// The list edits the document in place: its tag holds the section's very
// "includeWithCodesign" array and each row's tag a kxdSFOFile over that
// array's own entry dictionary, so an entry is found by identity, never by
// its path. Those writes have no change hooks; the page marks the document
// after each one. A path already listed (letter case ignored) is not added
// twice. Elements of the array that are not dictionaries are not listed and
// stay in it. Copy and Paste do nothing; Cut removes without asking.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Ref.h"

#include <memory>

class iconWell;
class kxdSFOFile;
class requiredIcon;
class textFieldWithTag;
class TWConfirmDeletePopover;
class TWDisclosureTriangle;
class TWGroupBox;
class TWListboxAquaContentList;

namespace kx::ui {
class DragItem;
class Label;
class PushButton;
}

namespace Foundation {
class NSMutableArray;
}

class cGroupSingleFileOptions1 : public controlsHolder {
public:
    // The title while the source is no single file (none yet, or a bundle),
    // and the last word of a single file's title.
    static constexpr kx::LocalizedText kDefaultTitle{"cGroupSingleFileOptions1.kDefaultTitle",
                                                     "Unix Executable or Library options"};
    static constexpr kx::LocalizedText kOptions{"cGroupSingleFileOptions1.kOptions", "options"};

    cGroupSingleFileOptions1();
    ~cGroupSingleFileOptions1() override;

    // Not empty after trimming, at least one ".", and only ASCII letters,
    // digits, "." and "-" as typed (so surrounding spaces fail).
    static bool isValidPrefix(const QString& prefix);

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWGroupBox* identifierGroup() const { return midentifierGroup; }
    kx::ui::Label* tLabel() const { return mtLabel; }
    textFieldWithTag* bundleIdentifier() const { return mbundleIdentifier; }
    requiredIcon* reqIcon() const { return mreqIcon; }
    kx::ui::Label* appName() const { return mappName; }
    kx::ui::Label* fieldInfo() const { return mfieldInfo; }
    kx::ui::PushButton* PushButton1() const { return mPushButton1; }
    TWGroupBox* libraries() const { return mlibraries; }
    TWListboxAquaContentList* relativePathList() const { return mrelativePathList; }
    kx::ui::PushButton* addButton() const { return maddButton; }
    kx::ui::Label* Label1() const { return mLabel1; }
    // The removal popover shown last; none before the first.
    TWConfirmDeletePopover* confirmPopover() const { return mpopover.get(); }
    bool cellTextChanged = false;

    // ---- operations ----
    // Appends an entry to the document and a row to the list, the path cell
    // opened for editing when asked. A path already listed adds nothing; with
    // editing asked for, that row is opened instead.
    virtual void addToCodesigning(const QString& relativePath, bool edit);
    // The removal popover's answer: the Delete button removes the row.
    virtual void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);

    // ---- handlers ----
    virtual void relativePathList_Open();
    virtual void relativePathList_DropObject(kx::ui::DragItem& item, int action);
    virtual void relativePathList_objectAdd(const kx::Variant& value);
    virtual bool relativePathList_cancelRemove(int row);
    virtual void relativePathList_CellAction(int row, int column);
    virtual void relativePathList_confirmDelete();
    virtual void addButton_Open();
    virtual void addButton_Action();
    virtual void PushButton1_Action();

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_updateRequiredFields(bool animate) override;
    void Event_updateLayout() override;

private:
    void layOut();
    void showName(kestrixDocument& document);
    void showTitle(kestrixDocument& document);
    void showList(kestrixDocument& document);
    // The array behind the list; none while the document has none.
    Foundation::NSMutableArray* entries() const;
    std::shared_ptr<kxdSFOFile> entryOfRow(int row) const;
    void markChanged();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWGroupBox* midentifierGroup = nullptr;
    kx::ui::Label* mtLabel = nullptr;
    textFieldWithTag* mbundleIdentifier = nullptr;
    requiredIcon* mreqIcon = nullptr;
    kx::ui::Label* mappName = nullptr;
    kx::ui::Label* mfieldInfo = nullptr;
    kx::ui::PushButton* mPushButton1 = nullptr;
    TWGroupBox* mlibraries = nullptr;
    TWListboxAquaContentList* mrelativePathList = nullptr;
    kx::ui::PushButton* maddButton = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    std::shared_ptr<TWConfirmDeletePopover> mpopover;
};
