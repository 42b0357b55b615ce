// The menus part's Process pull-down: prepared once when it opens, recomputed
// at every press (captions, tags, images and enabled rows, see processMenu),
// and the choice dispatched by the tag of the chosen row after the autosave
// and the check that the source application is still there.
#include "app/document/window/documentMenus.h"

#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentRunLauncher.h"
#include "app/document/window/documentProgressPane.h"
#include "app/document/window/documentSaving.h"

#include "app/document/window/processMenuState.h"
#include "app/document/pagebuild/documentPageHost.h"
#include "app/document/window/documentBarItems.h"
#include "app/document/window/documentControls.h"

#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/window/scriptEditorToolbar.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentCertificate.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdPacking.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/VisibleText.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/foundation/NativeObject.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <QApplication>

namespace {

kx::ns::Handle imageHandle(kx::ns::Object* image)
{
    return kx::ns::handleOf(image);
}

// The gear on the pull-down's face before Big Sur; processOpened takes processGearSymbol from Big
// Sur on.
kx::ns::Object* processActionImage()
{
    return AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate"));
}

kx::ns::Object* processGearSymbol()
{
    return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("gearshape.fill"), QStringLiteral("wrap"),
                                                     QStringLiteral("NSimageNameActionTemplate"));
}

// The issuer whose leaves sign for the App Store.
const QString kAppStoreIssuer = QStringLiteral("Apple Worldwide Developer Relations Certification Authority");

} // namespace

// ---- the Process pull-down ----

void documentMenus::processOpened(TWPopupMenu& popup)
{
    // On Big Sur the face is a bare gear in a narrow button. Earlier systems keep the row's
    // caption and get just the image beside it.
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        popup.setWidth(40);
        // An empty face in place of "Process": the row is emptied where it
        // stands (a removal would move the selection and report a choice).
        popup.setRowValueAt(processMenu::face, QString());
        Tarnkit::rowNSImage(popup, processMenu::face, imageHandle(processGearSymbol()));
    } else {
        Tarnkit::rowNSImage(popup, processMenu::face, imageHandle(processActionImage()));
    }
    popup.setBezelStyle(11);
    // These tags are the words dispatchProcessTag compares, so a word changed here must change
    // there too. Those of the wrap and pack rows are starting values: processPressed may replace
    // them at each press.
    popup.setRowTagAt(processMenu::choose, kx::Variant(QStringLiteral("select")));
    popup.setRowTagAt(processMenu::check, kx::Variant(QStringLiteral("check")));
    Tarnkit::rowNSImage(popup, processMenu::check, imageHandle(AppKit::NSImage_withName(QStringLiteral("doc.text.viewfinderTemplate"))));
    popup.setRowTagAt(processMenu::wrap, kx::Variant(QStringLiteral("wrap")));
    Tarnkit::rowNSImage(popup, processMenu::wrap, imageHandle(AppKit::NSImage_withName(QStringLiteral("app.giftTemplate"))));
    popup.setRowTagAt(processMenu::pack, kx::Variant(QStringLiteral("pack")));
    popup.setRowTagAt(processMenu::log, kx::Variant(QStringLiteral("log")));
    Tarnkit::rowNSImage(popup, processMenu::pack,
                        imageHandle(Tarnkit::fullColorToolbarIconsShouldUse()
                                     ? AppKit::NSImageForFileType(QStringLiteral("pkg"))
                                     : AppKit::NSImage_withName(QStringLiteral("archiveboxTemplate"))));
}

// Gathers the facts about the document, the option key and any running work into one plain input,
// lets processMenu::compute decide, and then writes the answer into the rows. The decision lives
// in compute; this method only reads and applies.
bool documentMenus::processPressed()
{
    TWPopupMenu& popup = m_controls.tbWrapButton();
    // With automatic enabling on, AppKit would settle each item's state itself when the menu
    // shows, over what is set row by row below.
    popup.setAutoenablesItems(false);

    // Without a document, or without one of its parts, the matching fields keep the defaults of
    // processMenuInput, so compute gets an input in every case.
    processMenuInput in;
    if (document()) {
        in.channel = document()->channel();
        if (auto submission = document()->submission())
            in.autoSubmit = submission->autoSubmit();
        if (auto codesigning = document()->codesigning())
            in.hardenRuntime = codesigning->hardenRuntime();
        if (auto packing = document()->packing())
            in.autoPackDisabled = packing->autoPackDisabled();
        if (document()->sourceApp) {
            in.hasSource = true;
            // Signed means here that a signing certificate was found; the certificate itself is
            // not judged at this point.
            in.sourceSigned = document()->sourceApp->signingCertificate() != nullptr;
        }
    }
    // Read at the moment of the press, so holding the key down counts only if it is held when the
    // menu opens.
    in.option = kx::ui::InputState::optionKey();
    in.busy = m_controls.busyIndicator().isBusy();
    // Only asked when it can change the menu: the walk is over every row.
    in.hasWrappedApplication = !in.busy && in.hasSource && !in.sourceSigned && m_launcher.runs().wrappedApplication() != nullptr;
    const processMenuState state = processMenu::compute(in);

    // Caption and tag of the wrap row are optional. When compute gives none, the row keeps what it
    // has from processOpened or from an earlier press. The pack caption further down is different:
    // it is written at every press.
    if (state.wrapCaption)
        Tarnkit::item(popup, processMenu::wrap, *state.wrapCaption);
    if (state.wrapTag)
        popup.setRowTagAt(processMenu::wrap, kx::Variant(*state.wrapTag));
    Tarnkit::item(popup, processMenu::pack, state.packCaption);
    if (state.packTag)
        popup.setRowTagAt(processMenu::pack, kx::Variant(*state.packTag));
    // Clears the rows between the face and the last one before any is enabled, so no row stays
    // enabled from the press before. With 7 rows this runs from 5 down to 1, and rows 0 and 6 are
    // not touched.
    for (int row = popup.RowCount() - 2; row >= 1; --row)
        Tarnkit::rowEnabled(popup, row, false);

    // The images are set anew at each press, so a change of the icon preference shows the next
    // time the menu opens. The icon for pkg files is brought to 16 by 16 to fit a menu row.
    if (Tarnkit::fullColorToolbarIconsShouldUse()) {
        Tarnkit::rowNSImage(popup, processMenu::pack,
                            imageHandle(AppKit::NSImage_scaleAndPadToSize(AppKit::NSImageForFileType(QStringLiteral("pkg")), 16, 16)));
        Tarnkit::rowNSImage(popup, processMenu::check, imageHandle(AppKit::NSImage_withName(QStringLiteral("fullColorScan"))));
        Tarnkit::rowNSImage(popup, processMenu::wrap, imageHandle(AppKit::NSImage_withName(QStringLiteral("fullColorWrap"))));
    } else {
        Tarnkit::rowNSImage(popup, processMenu::pack, imageHandle(AppKit::NSImage_withName(QStringLiteral("archiveboxTemplate"))));
        Tarnkit::rowNSImage(popup, processMenu::check, imageHandle(AppKit::NSImage_withName(QStringLiteral("doc.text.viewfinderTemplate"))));
        Tarnkit::rowNSImage(popup, processMenu::wrap, imageHandle(AppKit::NSImage_withName(QStringLiteral("app.giftTemplate"))));
    }
    // Only rows that compute allows come back, from 1 up to the one before the log row. The row
    // number is also the index into state.enabled, so the two must keep the same order.
    for (int row = 1; row < processMenu::log; ++row)
        if (state.enabled[std::size_t(row)])
            Tarnkit::rowEnabled(popup, row, true);
    return false;
}

void documentMenus::processChosen(kx::ui::Control& control)
{
    // The cast is unchecked: this handler may be attached to a TWPopupMenu and to nothing else.
    auto& popup = static_cast<TWPopupMenu&>(control);
    const int chosen = popup.selectedRowIndex();
    // The face is no choice (code putting the pull-down back on it).
    if (chosen <= 0)
        return;
    // The row was noted before this, so the choice holds even if saving or the alert moves the
    // selection. Saving comes first, so the action starts after the user's latest edits were
    // handed to the autosave.
    m_saving.autoSave();
    if (sourceApplicationMissing())
        return;
    dispatchProcessTag(popup.RowTagAt(chosen).toString());
}

bool documentMenus::sourceApplicationMissing()
{
    // A document without a source application misses nothing, which lets "select" go through to
    // pick the first one.
    if (!document() || !document()->sourceApp)
        return false;
    // A null file and a path where nothing exists any more both count as missing.
    const kx::FileItem file = document()->sourceApp->file();
    if (!file.isNull() && file.exists())
        return false;
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Abort, Abort! The source app can not be located");
    // The bundle's name is its own: on a line of its own, shown as it is.
    alert.informativeText = QStringLiteral("The application\n\"") + Tarnkit::visibleValue(document()->sourceApp->name())
                            + QStringLiteral("\"\nisn't where it was and the macOS doesn't know where it is. ")
                            + QStringLiteral("Must have been deleted.");
    alert.buttons = {{QStringLiteral("Abort")}};
    QApplication::beep();
    // Without a current interaction the alert is not shown and only the beep is heard. The answer
    // is true either way, so the chosen action still stops.
    if (auto interaction = kx::ui::Interaction::current())
        interaction->runAlert(alert, m_host.window().widget());
    return true;
}

// processOpened never sets "wrapOnly" or "repack"; such words reach a row through the tags
// processPressed takes from compute. A tag that matches none of these does nothing.
void documentMenus::dispatchProcessTag(const QString& tag)
{
    if (tag == QLatin1String("select"))
        chooseApplication();
    else if (tag == QLatin1String("check"))
        m_launcher.runs().performChecking();
    else if (tag == QLatin1String("wrap"))
        wrap(false);
    else if (tag == QLatin1String("wrapOnly"))
        wrap(true);
    else if (tag == QLatin1String("repack"))
        repackOrPack(false);
    else if (tag == QLatin1String("pack"))
        repackOrPack(true);
    else if (tag == QLatin1String("log"))
        m_host.showLog();
}

void documentMenus::chooseApplication()
{
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {QStringLiteral("macOS Application")};
    panel.message = QStringLiteral("Select the macOS application to process");
    // With no interaction there is nobody to ask, and the method ends without a message, just as
    // it does on a cancelled panel.
    auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return;
    const kx::ui::PanelResult chosen = interaction->runOpenPanel(panel, m_host.window().widget());
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return;
    // Only the first path is used. It goes to the host's handler for dropped files, so a picked
    // application and a dropped one are taken in by the same code.
    m_host.handleDroppedFiles({kx::FileItem(chosen.paths.first())});
}

// Packs what the last run wrapped, if there is something, whatever `pack` says. Only with `pack`
// true does it fall back to the source application, which must then carry a signature.
void documentMenus::repackOrPack(bool pack)
{
    documentRunLauncher& launcher = m_launcher;
    // The timer and the Results page come before the checks, so the page is already there for the
    // progress rows or the caution that follow.
    launcher.sharedLog()->resetTimer();
    launcher.buildPage(int(documentPageHost::Results));
    if (!document())
        return;
    if (std::shared_ptr<kxdProgressItem> wrapped = launcher.runs().wrappedApplication()) {
        launcher.runs().progressAddHeader(kestrixDocument::channelDisplayName(qint64(document()->channel())));
        // No application of its own: the archive names take the document's tokens.
        launcher.addPackingItemsToProgressWithProgressItem(wrapped, true, nullptr, 0);
        return;
    }
    // "repack" is about a wrapped application alone; with none it ends here and leaves the source
    // untouched.
    if (!pack)
        return;
    // The cast gives null both for no source and for a source of another type. Either way `leaf`
    // is null and the caution below is shown.
    auto source = std::dynamic_pointer_cast<TWSourceApplication>(document()->sourceApp);
    std::shared_ptr<DocumentCertificate> leaf = source ? source->signingCertificate() : nullptr;
    if (!leaf) {
        // The signature went between the press and the choice: nothing to pack.
        m_pane.addCaution(QStringLiteral("Unable to pack the source application"),
                                               QStringLiteral("The source application is no longer signed. Wrap it first, then pack."));
        return;
    }
    // No run has produced an item for the source, so one is filled in by hand from the
    // application's file, identifier and version, to go through the same packing call as a wrapped
    // one.
    auto record = std::make_shared<kxdProgressItem>();
    const kx::FileItem file = source->file();
    record->identifier = file.name();
    record->bundleIdentifier = source->identifier();
    record->bundleVersion = source->version();
    // The channel follows the signature on the application, not the document's setting. A leaf
    // issued by exactly kAppStoreIssuer gives 2; one from "Developer ID Certification Authority",
    // or any other issuer, gives 1.
    record->channel = leaf->issuedBy() == kAppStoreIssuer ? 2 : 1;
    record->setCurrentJob(kxdProgressItem::none);
    record->setCurrentTask(-1);
    record->setFilePath(file.nativePath());
    record->file = file;
    // Takes no arguments, so the path and file have to be on the record before this call.
    record->updateFileInfo();
    launcher.runs().progressAddHeader(kestrixDocument::channelDisplayName(qint64(document()->channel())));
    // The source is passed along here, where the wrapped case passes nullptr and the archive names
    // use the document's tokens.
    launcher.addPackingItemsToProgressWithProgressItem(record, true, source, 0);
}

