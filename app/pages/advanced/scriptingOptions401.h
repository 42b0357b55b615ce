// The full-size Scripting page: for the open document either the IDE
// build-step script or the shell line that runs the helper on the source
// application, a copy button, and the writing of the build-pressed script
// beside a chosen IDE project. The window embeds it alone below its partial
// toolbar. The page writes nothing into the document; the segment the user
// picks lives as long as the page. The scripts themselves: buildScripts.h.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "platform/core/FileItem.h"

#include <QStringList>

namespace kx::ui {
class Label;
class PagePanel;
class PushButton;
class SegmentedControl;
class TextArea;
} // namespace kx::ui

class scriptingOptions401 : public controlsHolder {
public:
    scriptingOptions401();

    // The helper link, taken when the page opens.
    kx::FileItem scriptHelper;

    kx::ui::SegmentedControl* SegmentedControl1() const { return mSegmentedControl1; }
    kx::ui::PushButton* copyBuildScript() const { return mcopyBuildScript; }
    kx::ui::Label* ideScripting() const { return mideScripting; }
    kx::ui::PagePanel* PagePanel1() const { return mPagePanel1; }
    kx::ui::TextArea* radoBuildScript() const { return mradoBuildScript; }
    kx::ui::TextArea* shellScript() const { return mshellScript; }
    kx::ui::PushButton* addBuildPressedScript() const { return maddBuildPressedScript; }
    kx::ui::Label* tLabel(int index) const;

    virtual void addBuildPressedScript_Action();
    virtual void SegmentedControl1_Action(int index);
    virtual void copyBuildScript_Action();
    virtual bool ideScripting_MouseDown(int x, int y);
    virtual QString generateRadoScript(const QStringList& extraArguments);
    virtual QString generateShellScript(const QStringList& extraArguments);
    virtual void updateScript();

    // The maker's page about IDE scripting; a build setting, empty here.
    static QString ideScriptingAddress();

    void Event_pageOpen() override;
    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_updateColors() override;

private:
    void writeBuildPressed(const QString& projectPath);
    void showSegment(int index);

    kx::ui::SegmentedControl* mSegmentedControl1 = nullptr;
    kx::ui::PushButton* mcopyBuildScript = nullptr;
    kx::ui::Label* mideScripting = nullptr;
    kx::ui::PagePanel* mPagePanel1 = nullptr;
    kx::ui::TextArea* mradoBuildScript = nullptr;
    kx::ui::TextArea* mshellScript = nullptr;
    kx::ui::PushButton* maddBuildPressedScript = nullptr;
    kx::ui::Label* mtLabel[6] = {};
};
