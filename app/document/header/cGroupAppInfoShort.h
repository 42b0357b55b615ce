// The application box at the top of the document window's sidebar: the
// source application's Finder icon, display name, version with its
// architectures and the day and time it was last changed, or a drop prompt
// without one. It is also where the user hands the window a new application:
// a drop on it, or a double click and the open dialog. The box never touches
// the document: every file it receives goes to its window as the bus
// notification "com.tarnwell.kestrix4RG3.handleDroppedFiles", sent to that
// window alone, and the window tells it what to show (displayAppInfo).
//
// Drags are split by the platform: the page panel takes a drag whose current
// item is an application bundle, every other drag reaches the box itself,
// whose drag events the window handles. Both post every file of the drag.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <memory>

class iconWell;
class TWSourceApplication;

namespace kx::ui {
class DragItem;
class Label;
class PagePanel;
} // namespace kx::ui

class cGroupAppInfoShort : public controlsHolder {
public:
    static constexpr const char* kHandleDroppedFiles = "com.tarnwell.kestrix4RG3.handleDroppedFiles";
    static constexpr const char* kLogMissingFile = "cGroupAppInfoShort.displayAppInfo NOE";

    cGroupAppInfoShort();

    // Shows the application (page 1), or the drop prompt (page 0) for none.
    virtual void displayAppInfo(const std::shared_ptr<TWSourceApplication>& application);
    // The base's drop ring; the box keeps no state of its own for it.
    bool dropHighlightRing() const { return drawDropRing(); }
    void setDropHighlightRing(bool on) { setDrawDropRing(on); }
    // Whether an application is shown.
    bool hasInfo() const;

    // The tick count of the last mouse-down taken as a single click; 0 at first.
    double lastClickTime = 0;

    kx::ui::PagePanel* PagePanel1() const { return mPagePanel1; }
    kx::ui::Label* appVersionNumber() const { return mappVersionNumber; }
    kx::ui::Label* appname() const { return mappname; }
    iconWell* appIcon() const { return mappIcon; }
    iconWell* ImageWell1() const { return mImageWell1; }
    kx::ui::Label* Label1() const { return mLabel1; }

    // The page panel's drags: an application entering lights the ring,
    // leaving puts it out, a drop posts every file of the drag.
    virtual bool PagePanel1_DragEnter(kx::ui::DragItem& item, int action);
    virtual void PagePanel1_DragExit(kx::ui::DragItem& item, int action);
    virtual void PagePanel1_DropObject(kx::ui::DragItem& item, int action);

    // True takes the rest of the click: a single click, or after the error
    // box of an application whose file has gone.
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    void Event_updateColors() override;
    void Event_Open() override;

protected:
    // Posts the files to the window that holds the box, as from `sender`.
    virtual void postFiles(const QList<kx::Variant>& files, const kx::Variant& sender);

private:
    bool contextMenu(const std::shared_ptr<TWSourceApplication>& application);
    void openPanel();

    kx::ui::PagePanel* mPagePanel1 = nullptr;
    kx::ui::Label* mappVersionNumber = nullptr;
    kx::ui::Label* mappname = nullptr;
    iconWell* mappIcon = nullptr;
    iconWell* mImageWell1 = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
};
