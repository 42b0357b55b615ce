/*
 * Shows one of two generated scripts; the picked segment decides both the panel page and the
 * script that is rebuilt. updateScript asks buildScripts for fresh text and puts it into that
 * page's text area, and the copy button takes whatever the area then holds. The shell line rests
 * on the helper link, taken when the page opens, and on the document's source application, so it
 * is rebuilt at both events. Adding the build-pressed script runs apart from this: a panel picks a
 * project, the script is written into a folder beside it, and a failed write ends in one dialog.
 */
#include "app/pages/advanced/scriptingOptions401.h"

#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/ShellSettings.h"
#include "app/pages/advanced/buildScripts.h"
#include "app/pages/base/pageRows.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/gui/IOExceptionDialog.h"

#include "platform/core/CLocale.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/WriteFully.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/Workspace.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/windows/Window.h"

#include <QDir>

#include <cerrno>

namespace {

constexpr qint64 kScriptingFocusRing = 2;
// Names the place of failure in both error dialogs, also in the one raised later by
// writeBuildPressed, since that method runs only as the end of this action.
const char* const kLocation = "scriptingOptions401.addBuildPressedScript.Action";

// The script areas: Menlo 11, plain text, a vertical bar only.
void scriptArea(kx::ui::TextArea& area, bool readOnly)
{
    // The two areas differ only in readOnly: the generated IDE script cannot be edited, while the
    // shell line can be changed by the user before it is copied.
    kx::ui::TextStyle style;
    style.fontName = QStringLiteral("Menlo");
    style.fontSize = 11;
    area.setTextStyle(style);
    area.setReadOnly(readOnly);
    area.setStyled(false);
    area.setHasBorder(true);
    area.setScrollbarVertical(true);
    area.setScrollbarHorizontal(false);
    area.setAllowTabs(true);
    area.setAllowSpellChecking(false);
}

// The words of the IDE page, in the page panel's first page.
struct ScriptingLabel {
    // The index is the label's slot in mtLabel. The flag lines does double duty: such a label is
    // multiline and its text can also be selected, so the user can copy from the steps.
    int index, left, top, width, height;
    bool bold, lines, lockBottom, lockRight;
    const char* text;
};
// The indexes must stay unique and within 0 to 5, because each is used unchecked to write into
// mtLabel, which has six slots. A seventh label needs a larger array in the header and a higher
// bound in tLabel.
constexpr ScriptingLabel kScriptingLabels[] = {
    {0, 20, 56, 226, 20, true, false, false, false, "Step 1"},
    {1, 20, 76, 185, 20, false, false, false, false, "Copy the below script."},
    {2, 20, 312, 226, 20, true, false, true, false, "Step 2"},
    {3, 20, 333, 560, 74, false, true, true, true,
     "1. Switch back to the Rado Project.\r2. In the navigator, scroll to the bottom and select the \"macOS\" item.\r"
     "3. Click on the \"Insert\" item on the menubar, then select \"Build Step\", then \"Script\".\r"
     "4. Click into the code editing area of the new Build Script and paste (\u2318-V)."},
    {4, 20, 419, 339, 20, true, false, true, false, "Rado 2020r2.1 - Additional Step"},
    {5, 20, 442, 560, 68, false, true, true, true,
     "1. Click \"Add RadoBuildPressed Script\", then select the Rado project for this app.\r"
     "2. A \"Scripts\" folder will be made next to the project, containing the file \"RadoBuildPressed\".\r"
     "3. This script will be called when building the project with Rado 2020r2.1."},
};

} // namespace

// Builds the controls from one table of rows. The handlers store each made control in its member,
// so the members are null until the build at the end has run. The heights fit together: the panel
// starts at 56 and is 466 high, which ends at 522, the height of the page.
scriptingOptions401::scriptingOptions401()
{
    setFrame(0, 0, 600, 522);
    setTransparent(true);
    setHasBackgroundColor(false);
    setAcceptFocus(false);

    using P = scriptingOptions401;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    pageRows::Rows<P> rows = {
        {.control = {.name = "SegmentedControl1", .left = 20, .top = 20, .width = 220, .height = 24,
                     .make = make<kx::ui::SegmentedControl>(),
                     .handlers = [](P& p, Control& c) {
                         p.mSegmentedControl1 = &as<kx::ui::SegmentedControl>(c);
                         // The order of the segments is the meaning of their index everywhere
                         // here: 0 is the IDE script and 1 the shell line, in updateScript, in the
                         // stored type and as the page of the panel.
                         p.mSegmentedControl1->AddSegment(QStringLiteral("Rado Script"), 110);
                         p.mSegmentedControl1->AddSegment(QStringLiteral("Shell Script"), 110);
                         p.mSegmentedControl1->setSegmentSelected(0, true);
                         p.mSegmentedControl1->SizeToFit();
                         p.mSegmentedControl1->Action.attach([&p](Control&, int index) { p.SegmentedControl1_Action(index); });
                     }}},
        {.control = {.name = "copyBuildScript", .left = 265, .top = 21, .width = 100, .height = 20,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mcopyBuildScript = &as<kx::ui::PushButton>(c);
                         p.mcopyBuildScript->Action.attach([&p](Control&) { p.copyBuildScript_Action(); });
                     }},
         .label = "Copy Script"},
        {.control = {.name = "ideScripting", .left = 377, .top = 21, .width = 203, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mideScripting = &as<kx::ui::Label>(c);
                         p.mideScripting->setUnderline(true);
                         p.mideScripting->MouseDown.attach([&p](Control&, int x, int y) { return p.ideScripting_MouseDown(x, y); });
                     }},
         .label = "Rado Scripts && Kestrix"},
        {.control = {.name = "PagePanel1", .left = 0, .top = 56, .width = 600, .height = 466, .lockRight = true, .lockBottom = true,
                     .make = make<kx::ui::PagePanel>(),
                     .handlers = [](P& p, Control& c) {
                         p.mPagePanel1 = &as<kx::ui::PagePanel>(c);
                         // Two pages, numbered 0 and 1 like the segments, because showSegment
                         // passes the segment's index on as the page.
                         p.mPagePanel1->Append();
                         p.mPagePanel1->Append();
                         p.mPagePanel1->setValue(0);
                     }}},
    };
    // The first page's words: the steps to take in the IDE.
    for (const ScriptingLabel& label : kScriptingLabels) {
        // A label holds to the top or to the bottom, never to both. The words below the script
        // area are locked to the bottom, so they move down as the area above them grows with the
        // window. The handler captures its label by value and so does not depend on the loop
        // variable.
        rows.push_back({.control = {.name = "tLabel", .index = label.index, .parent = "PagePanel1", .page = 0,
                                    .left = label.left, .top = label.top, .width = label.width, .height = label.height,
                                    .lockTop = !label.lockBottom, .lockRight = label.lockRight, .lockBottom = label.lockBottom,
                                    .make = make<kx::ui::Label>(),
                                    .handlers = [label](P& p, Control& c) {
                                        auto& made = as<kx::ui::Label>(c);
                                        made.setBold(label.bold);
                                        made.setMultiline(label.lines);
                                        made.setSelectable(label.lines);
                                        p.mtLabel[label.index] = &made;
                                    }},
                        .label = label.text});
    }
    rows.push_back({.control = {.name = "radoBuildScript", .parent = "PagePanel1", .page = 0, .left = 20, .top = 99,
                                .width = 560, .height = 201, .lockRight = true, .lockBottom = true,
                                .make = make<kx::ui::TextArea>(),
                                .handlers = [](P& p, Control& c) {
                                    p.mradoBuildScript = &as<kx::ui::TextArea>(c);
                                    scriptArea(*p.mradoBuildScript, true);
                                    p.mradoBuildScript->Open.attach([](Control& opened) {
                                        kx::ns::sendMessage(opened.handle(), "setFocusRingType:", {kScriptingFocusRing});
                                    });
                                }}});
    rows.push_back({.control = {.name = "addBuildPressedScript", .parent = "PagePanel1", .page = 0, .left = 251, .top = 419,
                                .width = 208, .height = 20, .lockTop = false, .lockBottom = true,
                                .make = make<kx::ui::PushButton>(),
                                .handlers = [](P& p, Control& c) {
                                    p.maddBuildPressedScript = &as<kx::ui::PushButton>(c);
                                    p.maddBuildPressedScript->Action.attach([&p](Control&) { p.addBuildPressedScript_Action(); });
                                }},
                    .label = "Add RadoBuildPressed Script"});
    rows.push_back({.control = {.name = "shellScript", .parent = "PagePanel1", .page = 1, .left = 20, .top = 57, .width = 560,
                                .height = 176, .lockRight = true,
                                .make = make<kx::ui::TextArea>(),
                                .handlers = [](P& p, Control& c) {
                                    p.mshellScript = &as<kx::ui::TextArea>(c);
                                    scriptArea(*p.mshellScript, false);
                                }}});
    pageRows::build(*this, "scriptingOptions401", rows);
}

// Gives null for an index outside 0 to 5, so a caller must check the result before using it.
kx::ui::Label* scriptingOptions401::tLabel(int index) const
{
    return index >= 0 && index < 6 ? mtLabel[index] : nullptr;
}

QString scriptingOptions401::ideScriptingAddress()
{
    return shell::settings::kIDEScriptingPage;
}

// The link comes from a function that may not be set; the helper is then a null item, which
// shellLine answers with a message and addBuildPressedScript_Action with an error box. The script
// is rebuilt here because text made before this point did not know the helper.
void scriptingOptions401::Event_pageOpen()
{
    const auto& helper = DocumentShellServices::instance().helperAlias;
    scriptHelper = helper ? helper() : kx::FileItem();
    updateScript();
}

// The segment is set before updateScript, which reads the selected segment to decide what to
// build. A document without generator settings leaves the user's present choice alone, but the
// script is still rebuilt, since the shell line depends on the document.
void scriptingOptions401::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    controlsHolder::Event_displayData(document);
    if (document && document->scriptGeneratorSettings) {
        // A stored type other than 1 counts as the IDE script.
        const int type = document->scriptGeneratorSettings->value(QStringLiteral("type")).toInt() == 1 ? 1 : 0;
        mSegmentedControl1->setSelectedSegmentIndex(type);
        showSegment(type);
    }
    updateLayout();
    updateScript();
}

void scriptingOptions401::Event_updateColors()
{
    mideScripting->setTextColor(macOSThemeColors::linkColor);
    controlsHolder::Event_updateColors();
}

// The link about IDE scripting belongs to the first page only, so it is hidden with the shell
// line. Neither the selected segment nor the script text is touched here; callers see to both.
void scriptingOptions401::showSegment(int index)
{
    mPagePanel1->setValue(index);
    mideScripting->setVisible(index == 0);
}

// While the page is updating, the text is not rebuilt here; the page still has to follow the
// segment, so that part runs in either case.
void scriptingOptions401::SegmentedControl1_Action(int index)
{
    if (!updating)
        updateScript();
    showSegment(index);
    updateLayout();
}

bool scriptingOptions401::ideScripting_MouseDown(int, int)
{
    const QString address = ideScriptingAddress();
    if (address.isEmpty())
        Tarnkit::log(QStringLiteral("scriptingOptions401.ideScripting.MouseDown no address for the IDE scripting page "
                                    "in this build"));
    else
        (void)kx::system::workspace::open(address);
    return false;
}

// The arguments are ignored: the IDE script is the template with its tags filled, and nothing in
// it varies with the document.
QString scriptingOptions401::generateRadoScript(const QStringList&)
{
    return buildScripts::filledNow(buildScripts::buildStepTemplate());
}

// Collects what is known and leaves the wording to shellLine, which returns either the line or a
// message, so the result is not always a runnable command. The document is asked for only when the
// page has a script editor, and the application's file is set only when there is a source
// application; otherwise it stays a null item.
QString scriptingOptions401::generateShellScript(const QStringList& extraArguments)
{
    buildScripts::ShellInput input;
    input.helper = scriptHelper;
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    input.hasDocument = bool(owner);
    input.hasSourceApp = owner && owner->sourceApp;
    if (input.hasSourceApp)
        input.application = owner->sourceApp->file();
    return buildScripts::shellLine(input, extraArguments);
}

// Rebuilds only the script of the selected segment; the other area keeps its old text until its
// segment is picked. Setting the text replaces whatever the user typed into the shell area, so
// edits there last only until the next rebuild. With no segment selected nothing changes.
void scriptingOptions401::updateScript()
{
    const QStringList extra;
    switch (mSegmentedControl1->selectedSegmentIndex()) {
    case 0:
        mradoBuildScript->setText(generateRadoScript(extra));
        break;
    case 1:
        mshellScript->setText(generateShellScript(extra));
        break;
    default:
        break;
    }
}

// Copies by the page that is showing and takes the text from the area itself, so the user's
// changes to the shell line are included. On another page value it returns before the clipboard is
// cleared, which keeps the clipboard's contents.
void scriptingOptions401::copyBuildScript_Action()
{
    QString text;
    switch (mPagePanel1->value()) {
    case 0:
        text = mradoBuildScript->text();
        break;
    case 1:
        text = mshellScript->text();
        break;
    default:
        return;
    }
    kx::ui::Clipboard clipboard;
    clipboard.clear();
    clipboard.setText(text);
    clipboard.close();
}

// Checks for the helper before asking for a project, so the user does not pick a file in vain. The
// panel reports through a callback, and the writing happens there, not before this method returns.
void scriptingOptions401::addBuildPressedScript_Action()
{
    if (scriptHelper.isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to create the script"),
                             QStringLiteral("The Kestrix helper cannot be found, please relaunch this copy of Kestrix."),
                             QString::fromLatin1(kLocation));
        return;
    }
    const std::shared_ptr<kx::ui::Interaction> interaction = kx::ui::Interaction::current();
    if (!interaction)
        return;
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {buildScripts::kProjectType};
    panel.message = QStringLiteral("Select the project to add the \"RadoBuildPressed\" script to");
    QWidget* parent = maddBuildPressedScript->window() ? maddBuildPressedScript->window()->widget() : nullptr;
    // The page may be gone by the time the panel is answered. The callback therefore tests this
    // guard first, before anything that reaches through the captured page pointer. Only the first
    // chosen path is used.
    const std::weak_ptr<kx::ui::Control> alive = guard();
    interaction->beginOpenPanel(panel, parent, [this, alive](const kx::ui::PanelResult& result) {
        if (alive.expired() || result.response != kx::ui::ModalResponse::OK || result.paths.isEmpty())
            return;
        writeBuildPressed(result.paths.first());
    });
}

// Works out the target from the project's parent: for a project at /Work/App the file is
// /Work/Scripts/RadoBuildPressed.rado_script. Folder and file failures are both thrown as one
// exception type, so a single handler reports them all.
void scriptingOptions401::writeBuildPressed(const QString& projectPath)
{
    const kx::FileItem project(projectPath);
    const kx::FileItem folder = project.parent().child(buildScripts::kScriptsFolder);
    const kx::FileItem file = folder.child(buildScripts::kBuildPressedFile);
    const QString text = buildScripts::filledNow(buildScripts::buildPressedTemplate());
    try {
        // Made beneath the project's folder, held, and written beneath the
        // scripts folder held there: a link at either name is never written
        // through, and what stood at the file's name goes as itself.
        auto above = kx::system::HeldFolder::open(project.parent().nativePath());
        // A failure to open the project's folder is carried into the second result, so the one
        // test below covers both steps.
        auto scripts = above ? kx::system::HeldFolder::openSubFolder(*above, folder.name(), true)
                             : kx::Expected<kx::system::HeldFolder>(kx::unexpected(above.error()));
        if (!scripts)
            throw kx::IOException(scripts.error(), ENOTDIR);
        // An injected fault takes the place of the write: with a nonzero code no file is created,
        // and the code goes down the same error path as a real failure.
        int error = kx::FileItem::injectedFault(QStringLiteral("write"), file.nativePath());
        if (error == 0) {
            auto made = kx::system::createFreshFileIn(scripts->descriptor(), file.name());
            // The fallback to EIO matters: with errno at 0, a failed creation would otherwise
            // leave error at 0 and pass for success.
            error = made ? kx::writeFully(made->get(), text.toUtf8()) : (errno ? errno : EIO);
        }
        if (error != 0)
            throw kx::IOException(kx::systemErrorText(error) + QStringLiteral(": ") + file.nativePath(), error);
    } catch (const kx::IOException& failure) {
        QWidget* parent = maddBuildPressedScript->window() ? maddBuildPressedScript->window()->widget() : nullptr;
        Tarnkit::IOExceptionDialogShow(failure, file, Tarnkit::kIOExceptionDialogActionCreate(),
                                       QString::fromLatin1(kLocation), false, parent);
        return;
    }
    // Reached only after a complete write, because the handler above returns; Finder is never
    // asked to show a file that failed.
    Tarnkit::showInFinder(file);
}
