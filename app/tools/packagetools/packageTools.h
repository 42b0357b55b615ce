// The package tools window: one installer package on three pages chosen in
// the toolbar. "Inspect" shows the package's dates, size, first signing
// certificate, whether a ticket is stapled to it and its payload as an
// outline that opens level by level; "Test" lists the installed copies of its
// application (a live metadata query), can move them to the Trash and
// test-installs the package; "Result" shows the test's log.
//
// The tools (pkgutil, stapler, installer) run synchronously on the main
// thread: the window is filled before the package setter returns and does
// not respond while the installer runs. A window takes one package in its
// life and registers no drop type. Main thread only.
#pragma once

#include "app/core/kit/packageToolsWindowAccess.h"

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class NSWindowCloseAnimation;
class packageToolsToolbar;
class TWListboxForAqua;
class TWStackView;
class TWWallpaperConcealer;
class windowLog;

namespace kx {
class Timer;
namespace system {
class MetadataQuery;
struct MetadataItem;
} // namespace system
} // namespace kx

namespace kx::ui {
class CheckBox;
class Label;
class PagePanel;
class Picture;
class PushButton;
class SegmentedControl;
class TextArea;
} // namespace kx::ui

class packageTools : public kx::ui::Window, public packageToolsWindowAccess {
public:
    // One entry of the payload listing, relative to the payload's root.
    struct PayloadEntry {
        QString parent; // empty for a top-level entry
        QString name;
        bool isFolder = false;
    };

    packageTools();
    ~packageTools() override;

    // A new window, visible at once (the registry's maker).
    static packageTools* make();

    // ---- packageToolsWindowAccess ----
    kx::ui::Window& window() override { return *this; }
    void setInstallerPackage(const kx::FileItem& package) override { installerPackage(package); }
    // Keeps the caller's log object alive, so the lines have a home after its
    // window has closed; null keeps the window's own.
    void setLog(windowLog* log) override;
    void show() override;

    // ---- the package ----
    kx::FileItem installerPackage() const { return minstallerPackage; }
    void installerPackage(const kx::FileItem& package);
    const QString& appname() const { return mappname; }
    const QList<PayloadEntry>& files() const { return mfiles; }
    windowLog* log() const { return mlog.get(); }
    bool spotlightQueryIsRunning() const { return mspotlightQueryIsRunning; }

    // The 16-point icon of a file name, cached by its extension ("_" for none).
    std::shared_ptr<kx::ui::Picture> fileIcon(const QString& name);
    // Extensions cached so far.
    QStringList cachedIconExtensions() const { return mfileIcons.keys(); }

    // ---- controls ----
    kx::ui::Label& tLabel(int index) const { return *mtLabel.at(index); }
    kx::ui::Label& fileInfo(int index) const { return *mfileInfo.at(index); }
    kx::ui::PagePanel& PagePanel1() const { return *mPagePanel1; }
    kx::ui::Label& installedCopiesTitle() const { return *minstalledCopiesTitle; }
    kx::ui::PushButton& RunInstaller() const { return *mRunInstaller; }
    kx::ui::CheckBox& trashInstalledCopies() const { return *mtrashInstalledCopies; }
    TWListboxForAqua& packageContents() const { return *mpackageContents; }
    TWStackView& installedApps() const { return *minstalledApps; }
    kx::ui::TextArea& logViewer() const { return *mlogViewer; }
    packageToolsToolbar& packageToolsToolbar1() const { return *mpackageToolsToolbar1; }
    kx::ui::SegmentedControl& pageSwitcher() const { return *mpageSwitcher; }
    kx::system::MetadataQuery& SpotlightQuery1() const { return *mSpotlightQuery1; }
    kx::Timer& delayedInstaller() const { return *mdelayedInstaller; }
    NSWindowCloseAnimation& closeAnimation() const { return *mcloseAnimation; }
    TWWallpaperConcealer& TWWC() const { return *mTWWC; }
    // The native window's animation behaviour set at opening: 3 the document
    // window's, 2 none.
    int animationBehavior() const { return manimationBehavior; }

    // ---- handlers ----
    void PagePanel1_Change();
    void RunInstaller_Action();
    void trashInstalledCopies_Action();
    void packageContents_ExpandRow(int row);
    void pageSwitcher_Action(int segment);
    void pageSwitcher_Open();
    void SpotlightQuery1_Changed(const QList<kx::system::MetadataItem>& added,
                                 const QList<kx::system::MetadataItem>& changed,
                                 const QList<kx::system::MetadataItem>& removed);
    void SpotlightQuery1_Completed();
    void delayedInstaller_Action();

    void addLog(const QString& text);
    void spotlightQueryStop();

    // The query text for a name.
    static QString queryText(const QString& name);
    // The installer's command line for a package path, and its script.
    static QString installerCommand(const QString& packagePath);

    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    using Row = kx::ui::table::Row<packageTools>;
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    bool _FileClose_Action();
    void appendInstalledRow(const kx::system::MetadataItem& item);

    kx::FileItem minstallerPackage;
    QString mappname;
    QList<PayloadEntry> mfiles;
    std::shared_ptr<kx::ui::Picture> mrowIconFolder;
    QHash<QString, std::shared_ptr<kx::ui::Picture>> mfileIcons;
    std::shared_ptr<windowLog> mlog;
    bool mspotlightQueryIsRunning = false;
    int manimationBehavior = 0;

    QList<kx::ui::Label*> mtLabel;
    QList<kx::ui::Label*> mfileInfo;
    kx::ui::PagePanel* mPagePanel1 = nullptr;
    kx::ui::Label* minstalledCopiesTitle = nullptr;
    kx::ui::PushButton* mRunInstaller = nullptr;
    kx::ui::CheckBox* mtrashInstalledCopies = nullptr;
    TWListboxForAqua* mpackageContents = nullptr;
    TWStackView* minstalledApps = nullptr;
    kx::ui::TextArea* mlogViewer = nullptr;
    std::unique_ptr<packageToolsToolbar> mpackageToolsToolbar1;
    kx::ui::SegmentedControl* mpageSwitcher = nullptr;
    std::unique_ptr<kx::system::MetadataQuery> mSpotlightQuery1;
    std::unique_ptr<kx::Timer> mdelayedInstaller;
    NSWindowCloseAnimation* mcloseAnimation = nullptr;
    TWWallpaperConcealer* mTWWC = nullptr;
};
