// The Process pull-down: prepared once when it opens, recomputed at every
// press (captions, tags, images and enabled rows, see processMenu), and the
// choice dispatched by the tag of the chosen row after the autosave and the
// check that the source application is still there. Also the small handlers
// that keep the toolbar and the busy display in step.
#include "app/document/window/processMenu.h"
#include "app/document/window/scriptEditorV4RG2.h"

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
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/foundation/NativeObject.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <QApplication>

namespace {

kx::ns::Handle handleOf(kx::ns::Object* image)
{
    return kx::ns::handleOf(image);
}

kx::ns::Object* actionImage()
{
    return AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate"));
}

kx::ns::Object* gearSymbol()
{
    return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("gearshape.fill"), QStringLiteral("wrap"),
                                                     QStringLiteral("NSimageNameActionTemplate"));
}

// The issuer whose leaves sign for the App Store.
const QString kAppStoreIssuer = QStringLiteral("Apple Worldwide Developer Relations Certification Authority");

} // namespace

void scriptEditorV4RG2::tbWrapButton_Open(TWPopupMenu& popup)
{
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        popup.setWidth(40);
        // An empty face in place of "Process": the row is emptied where it
        // stands (a removal would move the selection and report a choice).
        popup.setRowValueAt(processMenu::face, QString());
        Tarnkit::rowNSImage(popup, processMenu::face, handleOf(gearSymbol()));
    } else {
        Tarnkit::rowNSImage(popup, processMenu::face, handleOf(actionImage()));
    }
    popup.setBezelStyle(11);
    popup.setRowTagAt(processMenu::choose, kx::Variant(QStringLiteral("select")));
    popup.setRowTagAt(processMenu::check, kx::Variant(QStringLiteral("check")));
    Tarnkit::rowNSImage(popup, processMenu::check, handleOf(AppKit::NSImage_withName(QStringLiteral("doc.text.viewfinderTemplate"))));
    popup.setRowTagAt(processMenu::wrap, kx::Variant(QStringLiteral("wrap")));
    Tarnkit::rowNSImage(popup, processMenu::wrap, handleOf(AppKit::NSImage_withName(QStringLiteral("app.giftTemplate"))));
    popup.setRowTagAt(processMenu::pack, kx::Variant(QStringLiteral("pack")));
    popup.setRowTagAt(processMenu::log, kx::Variant(QStringLiteral("log")));
    Tarnkit::rowNSImage(popup, processMenu::pack,
                        handleOf(Tarnkit::fullColorToolbarIconsShouldUse()
                                     ? AppKit::NSImageForFileType(QStringLiteral("pkg"))
                                     : AppKit::NSImage_withName(QStringLiteral("archiveboxTemplate"))));
}

bool scriptEditorV4RG2::tbWrapButton_MouseDown(int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    TWPopupMenu& popup = tbWrapButton();
    popup.setAutoenablesItems(false);

    processMenuInput in;
    if (mdocument) {
        in.channel = mdocument->channel();
        if (auto submission = mdocument->submission())
            in.autoSubmit = submission->autoSubmit();
        if (auto codesigning = mdocument->codesigning())
            in.hardenRuntime = codesigning->hardenRuntime();
        if (auto packing = mdocument->packing())
            in.autoPackDisabled = packing->autoPackDisabled();
        if (mdocument->sourceApp) {
            in.hasSource = true;
            in.sourceSigned = mdocument->sourceApp->signingCertificate() != nullptr;
        }
    }
    in.option = kx::ui::InputState::optionKey();
    in.busy = busyIndicator().isBusy();
    // Only asked when it can change the menu: the walk is over every row.
    in.hasWrappedApplication = !in.busy && in.hasSource && !in.sourceSigned && wrappedApplication() != nullptr;
    const processMenuState state = processMenu::compute(in);

    if (state.wrapCaption)
        Tarnkit::item(popup, processMenu::wrap, *state.wrapCaption);
    if (state.wrapTag)
        popup.setRowTagAt(processMenu::wrap, kx::Variant(*state.wrapTag));
    Tarnkit::item(popup, processMenu::pack, state.packCaption);
    if (state.packTag)
        popup.setRowTagAt(processMenu::pack, kx::Variant(*state.packTag));
    for (int row = popup.RowCount() - 2; row >= 1; --row)
        Tarnkit::rowEnabled(popup, row, false);

    if (Tarnkit::fullColorToolbarIconsShouldUse()) {
        Tarnkit::rowNSImage(popup, processMenu::pack,
                            handleOf(AppKit::NSImage_scaleAndPadToSize(AppKit::NSImageForFileType(QStringLiteral("pkg")), 16, 16)));
        Tarnkit::rowNSImage(popup, processMenu::check, handleOf(AppKit::NSImage_withName(QStringLiteral("fullColorScan"))));
        Tarnkit::rowNSImage(popup, processMenu::wrap, handleOf(AppKit::NSImage_withName(QStringLiteral("fullColorWrap"))));
    } else {
        Tarnkit::rowNSImage(popup, processMenu::pack, handleOf(AppKit::NSImage_withName(QStringLiteral("archiveboxTemplate"))));
        Tarnkit::rowNSImage(popup, processMenu::check, handleOf(AppKit::NSImage_withName(QStringLiteral("doc.text.viewfinderTemplate"))));
        Tarnkit::rowNSImage(popup, processMenu::wrap, handleOf(AppKit::NSImage_withName(QStringLiteral("app.giftTemplate"))));
    }
    for (int row = 1; row < processMenu::log; ++row)
        if (state.enabled[std::size_t(row)])
            Tarnkit::rowEnabled(popup, row, true);
    return false;
}

void scriptEditorV4RG2::tbWrapButton_Change(kx::ui::Control& control)
{
    auto& popup = static_cast<TWPopupMenu&>(control);
    const int chosen = popup.selectedRowIndex();
    // The face is no choice (code putting the pull-down back on it).
    if (chosen <= 0)
        return;
    autoSave();
    if (sourceApplicationMissing())
        return;
    dispatchProcessTag(popup.RowTagAt(chosen).toString());
}

bool scriptEditorV4RG2::sourceApplicationMissing()
{
    if (!mdocument || !mdocument->sourceApp)
        return false;
    const kx::FileItem file = mdocument->sourceApp->file();
    if (!file.isNull() && file.exists())
        return false;
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Abort, Abort! The source app can not be located");
    alert.informativeText = QStringLiteral("The application ") + QLatin1Char('"') + mdocument->sourceApp->name() +
                            QLatin1Char('"') +
                            QStringLiteral(" isn't where it was and the macOS doesn't know where it is. ") +
                            QStringLiteral("Must have been deleted.");
    alert.buttons = {{QStringLiteral("Abort")}};
    QApplication::beep();
    if (auto interaction = kx::ui::Interaction::current())
        interaction->runAlert(alert, widget());
    return true;
}

void scriptEditorV4RG2::dispatchProcessTag(const QString& tag)
{
    if (tag == QLatin1String("select"))
        chooseApplication();
    else if (tag == QLatin1String("check"))
        performChecking();
    else if (tag == QLatin1String("wrap"))
        performWrap(false);
    else if (tag == QLatin1String("wrapOnly"))
        performWrap(true);
    else if (tag == QLatin1String("repack"))
        repackOrPack(false);
    else if (tag == QLatin1String("pack"))
        repackOrPack(true);
    else if (tag == QLatin1String("log"))
        showLog();
}

void scriptEditorV4RG2::chooseApplication()
{
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {QStringLiteral("macOS Application")};
    panel.message = QStringLiteral("Select the macOS application to process");
    auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return;
    const kx::ui::PanelResult chosen = interaction->runOpenPanel(panel, widget());
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return;
    handleDroppedFiles({kx::FileItem(chosen.paths.first())});
}

void scriptEditorV4RG2::repackOrPack(bool pack)
{
    log()->resetTimer();
    buildPage(std::int64_t(Results));
    if (!mdocument)
        return;
    if (std::shared_ptr<kxdProgressItem> wrapped = wrappedApplication()) {
        progressAddHeader(kestrixDocument::channelDisplayName(qint64(mdocument->channel())));
        // No application of its own: the archive names take the document's tokens.
        addPackingItemsToProgressWithProgressItem(wrapped, true, nullptr, 0);
        return;
    }
    if (!pack)
        return;
    auto source = std::dynamic_pointer_cast<TWSourceApplication>(mdocument->sourceApp);
    std::shared_ptr<DocumentCertificate> leaf = source ? source->signingCertificate() : nullptr;
    if (!leaf) {
        // The signature went between the press and the choice: nothing to pack.
        m_progress->addCaution(QStringLiteral("Unable to pack the source application"),
                               QStringLiteral("The source application is no longer signed. Wrap it first, then pack."));
        return;
    }
    auto record = std::make_shared<kxdProgressItem>();
    const kx::FileItem file = source->file();
    record->identifier = file.name();
    record->bundleIdentifier = source->identifier();
    record->bundleVersion = source->version();
    record->channel = leaf->issuedBy() == kAppStoreIssuer ? 2 : 1;
    record->setCurrentJob(kxdProgressItem::none);
    record->setCurrentTask(-1);
    record->setFilePath(file.nativePath());
    record->file = file;
    record->updateFileInfo();
    progressAddHeader(kestrixDocument::channelDisplayName(qint64(mdocument->channel())));
    addPackingItemsToProgressWithProgressItem(record, true, source, 0);
}

// ---- the inventory reader, the toolbar, the concealer and the busy display ----

void scriptEditorV4RG2::halvaneLight1_startedRead(halvaneLight&)
{
    busyIndicator().backgroundTaskAdd();
}

void scriptEditorV4RG2::halvaneLight1_completedRead(halvaneLight& reader)
{
    busyIndicator().backgroundTaskRemove();
    twNotificationCenter::send(QString::fromLatin1(kInventoryCompleted), kx::Variant::fromGuardedObject(reader.guard()),
                               kx::Variant::fromGuardedObject(guard()));
}

void scriptEditorV4RG2::scriptEditorToolbar1_Open(scriptEditorToolbar&)
{
    if (!tbProgressWheel().visible())
        configureToolbar();
}

void scriptEditorV4RG2::TWWC_updated(TWWallpaperConcealer& concealer)
{
    partialToolbar().toolbarBackgroundNSColor(concealer.preferredToolbarNSColor);
}

void scriptEditorV4RG2::busyIndicator_updated(taskProgress& indicator)
{
    progressIndicator().setVisible(indicator.isBusy());
    rowProgress().setVisible(indicator.hasUserTasks());
}

bool scriptEditorV4RG2::countBusyWork(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    const auto job = value.toObject<kxdProgressItem>();
    // A job counts on the window whose progress list shows it, and only there.
    const bool ours = job && job->window().get() == static_cast<const kxdProgressWindow*>(m_progress.get());
    if (name == workplace::kItemIsBusy) {
        if (ours)
            busyIndicator().userTaskAddWithCompletionNotification(job->identifier);
        else if (!job && value.kind() == kx::Variant::String && sender.toObject<kx4CheckingThread>())
            busyIndicator().userTaskAddWithCompletionNotification(value.toString());
        return true;
    }
    if (name == workplace::kItemIsNoLongerBusy || name == workplace::kCancelledItem) {
        if (ours)
            busyIndicator().userTaskRemove();
        return true;
    }
    return false;
}
