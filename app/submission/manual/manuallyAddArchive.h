// The archive submission sheet: one archive (a zip archive, an installer
// package or a disk image) dropped on or opened in a document window. It
// inspects the file (archiveInfo), shows the file's information and then
// the application found in it, a note or an error, and stacks its visible
// groups from the top, sizing itself to them. A new sheet is made for each
// archive; the document window is held as the shell's view of it.
//
// The controls are declared once, in controlTable() (manuallyAddArchive.cpp);
// a control inside a group is placed relative to the group.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <functional>
#include <memory>
#include <vector>

class ASAccountSelector;
class ShellDocumentWindow;
class TWWallpaperConcealer;
class archiveInfo;
class iconWell;
class requiredIcon;

namespace kx::ui {
class CheckBox;
class ComboBox;
class ContainerControl;
class Control;
class GroupBox;
class Label;
class ProgressWheel;
class PushButton;
class PopupMenu;
class TextArea;
class TextField;
} // namespace kx::ui

class manuallyAddArchive : public kx::ui::Window {
public:
    // A row per control; its handlers also apply the settings that need
    // the placed control.
    using controlRow = kx::ui::table::Row<manuallyAddArchive>;
    static const std::vector<controlRow>& controlTable();
    // The stack order of the groups.
    static const std::vector<const char*>& groupOrder();

    static QString kCaptionSendToStore(const QString& language = {});
    static QString kCaptionCheckForResults(const QString& language = {});
    static const QString kRequiredTooltip;

    manuallyAddArchive();
    ~manuallyAddArchive() override;
    static std::shared_ptr<manuallyAddArchive> make();

    // Fills the sheet with the file, starts its inspection and shows the
    // sheet on `window`; returns when the sheet has closed.
    virtual void showForFile(const kx::FileItem& file, kx::ui::Window& window);

    // ---- accessors ----
    iconWell& bundleIcon() const;
    kx::ui::PushButton& appSelectorDown() const;
    kx::ui::PushButton& appSelectorUp() const;
    kx::ui::PushButton& cancelButton() const;
    kx::ui::PushButton& submitButton() const;
    TWWallpaperConcealer& TWWC() const;
    kx::ui::ContainerControl& groupProgress() const;
    kx::ui::ContainerControl& groupStaticInfo() const;
    kx::ui::ContainerControl& groupCriticalError() const;
    kx::ui::ContainerControl& groupManualAppInfo() const;
    kx::ui::GroupBox& groupCodeSigning() const;
    kx::ui::GroupBox& groupSubmit() const;
    kx::ui::GroupBox& groupFileInformation() const;
    kx::ui::ProgressWheel& ProgressWheel1() const;
    kx::ui::Label& tLabel(int index) const;
    kx::ui::Label& bundleName() const;
    kx::ui::Label& bundleVersionLabel() const;
    kx::ui::Label& bundleIdentifierLabel() const;
    kx::ui::TextArea& errorMessage() const;
    kx::ui::TextField& bundleVersionField() const;
    kx::ui::ComboBox& bundleIdentifierComboBox() const;
    kx::ui::PopupMenu& signingIdentity() const;
    requiredIcon& reqIcon(int index) const;
    ASAccountSelector& accountSelector() const;
    kx::ui::CheckBox& hasReceipt() const;
    kx::ui::TextField& uploadReceipt() const;
    kx::ui::PushButton& showInFinder() const;
    kx::ui::Label& fileName() const;
    kx::ui::Label& fileModified() const;
    kx::ui::Label& fileSize() const;

    // ---- state ----
    std::shared_ptr<archiveInfo> archive;
    QString format;
    int channel() const { return mchannel; }
    virtual void setChannel(int value);
    ShellDocumentWindow* scriptEditor = nullptr;
    bool hasError() const { return mhasError; }
    int selectedApplicationIndex = 0;
    kx::FileItem file() const { return mfile; }

    // ---- handlers and methods ----
    virtual void archiveCallBack(archiveInfo& record);
    virtual void updateLayout();
    virtual void setError(const QString& message);
    virtual void setMessage(const QString& message);
    virtual void updateSendButton();
    virtual void errorMessage_Open(kx::ui::TextArea& sender);
    virtual void showInFinder_Open(kx::ui::PushButton& sender);
    virtual void showInFinder_Action(kx::ui::PushButton& sender);
    virtual void appSelectorUp_Open(kx::ui::PushButton& sender);
    virtual void appSelectorUp_Action(kx::ui::PushButton& sender);
    virtual void appSelectorDown_Open(kx::ui::PushButton& sender);
    virtual void appSelectorDown_Action(kx::ui::PushButton& sender);
    virtual void cancelButton_Action(kx::ui::PushButton& sender);
    virtual void submitButton_Action(kx::ui::PushButton& sender);
    virtual void hasReceipt_Action(kx::ui::CheckBox& sender);
    virtual void bundleIdentifierComboBox_Open(kx::ui::ComboBox& sender);
    virtual void bundleIdentifierComboBox_Close(kx::ui::ComboBox& sender);
    virtual bool signingIdentity_MouseDown(kx::ui::PopupMenu& sender, int x, int y);
    virtual void signingIdentity_Change(kx::ui::PopupMenu& sender);
    virtual void buildCodesigningList();
    // A compressed copy where the user chooses; false when cancelled or failed.
    virtual bool convertDMGfile();
    // Signs archive->file with the selected identity; false after a failure.
    virtual bool codesignDMGFile();

    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_Close() override;

private:
    kx::ui::Control& named(const char* name, int index = -1) const;
    void showApplication();
    void setIcon(kx::ns::Object* image);

    kx::FileItem mfile;
    int mchannel = 0;
    bool mhasError = false;
    int signingListIndexPreClick = 0;
    // The sheet goes when it closes; a late completion finds nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
