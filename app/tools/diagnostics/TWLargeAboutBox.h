// The program's own About window: its icon, name, version line (marketing
// version, build and architecture), copyright and the credits file of its
// Resources folder, on a title-less panel with only the close button. At
// most one exists; it takes over the About menu item. Closing fades it out
// while the icon grows to 512 points around its centre (at once when the
// program quits or animation is off). Its texts are read afresh from the
// bundle for every new window.
//
// The application's standard About panel (platform/ui/appkit/AboutPanel)
// is another thing: it shows another program's About box from options, for
// the settings pages' preview. This window is the program's own.
#pragma once

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <memory>

class NSWindowCloseAnimation;
class TWWallpaperConcealer;

namespace kx::ui {
class ImageWell;
class Label;
class MenuItem;
class TextArea;
} // namespace kx::ui

class TWLargeAboutBox : public kx::ui::Window {
public:
    // The open window, or a new one made hidden and laid out.
    static std::shared_ptr<TWLargeAboutBox> shared();
    // The open window, or null.
    static TWLargeAboutBox* open();

    // The About menu item: its caption set and its action attached.
    static kx::ui::MenuItem* menuItem();
    static void setMenuItem(kx::ui::MenuItem* item);
    // Shows the one window (made when there is none).
    static bool menuItemAction(kx::ui::MenuItem& item);

    // "Version " and the version text, then " - " and the architecture.
    static QString versionText(const QString& shortVersion, const QString& build);

    TWLargeAboutBox();
    ~TWLargeAboutBox() override;

    kx::ui::Label* appName() const { return mappName; }
    kx::ui::Label* appVersion() const { return mappVersion; }
    kx::ui::Label* appCopyright() const { return mappCopyright; }
    kx::ui::TextArea* credits() const { return mcredits; }
    kx::ui::ImageWell* appIcon() const { return mappIcon; }
    NSWindowCloseAnimation* closeAnimation() const { return mcloseAnimation; }
    // The native window's animation behaviour the Open event chose (5 alert
    // panel, 2 none).
    int animationBehavior() const { return manimationBehavior; }

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_CancelClose(bool appQuitting) override;

private:
    using Row = kx::ui::table::Row<TWLargeAboutBox>;
    void makeControls();
    void readCredits();
    void layOut();

    kx::ui::Label* mappName = nullptr;
    kx::ui::Label* mappVersion = nullptr;
    kx::ui::Label* mappCopyright = nullptr;
    kx::ui::TextArea* mcredits = nullptr;
    kx::ui::ImageWell* mappIcon = nullptr;
    TWWallpaperConcealer* mTWWC = nullptr;
    NSWindowCloseAnimation* mcloseAnimation = nullptr;
    int manimationBehavior = 0;
};
