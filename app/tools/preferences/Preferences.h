// The program-wide settings window: three pages in one page panel, chosen
// with a three-item toolbar. General holds the data folder, the helper link,
// the default publisher texts, the launch check and detailed logging;
// Accounts the submission accounts; Interface the appearance switches. A
// page switch fits the window's height to the page and, with animation on,
// slides the new page in while a snapshot of the old one slides out. At most
// one window exists (shared()); it fades out on close unless the program is
// quitting or animation is off.
//
// The controls are declared once, in controlTable() (Preferences.cpp); the
// switches' settings in switchTable() and the publisher fields in
// publisherTable() (PreferencesSettings.cpp). The data folder buttons are in
// PreferencesDataFolder.cpp, the accounts page in PreferencesAccounts.cpp.
#pragma once

#include "shared/kit/NotificationBus.h"

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ASAccount;
class NSWindowCloseAnimation;
class TWConfirmDeletePopover;
class TWListboxAquaContentList;
class TWWallpaperConcealer;
class contentCacheCanvas;
class helperSelectorMenu;
class preferencesWindowToolbar;
class textFieldWithTag;

namespace kx::ui {
class CheckBox;
class Control;
class GroupBox;
class Label;
class PagePanel;
class PushButton;
class TextField;
} // namespace kx::ui

class Preferences : public kx::ui::Window, public twNotificationListener {
public:
    static inline const QString kDataFolderMoved = QStringLiteral("com.tarnwell.kestrix4.dataFolderMoved");
    static inline const QString kPublisherDefaultsUpdated =
        QStringLiteral("com.tarnwell.kestrix4RG3.publisherDefaultsUpdated");
    static inline const QString kAccountChanged = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.Changed");
    static inline const QString kAccountCreated = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.created");
    static inline const QString kDisplayOptionsChanged =
        QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification");
    static inline const QString kFullColorIcons = QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey");

    // One control of the window, in creation order.
    // A row per control; its handlers also apply the settings that need
    // the placed control.
    using controlRow = kx::ui::table::Row<Preferences>;
    static const std::vector<controlRow>& controlTable();

    // One switch: its setting, the sense of the box against it and its guard.
    struct switchRow {
        const char* name;
        std::function<QString()> caption;
        std::function<QString()> tooltip;
        // True: guarded by `updating`, loaded by Open; false: guarded by
        // being disabled, loaded by its own open step.
        bool guardedByUpdating;
        std::function<bool()> load;            // the box's value from the setting
        std::function<void(bool ticked)> store;
        std::function<bool()> enabledAfterLoad; // empty: enabled
        std::function<void(Preferences&, bool ticked)> after; // empty: nothing
    };
    static const std::vector<switchRow>& switchTable();
    static const switchRow& switchNamed(const QString& name);

    // The publisher fields: label, hint and key (the field's tag), in the
    // order they are loaded and saved.
    struct publisherRow {
        const char* name;
        const char* label;
        const char* hint;
        const char* key;
    };
    static const std::vector<publisherRow>& publisherTable();

    // The open window, or a new one built and opened (not shown).
    static std::shared_ptr<Preferences> shared();
    // The open window, or null.
    static Preferences* open();
    // The Preferences menu item's action: the window, shown.
    static void showWindow();

    // Without a toolbar the window still opens (its icons and pressed item skipped).
    explicit Preferences(bool withToolbar = true);
    ~Preferences() override;

    bool updating = false;
    int lastButtonIndex = 0;

    // The content height page n needs: its height marker's top plus 8.
    int pageHeight(int page) const;
    // The native window's animation behaviour Open chose (3 document window, 2 none).
    int animationBehavior() const { return manimationBehavior; }

    // ---- control accessors ----
    kx::ui::Control& named(const QString& name, int index = -1) const;
    kx::ui::PagePanel& PagePanel1() const;
    kx::ui::TextField& dataPath() const;
    kx::ui::PushButton& button(const char* name) const;
    textFieldWithTag& publisherField(const char* name) const;
    kx::ui::CheckBox& checkBox(const QString& name) const;
    helperSelectorMenu& helperSelectorMenu1() const;
    TWListboxAquaContentList& accountsList() const;
    contentCacheCanvas& contentCacheCanvas1() const;
    NSWindowCloseAnimation& closeAnimation() const;
    preferencesWindowToolbar* toolie() const { return mtoolie.get(); }
    // The popover of the confirmation in progress, or null.
    TWConfirmDeletePopover* confirmation() const { return mconfirmation.get(); }

    // ---- page switching and toolbar ----
    // Shows the page; with animation the window first takes the page's
    // height, smoothly, then the page slides in.
    void toolie_Action(int index);
    void PagePanel1_Change();
    void updateToolbarIcons();

    // ---- settings ----
    void switch_Open(kx::ui::CheckBox& box);
    void switch_Action(kx::ui::CheckBox& box);
    void loadPublisherFields();
    void savePublisherFields();
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    void reduceMotionChanged();
    // Marks every open window's views as needing display (the honeycomb switch).
    static void repaintAllWindows();

    // ---- data folder ----
    void displayCurrentLocation();
    void showInFinder_Open();
    void showInFinder_Action();
    void dataFolderMove_Action();
    void dataFolderLink_Action();
    void dataFolderCreate_Action();
    void dataFolderDefault_Action();

    // ---- accounts ----
    void updateAccountList();
    void accountsList_DoubleClick();
    bool accountsList_handleContextualMenu(int row, int column, int x, int y);
    void accountsList_confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    bool accountsList_cancelRemove(int row);
    // The history window for the account: the open one brought to the front, else a new one.
    void showHistory(const std::shared_ptr<ASAccount>& account);
    void editAccount(const std::shared_ptr<ASAccount>& account);
    // The anchor of the confirmation, in the list's coordinates.
    QRectF confirmationAnchor(int row) const;

    // ---- window events ----
    void Event_Open() override;
    void Event_Close() override;
    bool Event_CancelClose(bool appQuitting) override;
    bool Event_KeyDown(const QString& key) override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool _fileClose_Action();

private:
    void createControls();
    // The slide of toolie_Action, at the window's final height.
    void slideToPage(int index);
    void showMessage(const QString& message, const QString& explanation);
    bool confirm(const QString& message, const QString& explanation, const QString& action);

    std::unique_ptr<preferencesWindowToolbar> mtoolie;
    std::shared_ptr<TWConfirmDeletePopover> mconfirmation;
    int manimationBehavior = 0;
    // The page whose slide waits for the window's resize to end; -1 for none.
    int mslideAfterResize = -1;
};
