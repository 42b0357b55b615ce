// The full-size Bundle Contents page: one tab panel with the tabs "Icons",
// "Add Files", "Modify Files", "Build Help" and "Translations". Everything
// it shows is read from, and written straight into, the window's document
// (its bundle contents, bundle modifications, cleaning section and help
// book manifest); the page stores nothing of its own beyond which tabs it
// filled since the document was last displayed (updatedUI).
//
// Split by concern:
//   cGroupBundleMods2Layout.cpp       the controls, opening, closing, layout
//   cGroupBundleMods2Refresh.cpp      filling the tabs, the icon grid, the bus
//   cGroupBundleMods2Translations.cpp the Translations tab and its list
//   cGroupBundleMods2Files.cpp        the Add Files and Modify Files tabs and
//                                     the open panels' callbacks
//   cGroupBundleMods2HelpBook.cpp     the tab switch, the Build Help fields and
//                                     folders, the build, installing a book
//
// Every tab change is raised as tabChanged as well, so that the window keeps
// the tab to show next time.
#pragma once

#include "app/pages/base/controlsHolder.h"
#include "app/pages/base/pageRows.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Ref.h"

#include <QRectF>
#include <QSet>

#include <array>
#include <memory>

class NSOpenPanel;
class pathField;
class requiredIcon;
class TWCheckBox;
class TWGridView;
class TWListboxAquaContentList;
class TWPopupMenu;
class TWPushButton;
class TWStackView;
class halvaneLight;
class kxdBundleItem;
class kxdProgressItem;

namespace kx::ns {
class Object;
}

namespace kx::ui {
class CheckBox;
class DragItem;
class Graphics;
class Label;
class PushButton;
class TabPanel;
class TextField;
} // namespace kx::ui

class cGroupBundleMods2 : public controlsHolder {
public:
    cGroupBundleMods2();
    ~cGroupBundleMods2() override;

    // The tabs' values, in the order of their captions.
    enum Tab : int { Icons = 0, AddFiles = 1, ModifyFiles = 2, BuildHelp = 3, Translations = 4 };

    // ---- controls ----
    kx::ui::TabPanel* thePanel() const { return mthePanel; }
    TWCheckBox* translationsAutoRemovePartials() const { return mtranslationsAutoRemovePartials; }
    kx::ui::Label* translationsAutoRemovePartialsInfo() const { return mtranslationsAutoRemovePartialsInfo; }
    kx::ui::PushButton* translationsSelectAllButton() const { return mtranslationsSelectAllButton; }
    TWGridView* iconList() const { return miconList; }
    kx::ui::TextField* manifestIdentifier() const { return mmanifestIdentifier; }
    kx::ui::TextField* manifestVersion() const { return mmanifestVersion; }
    // Indices 1, 2, 3, 4, 5, 7 and 8; none for the others.
    kx::ui::Label* tLabel(int index) const;
    kx::ui::TextField* manifestBuildNumber() const { return mmanifestBuildNumber; }
    pathField* manifestIconPath() const { return mmanifestIconPath; }
    kx::ui::TextField* manifestTitle() const { return mmanifestTitle; }
    requiredIcon* reqIcon(int index) const;
    kx::ui::TextField* manifestTitlePagePath() const { return mmanifestTitlePagePath; }
    kx::ui::Label* BuildHelpInfo() const { return mBuildHelpInfo; }
    TWCheckBox* translationsProtectAppleHelpBooks() const { return mtranslationsProtectAppleHelpBooks; }
    TWStackView* bundleAdditions() const { return mbundleAdditions; }
    kx::ui::Label* bundleAdditionsNotice() const { return mbundleAdditionsNotice; }
    TWStackView* bundleModificationsList() const { return mbundleModificationsList; }
    kx::ui::Label* bundleModificationsListNotice() const { return mbundleModificationsListNotice; }
    TWStackView* manifestFolders() const { return mmanifestFolders; }
    kx::ui::Label* manifestFoldersNotice() const { return mmanifestFoldersNotice; }
    TWListboxAquaContentList* translationsList() const { return mtranslationsList; }
    kx::ui::Label* translationsListNotice() const { return mtranslationsListNotice; }
    TWPushButton* manifestBuiltBookShowInFinder() const { return mmanifestBuiltBookShowInFinder; }
    kx::ui::Label* manifestInformation() const { return mmanifestInformation; }
    kx::ui::PushButton* manifestBuildHelpBook() const { return mmanifestBuildHelpBook; }
    // Indices 0 and 1.
    kx::ui::CheckBox* searchIndex(int index) const;
    TWPopupMenu* addToBundle() const { return maddToBundle; }
    TWPopupMenu* bundleModificationsAdd() const { return mbundleModificationsAdd; }

    // ---- handlers: Icons and Translations ----
    virtual void iconList_Open();
    virtual void iconList_updateLayout();
    virtual void translationsAutoRemovePartials_Action();
    virtual void translationsProtectAppleHelpBooks_Action();
    virtual void translationsList_CellAction(int row, int column);
    virtual bool translationsList_celltextPaint(kx::ui::Graphics& g, int row, int column, int x, int y);
    virtual void translationsSelectAllButton_Action();

    // ---- handlers: Add Files ----
    virtual void bundleAdditions_Open();
    virtual bool bundleAdditions_dragEnter(kx::ui::DragItem& drag, int action);
    virtual void bundleAdditions_dropObject(kx::ui::DragItem& drag, int action);
    virtual void bundleAdditions_itemCollapsedChanged(TWStackViewItem& row);
    virtual void bundleAdditions_itemRemoved(TWStackViewItem& row);
    virtual void addToBundle_Open();
    virtual void addToBundle_Change();

    // ---- handlers: Modify Files ----
    virtual void bundleModificationsList_itemRemoved(TWStackViewItem& row);
    virtual void bundleModificationsAdd_Open();
    virtual bool bundleModificationsAdd_MouseDown(int x, int y);
    virtual void bundleModificationsAdd_Change();

    // ---- handlers: tab switch and Build Help ----
    virtual void thePanel_Change();
    virtual void manifestIconPath_selectPath();
    virtual bool manifestFolders_dragEnter(kx::ui::DragItem& drag, int action);
    virtual void manifestFolders_dropObject(kx::ui::DragItem& drag, int action);
    virtual void manifestFolders_Open();
    virtual void manifestFolders_itemAdded(TWStackViewItem& row);
    virtual void manifestFolders_itemRemoved(TWStackViewItem& row);
    virtual void manifestBuildHelpBook_Action();
    virtual void manifestBuiltBookShowInFinder_Action();
    virtual void manifestBuiltBookShowInFinder_Open();
    virtual void searchIndex_Action(int index);

    // ---- page events ----
    void Event_pageOpen() override;
    void Event_pageClose() override;
    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_updateLayout() override;
    void Event_updateColors() override {}

    // ---- operations ----
    virtual void addFileIntoBundle(const kx::FileItem& file);
    virtual void selectedFilesToModify(const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& panel);
    virtual void selectedFilesToImport(const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& panel);
    virtual void updateIconList(const std::shared_ptr<kestrixDocument>& document);
    virtual void updateLanguageList();
    virtual void markManifestAsDirty();
    virtual bool addHelpBookToBundle(const kx::FileItem& book);
    virtual void updateUI();
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // Fills the Build Help tab from the document's manifest (loaded first
    // when the document has none).
    virtual void fillHelpBookTab();
    // The name the book is built under: the manifest's bookFileName when it
    // is one plain name ending in ".help", else the safe form of its title
    // with ".help" ("helpBook.help" when that is empty).
    static QString bookFileNameFor(const QString& storedName, const QString& title);
    // A folder whose type conforms to the help book type.
    static bool isHelpBook(const kx::FileItem& item);
    // The item's parent folder is the package (letter case ignored).
    static bool isDirectlyInside(const kx::FileItem& item, const kx::FileItem& package);

    // Bit 1 << tab for every tab filled since the last displayData.
    std::int64_t updatedUI = 0;

    // ---- shared by every page of the run ----
    static kx::ns::Object* deleteIcon();
    // Retains the new image before releasing the old one.
    static void setDeleteIcon(kx::ns::Object* image);
    static QRectF deleteIconSourceRect;
    static QRectF deleteIconDestRect;
    // Tests: forgets the shared image and rectangles.
    static void forgetSharedDrawingForTesting();

    kx::ui::Event<void(cGroupBundleMods2&, int tab)> tabChanged{this, "tabChanged"};

private:
    void layOut();
    // The layout's rows after the tabs' first controls, in creation order.
    pageRows::Rows<cGroupBundleMods2> manifestRows();
    pageRows::Rows<cGroupBundleMods2> listRows();
    pageRows::Rows<cGroupBundleMods2> finishingRows();

    // The window's inventory reader; none outside a document window.
    halvaneLight* inventory() const;
    std::shared_ptr<kxdProgressItem> wrappedApplication() const;
    // Tab 1 to 4 fills of updateUI.
    void fillAddFiles(kestrixDocument& document);
    void fillModifyFiles(kestrixDocument& document);
    void fillTranslations(kestrixDocument& document);
    // Adds a row for a new item of the Add Files list.
    void appendAdditionRow(const std::shared_ptr<kxdBundleItem>& item);
    void openModifyPanel(const QString& tag);
    void manualModification();
    void previewBuiltBook(const kx::FileItem& book);
    void showBuildFailure(const QString& reason);
    // Marker and width of a required field of the Build Help tab.
    void showRequired(int marker);
    // The Toggle All and tick writes share this: stores the text when it
    // differs (letter case ignored).
    void storeRemovalText(const QString& text);

    kx::ui::TabPanel* mthePanel = nullptr;
    TWCheckBox* mtranslationsAutoRemovePartials = nullptr;
    kx::ui::Label* mtranslationsAutoRemovePartialsInfo = nullptr;
    kx::ui::PushButton* mtranslationsSelectAllButton = nullptr;
    TWGridView* miconList = nullptr;
    kx::ui::TextField* mmanifestIdentifier = nullptr;
    kx::ui::TextField* mmanifestVersion = nullptr;
    std::array<kx::ui::Label*, 9> mtLabel{};
    kx::ui::TextField* mmanifestBuildNumber = nullptr;
    pathField* mmanifestIconPath = nullptr;
    kx::ui::TextField* mmanifestTitle = nullptr;
    std::array<requiredIcon*, 4> mreqIcon{};
    kx::ui::TextField* mmanifestTitlePagePath = nullptr;
    kx::ui::Label* mBuildHelpInfo = nullptr;
    TWCheckBox* mtranslationsProtectAppleHelpBooks = nullptr;
    TWStackView* mbundleAdditions = nullptr;
    kx::ui::Label* mbundleAdditionsNotice = nullptr;
    TWStackView* mbundleModificationsList = nullptr;
    kx::ui::Label* mbundleModificationsListNotice = nullptr;
    TWStackView* mmanifestFolders = nullptr;
    kx::ui::Label* mmanifestFoldersNotice = nullptr;
    TWListboxAquaContentList* mtranslationsList = nullptr;
    kx::ui::Label* mtranslationsListNotice = nullptr;
    TWPushButton* mmanifestBuiltBookShowInFinder = nullptr;
    kx::ui::Label* mmanifestInformation = nullptr;
    kx::ui::PushButton* mmanifestBuildHelpBook = nullptr;
    std::array<kx::ui::CheckBox*, 2> msearchIndex{};
    TWPopupMenu* maddToBundle = nullptr;
    TWPopupMenu* mbundleModificationsAdd = nullptr;

    // While a drop or a panel's choice adds many files: the listed paths,
    // folded, read from the rows once instead of once per file.
    std::unique_ptr<QSet<QString>> mlistedPaths;
    void beginBatch();
    void endBatch() { mlistedPaths.reset(); }
    // Ends the batch however the adds end.
    struct BatchScope {
        explicit BatchScope(cGroupBundleMods2& page) : page(page) { page.beginBatch(); }
        ~BatchScope() { page.endBatch(); }
        cGroupBundleMods2& page;
    };

    static kx::ns::Object* mdeleteIcon;
};
