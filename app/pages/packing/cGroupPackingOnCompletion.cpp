#include "app/pages/packing/cGroupPackingOnCompletion.h"

#include "app/pages/base/pageRows.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/pathField.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/FileTypes1.h"
#include "app/progress/jobs/completionScriptConfirmation.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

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

    using P = cGroupPackingOnCompletion;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const Target options = Target::of(keys::Submission::kOptions);
    // Controls lie in the page's coordinates, inside the box.
    const pageRows::Rows<P> rows = {
        pageRows::checkBox({.name = "showInFinder", .parent = "completionGroup", .left = 30, .top = 54, .width = 149,
                            .height = 20},
                           &P::mshowInFinder, "Show Files In Finder")
            .bound({.target = options, .rule = Rule::bits(kRevealInFinder), .handler = QStringLiteral("showInFinder_Action")}),
        // Set while the box is cleared: an absent key runs the script.
        pageRows::checkBox({.name = "shellScriptRun", .parent = "completionGroup", .left = 30, .top = 79, .width = 115,
                            .height = 20, .handlers = [](P& p, Control&) { p.mshellScriptRun->setValue(true); }},
                           &P::mshellScriptRun, "Run Script",
                           "When selected and a valid path is set to execute the shell script, Kestrix will run the script "
                           "and pass in the path of each finished archive.")
            .bound({.target = options, .rule = Rule::bits(kDoNotRunScript, true),
                    .handler = QStringLiteral("shellScriptRun_Action")}),
        pageRows::path({.name = "shellScriptPath", .parent = "completionGroup", .left = 154, .top = 79, .width = 393,
                        .height = 22, .lockRight = true,
                        .handlers = [](P& p, Control&) {
                            p.mshellScriptPath->Open.attach(
                                [&p](Control&) { p.mshellScriptPath->acceptFileDrop(shellScriptTypeName()); });
                            p.mshellScriptPath->selectPath.attach([&p](pathField&) { p.shellScriptPath_selectPath(); });
                            p.mshellScriptPath->dragEnter.attach([&p](pathField&, kx::ui::DragItem& item, int action) {
                                return p.shellScriptPath_dragEnter(item, action);
                            });
                            p.mshellScriptPath->dropObject.attach([&p](pathField&, kx::ui::DragItem& item, int action) {
                                p.shellScriptPath_dropObject(item, action);
                            });
                        }},
                       &P::mshellScriptPath, "Path to shell script, you can leave this blank and no script will be called.")
            .bound({.target = Target::of(keys::Submission::kCompletionShellScriptPath),
                    .rule = Rule::text(pageBinding::Blank::Removes), .handler = QStringLiteral("shellScriptPath_pathChanged")}),
    };
    pageRows::build(*this, "cGroupPackingOnCompletion", rows);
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
