// The "On Packing Completion" settings page: what follows the making of each
// archive of the document, revealing it in the Finder and running a shell
// script of the user's with the archive's path. Two bits of the submission
// section's options (1 reveal; 2 do not run the script, stored inverted so an
// absent key runs it) and the script's path.
//
// A document's script runs only once the user has confirmed that very
// script (see completionScriptConfirmation). Choosing it here, through the
// chooser or a drop, is the user's own act and confirms the script as it is
// then; a typed path, a path from a document made elsewhere or a script
// edited since is asked about when it is first run.
#pragma once

#include "app/pages/base/controlsHolder.h"

class iconWell;
class pathField;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class CheckBox;
class DragItem;
class Label;
}

class cGroupPackingOnCompletion : public controlsHolder {
public:
    static constexpr quint64 kRevealInFinder = 1;
    static constexpr quint64 kDoNotRunScript = 2;
    static inline const QString kShellScriptType = QStringLiteral("public.shell-script");

    cGroupPackingOnCompletion();

    // ---- controls ----
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    iconWell* sectionIcon() const { return msectionIcon; }
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    TWGroupBox* completionGroup() const { return mcompletionGroup; }
    kx::ui::CheckBox* showInFinder() const { return mshowInFinder; }
    kx::ui::CheckBox* shellScriptRun() const { return mshellScriptRun; }
    pathField* shellScriptPath() const { return mshellScriptPath; }

    // ---- handlers ----
    // The script chooser, a sheet on the document window.
    virtual void shellScriptPath_selectPath();
    // Answers False: the field always shows its drop ring; the cursor tells
    // whether the item would be taken.
    virtual bool shellScriptPath_dragEnter(kx::ui::DragItem& item, int action);
    virtual void shellScriptPath_dropObject(kx::ui::DragItem& item, int action);

    // True when the item is a file of a type that is or conforms to
    // "public.shell-script".
    static bool isShellScript(const kx::ui::DragItem& item);

    void Event_pageOpen() override;

private:
    void layOut();
    // The user chose this script: it goes into the field (and so into the
    // document) and is confirmed as it is now.
    void useScript(const QString& path);

    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    iconWell* msectionIcon = nullptr;
    kx::ui::Label* msectionTitle = nullptr;
    TWGroupBox* mcompletionGroup = nullptr;
    kx::ui::CheckBox* mshowInFinder = nullptr;
    kx::ui::CheckBox* mshellScriptRun = nullptr;
    pathField* mshellScriptPath = nullptr;
};
