// The start view: what a new, empty document window shows over its whole
// content instead of the sidebar and the settings pages. A drop target that
// covers the view takes an application, a console executable or an archive
// and posts the dropped files to the window; an open button and a pull-down
// open an application or a project document through an open panel; a grid
// shows, as a selector chooses, the recent project documents, the running
// applications or the documents kept in the data folder, filtered by a
// search field.
//
// The controls are declared once, in controlTable() (splashScreen.cpp). The
// open button is a sibling of the drop target, made after it, so the
// target's alpha (0 at rest, faded in while dragging) never hides it. The
// grid's filling, the search, the pockets and the layout pass live in
// splashScreenGrid.cpp.
#pragma once

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class NSSearchField;
class TWGridView;
class TWPopupMenu;
class TWSegmentedControl;

namespace kx::ui {
class Canvas;
class ImageWell;
class Label;
class PushButton;
} // namespace kx::ui

class splashScreen : public kx::ui::ContainerControl {
public:
    // One control of the view's design.
    // A row per control; its handlers apply its design properties, then
    // attach its events.
    using controlRow = kx::ui::table::Row<splashScreen>;
    static const std::vector<controlRow>& controlTable();

    static QString kDefaultDragCaption(const QString& language = {});
    static QString kCaptionDropApp(const QString& language = {});
    static QString kCaptionDropArchive(const QString& language = {});
    static const char* const kCaptionDropConsoleApp;
    static const char* const kPromptOpen;
    static const char* const kPromptManaged;
    static const char* const kHandleDroppedFiles;

    splashScreen();
    ~splashScreen() override;

    // ---- control accessors ----
    kx::ui::Canvas& dragHandler() const { return *m_dragHandler; }
    kx::ui::PushButton& openOther() const { return *m_openOther; }
    kx::ui::Label& Label1() const { return *m_label1; }
    kx::ui::ImageWell& ImageWell1() const { return *m_imageWell1; }
    TWSegmentedControl& gridViewSelector() const { return *m_gridViewSelector; }
    NSSearchField& gridSearchField() const { return *m_gridSearchField; }
    kx::ui::Label& appInformation() const { return *m_appInformation; }
    TWPopupMenu& openOtherMenu() const { return *m_openOtherMenu; }
    TWGridView& iconGrid() const { return *m_iconGrid; }

    bool showDropCover = false;
    bool showTopPocket = false;
    bool showBottomPocket = false;

    // ---- handlers ----
    // True refuses the drag.
    virtual bool dragHandler_DragEnter(kx::ui::Canvas& sender, kx::ui::DragItem& item, int action);
    virtual void dragHandler_DragExit(kx::ui::Canvas& sender, kx::ui::DragItem& item, int action);
    virtual void dragHandler_Paint(kx::ui::Canvas& sender, kx::ui::PaintContext& g);
    virtual void dragHandler_Open(kx::ui::Canvas& sender);
    virtual void dragHandler_DropObject(kx::ui::Canvas& sender, kx::ui::DragItem& item, int action);
    virtual void openOther_Action(kx::ui::PushButton& sender);
    virtual void ImageWell1_Open(kx::ui::ImageWell& sender);
    virtual void gridViewSelector_Action(TWSegmentedControl& sender);
    virtual void gridViewSelector_Open(TWSegmentedControl& sender);
    virtual void gridSearchField_performSearch(NSSearchField& sender);
    virtual void openOtherMenu_Change(TWPopupMenu& sender);
    virtual void iconGrid_updateLayout(TWGridView& sender);
    virtual void iconGrid_Open(TWGridView& sender);
    virtual void iconGrid_scrollChanged(TWGridView& sender);

    void Event_Open() override;
    void Event_Activate() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_MouseDown(int x, int y) override;

    // ---- methods ----
    virtual void updateLayout(bool animated);
    virtual void updateItems();
    virtual void endDrag();

    // The column gap the grid gets for a free width and tile count while
    // animations are on.
    static double columnGap(double freeWidth, std::int64_t count);

private:
    // Shows the open panel for `types`, as a sheet of the view's window;
    // hands a chosen file to the application and closes the window.
    void openChosen(const QStringList& types, const QString& prompt, const QString& directory);
    void setWellImage(kx::ns::Handle image);
    void setAlphas(double alpha);
    // Whether the grid shows Recent and the recent list is no longer the
    // one its tiles were made from.
    bool recentListChanged() const;

    kx::ui::Canvas* m_dragHandler = nullptr;
    kx::ui::PushButton* m_openOther = nullptr;
    kx::ui::Label* m_label1 = nullptr;
    kx::ui::ImageWell* m_imageWell1 = nullptr;
    TWSegmentedControl* m_gridViewSelector = nullptr;
    NSSearchField* m_gridSearchField = nullptr;
    kx::ui::Label* m_appInformation = nullptr;
    TWPopupMenu* m_openOtherMenu = nullptr;
    TWGridView* m_iconGrid = nullptr;
    // The segment and the files of the last rebuild.
    int m_shownSegment = -1;
    QStringList m_shownPaths;
};
