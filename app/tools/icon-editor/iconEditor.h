// The icon editor window: one document window per icon file, whose body is a
// page panel with four views (0 Make, 1 Grid, 2 List, 3 Compare) and whose
// toolbar carries the view, zoom and backdrop selectors.
//
// The control tree is three tables, one per builder, walked in order; each
// row names the control, its set index, parent (and page), frame, locks,
// settings and the window's handlers. Every control exists before any of
// them opens. Main thread only.
#pragma once

#include "app/controls/wrappers/RadoCanvasDelegate.h"
#include "app/core/appkit/NSWindowDelegates.h"
#include "app/core/kit/OutsideChange.h"
#include "app/core/kit/ShellIconEditor.h"
#include "app/core/services/TWRestorableWindow.h"

#include "shared/kit/NotificationBus.h"

#include "platform/core/Color.h"
#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/ui/art/PaintContext.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompareIcon;
class IconContainer;
class NSColorWell;
class NSSavePanel2019;
class NSWindowCloseAnimation;
class TWCheckBox;
class TWGridView;
class TWScrollView;
class appIconSettings;
class folderitemReference;
class icnsElement;
class icnsObject;
class iconEditorToolbar;
class iconPreviewCanvas;
class iconTemplateItem;
class layerRenderer;
class temporaryDockIcon;

namespace kx::ui {
class Canvas;
class CheckBox;
class DragItem;
class Graphics;
class MenuItem;
class Control;
class GroupBox;
class Label;
class ListBox;
class PagePanel;
class PopupMenu;
class PushButton;
class SegmentedButton;
class Slider;
} // namespace kx::ui

class iconEditor : public kx::ui::Window,
                   public ShellIconEditor,
                   public NSWindowDelegates::NSWindowDelegate,
                   public twNotificationListener,
                   public RadoCanvasDelegate,
                   public TWRestorableWindow {
public:
    // One control of the tree. Frames are in the window's content
    // coordinates at the design size.
    // A row per control; a row that makes nothing stands for the toolbar.
    using controlRow = kx::ui::table::Row<iconEditor>;
    // The tables of _CreateControls0, 1 and 2, in creation order.
    static const std::vector<controlRow>& controlTable(int builder);
    // Tests: called with each control's name before it is made; may throw.
    static std::function<void(const QString& name, int index)>& createHook();

    // The backdrop: nothing (the checker is made at the next paint), the
    // checker pattern, or a plain colour (clear included).
    struct backdrop {
        QImage pattern; // the 16 x 16 checker tile, or null for a colour
        kx::Color color;
    };

    // The List view's mark after the type of an element that could not be
    // decoded (its bytes are kept and saved back as they are).
    static inline const QString kUndecodedMark = QStringLiteral("not shown");

    iconEditor();
    ~iconEditor() override;

    // A new, hidden editor that has opened (the registry's maker).
    static std::shared_ptr<iconEditor> make();
    // A new, hidden editor of the icon file; nullptr (and the reader's
    // message) when it cannot be read.
    static std::shared_ptr<iconEditor> open(const kx::FileItem& file, QString& errorText);
    // The same for an icon-set folder: the sizes it has, and a word naming
    // the files it lacks; nullptr when it holds none of them.
    static std::shared_ptr<iconEditor> openIconSet(const kx::FileItem& folder, QString& errorText);

    // ---- control accessors ----
    kx::ui::Canvas& iconGrid() const;
    kx::ui::Label& tLabel(int index) const;
    IconContainer& iWell(int index) const;
    kx::ui::PagePanel& content() const;
    kx::ui::ListBox& Listbox1() const;
    kx::ui::GroupBox& GroupBox1() const;
    iconPreviewCanvas& listViewPreview() const;
    kx::ui::GroupBox& GroupBox2() const;
    layerRenderer& makePreview() const;
    kx::ui::Label& makeFileName() const;
    kx::ui::Label& makeFileInfo() const;
    kx::ui::GroupBox& GroupBox3() const;
    kx::ui::Slider& Slider1() const;
    IconContainer& makeIconWell() const;
    TWGridView& compareView() const;
    kx::ui::Slider& compareSizeSlider() const;
    kx::ui::PushButton& makeIconButton() const;
    TWCheckBox& sizeCheckBox(int index) const;
    TWGridView& templateList() const;
    kx::ui::Canvas& bsappIconOptions() const;
    kx::ui::Label& Label1() const;
    NSColorWell& BSAppIconForeColorPicker() const;
    NSColorWell& BSAppIconBackColorPicker() const;
    kx::ui::PopupMenu& BSAppIconColorMode() const;
    kx::ui::Slider& BSAppIconAngle() const;
    kx::ui::CheckBox& BSAppIconClampToShape() const;
    TWScrollView& TWScrollView1() const;
    kx::ui::SegmentedButton& editView() const;
    iconEditorToolbar* iconEditorToolbar1() const { return m_toolbar.get(); }
    kx::ui::SegmentedButton& zoomButton() const;
    kx::ui::SegmentedButton& background() const;
    NSWindowCloseAnimation& closeAnimation() const;

    // ---- properties ----
    bool updating = false;
    int compareIconSize = 128;
    QStringList comparePaths;
    std::shared_ptr<appIconSettings> appTemplateSettings;

    std::shared_ptr<icnsObject> icns() const { return micns; }
    void setIcns(std::shared_ptr<icnsObject> icon) override;
    kx::FileItem file() const;
    void setFile(const kx::FileItem& file) override;
    const std::optional<backdrop>& bgNSColor() const { return mbgNSColor; }
    void setBgNSColor(std::optional<backdrop> value);
    kx::FileItem manifestFile() const { return mmanifestFile; }
    void setManifestFile(const kx::FileItem& file) override;

    // ---- what the openers ask ----
    bool create(const kx::FileItem& source, const QString& templateName, double scale) override;
    void discard() override;
    void hideMakeButton() override;
    // Shows or hides the application-icon options under the template list.
    void showAppOptions(bool show, bool animate);
    void showWhenReady() override;
    void setVisible(bool visible) override;

    // ---- frame controls ----
    void editView_Pressed(int segment);
    void editView_Open();
    void iconEditorToolbar1_Open();
    void zoomButton_Pressed(int segment);
    void zoomButton_Open();
    bool _ViewZoomIn_Action();
    bool _ViewZoomOut_Action();
    bool _ViewZoomto100_Action();
    void background_Pressed(int segment);
    void background_Open();
    void content_Change();

    // ---- the Grid view ----
    void iconGrid_Paint(kx::ui::PaintContext& g);
    void iconGrid_Open();
    void iWell_changed(IconContainer& well);
    void createGridPattern();
    void setToGrid();

    // ---- saving, the manifest and the commands ----
    // Saves the icon (asking for a place with saveAs or without a file);
    // true when saved or when there was nothing to save.
    bool performSave(bool saveAs, const QString& caller);
    // Whether the user lets a save over the bound file lose the bytes that
    // its reading left unread; Cancel is the default.
    bool confirmLosingUnreadBytes(const kx::FileItem& bound);
    // Whether a save would write anything: an icon file needs elements (an
    // empty icon is never written over one), a manifest needs layers.
    bool hasSomethingToSave();
    static bool isManifestDestination(const kx::FileItem& destination);
    std::shared_ptr<icnsObject> makeICNS();
    // Empties the PNG elements' data and encodes them afresh, compressed.
    void shrinkIcon();
    kx::JSONItem manifest();
    bool setManifest(const kx::JSONItem& json, QString& error);
    bool hasManifest();
    bool saveManifest(const kx::FileItem& file, QString& error, QStringList* notKept = nullptr);
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _FileClose_Action();
    bool _FileShrinkIcon_Action();

    // ---- the List view and the icon clipboard ----
    void attachListbox1(kx::ui::ListBox& list);
    void Listbox1_Open();
    void Listbox1_Change();
    bool Listbox1_CompareRows(int row1, int row2, int column, int& result);
    bool Listbox1_CellBackgroundPaint(kx::ui::Graphics& g, int row, int column);
    bool Listbox1_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y);
    bool Listbox1_ContextualMenuAction(kx::ui::MenuItem& hitItem);
    // Whether the user lets Convert put `converted` in place of the element
    // of type `target` the icon already holds; Cancel is the default.
    bool confirmReplacingByConversion(const icnsElement& converted, const QString& target);
    bool Listbox1_DragEnter();
    void Listbox1_DragExit();
    void Listbox1_DropObject(kx::ui::DragItem& item);
    // The save panel for one element's image, and its completion (nothing
    // happens without an element).
    void showExportPanel(const std::shared_ptr<icnsElement>& element);
    void exportPanelCompleted(const kx::FileItem& file, NSSavePanel2019& panel, const std::shared_ptr<icnsElement>& element);
    // A file dropped on the list, handled from the event loop: the
    // insert-image sheet on this window.
    void handleDroppedFile(const kx::FileItem& file);
    bool _editcopyAsIcon_Action();
    bool _editPasteIcon_Action();
    void attachCompareView(TWGridView& grid);
    void compareView_Open();
    void compareView_dropObject(kx::ui::DragItem& item);
    void compareView_itemAdded(CompareIcon& tile);
    void compareView_itemRemoved(CompareIcon& tile);
    void compareView_itemOrderChanged();
    void compareIconRemoved(CompareIcon& tile);
    void compareSizeSlider_ValueChanged();
    // The tile size in points for a slider position 0 to 700.
    static int compareSizeForSlider(int value);
    bool _viewIntheDock_Action();
    void updateDockIcon();
    // The Dock preview's holder while the preview is on.
    std::shared_ptr<temporaryDockIcon> maDockIcon;
    kx::JSONItem storeData() override;
    QString classIdentifier() override;
    void restoreData(const kx::JSONItem& contents, bool& declined) override;
    bool doNotRestore() override { return false; }

    // The drop shadow the grid canvas carries (shown: false for the clear backdrop).
    bool gridShadowShown() const;

    // ---- the Make view: template list, templates and making the icon ----
    // Connects the template list, the size boxes and "Make Icon" to the window.
    void connectMakeView();
    void templateList_Open();
    void templateList_updateLayout();
    // The gap around the template list's 90-point columns for a content
    // width and an entry count; never negative.
    static double templateListPadding(double width, std::int64_t count);
    void templateItemClicked(iconTemplateItem& item);
    void templateApply(const QString& path, const QString& name);
    void updateMakeButton();
    void sizeCheckBox_Action();
    void makeIconButton_Action();
    void appearanceChanged();
    // The source well's image as the "mainImage" layer, and the preview size.
    void makeIconWell_changed();
    void makeIconWell_updatedFromFile(const kx::FileItem& file);
    // Empties the source well and tells why the file's image cannot be used.
    void refuseSourceImage(const kx::FileItem& file, const QString& reason);
    // The preview's side for a slider value: stages blended, truncated.
    static std::int64_t previewSizeForSlider(int value);
    void Slider1_ValueChanged();
    // The manifest's main image into the source well (false: its reason in
    // error), and its template re-applied from the list's matching items.
    bool loadManifestSource(QString& error);
    void applyManifestTemplate();
    // The application-icon options: each stores into appTemplateSettings.
    void connectAppOptions();
    void BSAppIconForeColorPicker_colorChanged();
    void BSAppIconBackColorPicker_colorChanged();
    void BSAppIconColorMode_Change();
    void BSAppIconAngle_ValueChanged();
    void BSAppIconClampToShape_Open();
    void BSAppIconClampToShape_Action();
    void optionStored();

    // ---- the window's events ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_CancelClose(bool appQuitting) override;
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;
    void Event_EnableMenuItems() override;
    void Event_Activate() override;
    void Event_Deactivate() override;

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // ---- the window delegate ----
    void NSWindow_didChangeOcclusionState(std::int64_t) override {}
    void NSWindow_didChangeScreen(std::int64_t) override {}
    void NSWindow_willEnterFullScreen(std::int64_t) override {}
    void NSWindow_willExitFullScreen(std::int64_t) override {}
    void NSWindow_willMove(std::int64_t) override {}
    void NSWindow_willStartLiveResize(std::int64_t) override {}
    void NSWindow_willPositionSheetUsingRect(std::int64_t, std::int64_t, Foundation::NSRect&) override {}
    void NSWindow_willUseFullScreenPresentationOptions(std::int64_t, std::uint64_t&) override {}
    void NSWindow_newWindowForTab(std::int64_t) override {}

    // ---- the wells' native views ----
    void gesture_rotate(kx::ns::Handle, const QVariantMap&) override {}
    void gesture_magnify(kx::ns::Handle, const QVariantMap&) override {}
    void gesture_smartMagnify(kx::ns::Handle, const QVariantMap&) override {}
    // A rounded ring (radius 6) round the focused well.
    bool drawFocusRingMask(kx::ns::Handle view) override;
    bool disableBoundsClipping(kx::ns::Handle) override { return false; }
    void viewDidChangeEffectiveAppearance(kx::ns::Handle) override { setToGrid(); }
    void viewDidChangeBackingProperties(kx::ns::Handle) override {}

    // The native window's animation behaviour chosen at opening: 3 the
    // document window's, 2 none.
    std::int64_t animationBehavior() const { return m_animationBehavior; }

private:
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void createControls(int builder);
    kx::ui::Control& lookup(const char* name, int index = -1) const;
    template <typename T>
    T& typed(const char* name, int index = -1) const;

    kx::ui::Canvas& Canvas1() const;
    void updateIconListing();
    void removeItem(const QString& identifier, bool updateWells);
    // The wells that show elements of the type (their own or their
    // fallback's) shown again from the icon.
    void showElementsOfType(const QString& type);
    void addListRow(const std::shared_ptr<icnsElement>& element);
    void rebuildCompare();

    // The editor whose activation set the shared menu bar's File items. With
    // two editors the new one may be activated before the old one hears of
    // its deactivation; only the one that set the items puts them back.
    static const iconEditor* s_fileItemsOwner;
    // The two items as the first editor to come to the front found them.
    static bool s_duplicateWasVisible;
    static bool s_saveAsWasAlternate;
    void takeFileItems();
    // Also on closing: a window that closes while in front is not told of
    // its deactivation.
    void giveBackFileItems();
    // Set by discard: the close asks nothing and does not fade, so the file
    // is free for another editor at once.
    bool mdiscarding = false;

    std::shared_ptr<icnsObject> micns;
    std::unique_ptr<folderitemReference> mfile;
    // The bound file as this window read or last wrote it.
    Tarnkit::FileOnDiskStamp m_diskStamp;
    std::optional<backdrop> mbgNSColor;
    kx::FileItem mmanifestFile;
    std::unique_ptr<iconEditorToolbar> m_toolbar;
    std::int64_t m_animationBehavior = 0;
};
