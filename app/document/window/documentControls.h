// The document window's 34 controls as its control table made them: one typed
// accessor per control over the table's slots (a control's row number is its
// slot; 29 is the toolbar's). The window owns one and fills it as the table
// places each control; the window's parts and its tests reach the controls
// here. Main thread only.
#pragma once

#include <array>
#include <cstddef>

class cGroupAppInfoShort;
class halvaneLight;
class iconWell;
class IdentitySelectorV14pte3;
class NSWindowCloseAnimation;
class scriptEditorToolbar;
class sidebarLabel;
class taskProgress;
class TWCheckBox;
class TWDropRing;
class TWFakeWindowTitle;
class TWPartialToolbar;
class TWPopupMenu;
class TWScrollView;
class TWSidebar;
class TWSourceList;
class TWStackView;
class TWWallpaperConcealer;
class windowTimer;

namespace kx::ui {
class Canvas;
class Control;
class Label;
class PagePanel;
class ProgressWheel;
class PushButton;
class TextArea;
} // namespace kx::ui

class documentControls {
public:
    explicit documentControls(scriptEditorToolbar& toolbar) : m_toolbar(toolbar) {}
    documentControls(const documentControls&) = delete;
    documentControls& operator=(const documentControls&) = delete;

    // The table placed row `number`'s control (1 to 34).
    void place(int number, kx::ui::Control& control) { m_controls.at(std::size_t(number - 1)) = &control; }
    // The control of table row `number` (1 to 34; 29 is the toolbar's slot).
    kx::ui::Control* tableControl(int number) const { return m_controls.at(std::size_t(number - 1)); }

    kx::ui::PushButton& tbHelpButton() const;
    windowTimer& UIUpdateTimer() const;
    TWSidebar& sidebar() const;
    IdentitySelectorV14pte3& identitySelector() const;
    kx::ui::PushButton& codesigningOptions() const;
    kx::ui::ProgressWheel& tbProgressWheel() const;
    TWCheckBox& securityAppSandbox() const;
    iconWell& securityIcon() const;
    TWCheckBox& securityHardenRuntimeUsesEntitlements() const;
    TWCheckBox& securityHardenRuntime() const;
    kx::ui::Canvas& appSelector() const;
    cGroupAppInfoShort& appInfo() const;
    kx::ui::PushButton& showSourceAppInFinder() const;
    TWScrollView& TWScrollView20201() const;
    kx::ui::PagePanel& PagePanel1() const;
    kx::ui::TextArea& notesField() const;
    TWStackView& myProgressList() const;
    TWStackView& mainArea() const;
    TWPartialToolbar& partialToolbar() const;
    TWPopupMenu& tbWrapButton() const;
    TWFakeWindowTitle& TWFakeWindowTitle1() const;
    halvaneLight& halvaneLight1() const;
    TWDropRing& dropRing() const;
    scriptEditorToolbar& scriptEditorToolbar1() const { return m_toolbar; }
    taskProgress& busyIndicator() const;
    // A member of the label set; null for an index without a member.
    ::sidebarLabel* sidebarLabel(int index) const;
    kx::ui::Canvas& progressIndicator() const;
    kx::ui::Label& progressLabel() const;
    NSWindowCloseAnimation& closeAnimation() const;
    TWWallpaperConcealer& TWWC() const;
    kx::ui::ProgressWheel& rowProgress() const;
    TWSourceList& pageSelector() const;

private:
    // The control of table row `number`, as its class.
    template <typename T>
    T& controlAt(int number) const
    {
        return *static_cast<T*>(m_controls.at(std::size_t(number - 1)));
    }

    std::array<kx::ui::Control*, 34> m_controls{};
    scriptEditorToolbar& m_toolbar;
};
