#include "app/pages/packing/cGroupPackingOnCompletion.h"

#include "app/pages/base/placedControl.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/pathField.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/FileTypes1.h"
#include "app/progress/jobs/completionScriptConfirmation.h"

#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

using pageLayout::placed;

namespace {

// The registry's name of the shell-script type, or its identifier before
// the registry has started.
QString shellScriptTypeName()
{
    const FileTypes1::FileType* type = FileTypes1::shellScript();
    return type ? type->Name : cGroupPackingOnCompletion::kShellScriptType;
}

} // namespace

cGroupPackingOnCompletion::cGroupPackingOnCompletion()
{
    layOut();
    bindControls();
}

void cGroupPackingOnCompletion::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("On Packing Completion"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder")); },
                                 .identifier = QStringLiteral("cGroupPackingOnCompletion"), .width = 578,
                                 .height = 109, .startCollapsed = false});
    mDisclosureTriangle1 = made.triangle();
    msectionIcon = made.sectionIcon();
    msectionTitle = made.sectionTitle();
    mcompletionGroup = made.body();
    mcompletionGroup->setName(QStringLiteral("completionGroup"));
    kx::ui::Control& box = *mcompletionGroup;

    mshowInFinder = placed<kx::ui::CheckBox>(box, "showInFinder", 30, 54, 149, 20);
    mshowInFinder->setCaption(QStringLiteral("Show Files In Finder"));

    mshellScriptRun = placed<kx::ui::CheckBox>(box, "shellScriptRun", 30, 79, 115, 20);
    mshellScriptRun->setCaption(QStringLiteral("Run Script"));
    mshellScriptRun->setValue(true);
    mshellScriptRun->setHelpTag(QStringLiteral(
        "When selected and a valid path is set to execute the shell script, Kestrix will run the script and pass "
        "in the path of the notarized archive."));

    mshellScriptPath = placed<pathField>(box, "shellScriptPath", 154, 79, 393, 22);
    mshellScriptPath->setLocks(true, true, true, false);
    mshellScriptPath->hint(
        QStringLiteral("Path to shell script, you can leave this blank and no script will be called."));
    mshellScriptPath->Open.attach(
        [this](kx::ui::Control&) { mshellScriptPath->acceptFileDrop(shellScriptTypeName()); });
    mshellScriptPath->selectPath.attach([this](pathField&) { shellScriptPath_selectPath(); });
    mshellScriptPath->dragEnter.attach(
        [this](pathField&, kx::ui::DragItem& item, int action) { return shellScriptPath_dragEnter(item, action); });
    mshellScriptPath->dropObject.attach(
        [this](pathField&, kx::ui::DragItem& item, int action) { shellScriptPath_dropObject(item, action); });
}

void cGroupPackingOnCompletion::bindControls()
{
    const Target options = Target::submission(QStringLiteral("options"), NumberStore::Unsigned32);
    bind(mshowInFinder,
         {.target = options, .rule = Rule::bits(kRevealInFinder), .handler = QStringLiteral("showInFinder_Action")});
    // Set while the box is cleared: an absent key runs the script.
    bind(mshellScriptRun, {.target = options, .rule = Rule::bits(kDoNotRunScript, true),
                           .handler = QStringLiteral("shellScriptRun_Action")});
    bind(mshellScriptPath, {.target = Target::submission(QStringLiteral("completionShellScriptPath")),
                            .rule = Rule::text(pageBinding::Blank::Removes),
                            .handler = QStringLiteral("shellScriptPath_pathChanged")});
}

void cGroupPackingOnCompletion::Event_pageOpen()
{
    identifier = QStringLiteral("cGroupPackingOnCompletion");
}

void cGroupPackingOnCompletion::shellScriptPath_selectPath()
{
    kx::ui::Window* window = mshellScriptPath->trueWindow();
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {shellScriptTypeName()};
    panel.message = QStringLiteral("Select the Shell script to execute on packing completion");
    const kx::ui::PanelResult chosen =
        kx::ui::Interaction::current()->runOpenPanel(panel, window ? window->widget() : nullptr);
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return;
    useScript(chosen.paths.first());
}

bool cGroupPackingOnCompletion::isShellScript(const kx::ui::DragItem& item)
{
    const kx::FileItem file = item.FolderItem();
    return !file.isNull() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {kShellScriptType});
}

bool cGroupPackingOnCompletion::shellScriptPath_dragEnter(kx::ui::DragItem& item, int)
{
    if (isShellScript(item))
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToOperationNotAllowed();
    return false;
}

void cGroupPackingOnCompletion::shellScriptPath_dropObject(kx::ui::DragItem& item, int)
{
    if (isShellScript(item))
        useScript(item.FolderItem().nativePath());
}

void cGroupPackingOnCompletion::useScript(const QString& path)
{
    mshellScriptPath->nativePath(path);
    // The field stores the path through pathChanged; the confirmation is the
    // user's, kept in the user's defaults and never in the document.
    (void)completionScriptConfirmation::confirm(path);
}
