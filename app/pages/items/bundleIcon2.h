// One tile of the Icons tab's grid: the application icon or one document
// type's icon. It shows the icon the document gives the bundle, takes an
// icns file or an image dropped on it (an image goes to the icon editor,
// which hands the saved icns back through the bus), and records the icon as
// an added file renamed to iconFileName, destined for Contents/Resources.
//
// bundleIcon2.cpp holds the tile, its drops, setFromFile and the bus
// listener; bundleIcon2Menu.cpp the action button's menu and removal.
//
// Icon files the editor makes are named by the icon base name
// ("applicationIcon", or the display name with ":" as "-", made one file
// name) followed by ".icns" and ".lumiMini", directly in the package.
#pragma once

#include "app/controls/views/TWGridViewItem.h"

#include "shared/kit/NotificationBus.h"

#include "platform/core/FileItem.h"

#include <memory>

class TWActionButton;
class TWConfirmDeletePopover;
class TWDropRing;
class iconWell;
class kestrixDocument;
class kxdBundleItem;

namespace kx::ui {
class DragItem;
class Label;
class PushButton;
} // namespace kx::ui

class bundleIcon2 : public TWGridViewItem, public twNotificationListener {
public:
    bundleIcon2();
    ~bundleIcon2() override;

    static QString kChooseImage(const QString& language = {});
    static QString kCaptionCreateDocIconUsingAppIcon(const QString& language = {});
    static QString kCaptionViewOrEditIcon(const QString& language = {});
    static QString kCaptionRemoveThisIcon(const QString& language = {});

    TWDropRing* dropRing() const { return mdropRing; }
    kx::ui::Label* fileName() const { return mfileName; }
    iconWell* iconPreview() const { return miconPreview; }
    TWActionButton* actionMenu() const { return mactionMenu; }
    kx::ui::Label* filePath() const { return mfilePath; }

    QString iconFileName;
    bool isMainIcon = false;
    std::shared_ptr<kxdBundleItem> item;

    std::shared_ptr<kestrixDocument> document() const;
    kx::FileItem findNewDestination(const QString& name) const;
    void setBundleItem(const std::shared_ptr<kxdBundleItem>& element);
    void setFromFile(const kx::FileItem& file);
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // "applicationIcon", or the display name with every ":" as "-", as one file name.
    QString iconBaseName() const;
    // A hidden editor pointed at the base name's files in the package, made
    // from `source`, with this item in its tag; then shown.
    void openEditorForNewIcon(const kx::FileItem& source, const QString& templateName, double scale);

    // The drop handlers, reachable for the grid's own drags.
    virtual bool dropRing_DragEnter(kx::ui::DragItem& drag, int action);
    virtual void dropRing_DragExit(kx::ui::DragItem& drag, int action);
    virtual void dropRing_DropObject(kx::ui::DragItem& drag, int action);

    // The action menu (bundleIcon2Menu.cpp).
    virtual void actionMenu_buildMenu();
    virtual void actionMenu_action(const QString& caption, const kx::Variant& tag);
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    TWConfirmDeletePopover* confirmPopover() const { return mconfirmPopover.get(); }

    // What a saved editor's tag holds: the item, and what names its icon
    // when the grid was rebuilt meanwhile.
    struct EditorClaim {
        std::weak_ptr<kx::ui::Control> item;
        std::weak_ptr<kestrixDocument> document;
        QString iconFileName;
    };

protected:
    virtual void dropRing_Open();
    virtual void iconPreview_Open();
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_DragEnter(kx::ui::DragItem& drag, int action) override;
    void Event_DragExit(kx::ui::DragItem& drag, int action) override;
    void Event_DropObject(kx::ui::DragItem& drag, int action) override;

private:
    static bool qualifies(kx::ui::DragItem& drag, QString* identifier = nullptr);
    void chooseImage();
    void createDocumentIcon();
    void viewOrEditIcon();
    void confirmRemoval();

    TWDropRing* mdropRing = nullptr;
    iconWell* miconPreview = nullptr;
    TWActionButton* mactionMenu = nullptr;
    kx::ui::Label* mfileName = nullptr;
    kx::ui::Label* mfilePath = nullptr;
    std::shared_ptr<TWConfirmDeletePopover> mconfirmPopover;
};
