// The row's follow-up actions: the action button (its code is in its tag) and
// the action menu, built afresh at every opening so its staple and quarantine
// entries show the file as it is now.
#include "app/progress/rows/progressRow.h"

#include "app/progress/rows/progressRowImages.h"
#include "app/progress/rows/progressRowWindow.h"

#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"
#include "app/submission/accounts/ASAccount.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/FileAttributes.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/FileClipboard.h"

#include "platform/core/Shell.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/appkit/NSSharingService.h"

#include <QGuiApplication>
#include <QUrl>
#include <QWidget>

namespace {

using kx::ui::MenuItem;
using kx::ui::appkit::NSSharingService;
using progressRowImages::iconOf;

constexpr int kNotStapled = 65;   // stapler validate: no ticket stapled yet

// A named image scaled and padded to the menu's icon size.
void menuImage(MenuItem* entry, const QString& name)
{
    if (kx::ns::Object* image = AppKit::NSImage_withName(name))
        entry->setImage(iconOf(AppKit::NSImage_scaleAndPadToSize(image, 0, 0)));
}

// An empty tag appends the caption alone, as for Share, whose own entries carry the tags. Any
// other tag is what showActionMenu compares after a choice, so a new tag needs a branch there.
MenuItem* appendEntry(MenuItem& root, const QString& caption, const QString& tag, const QString& imageName = {})
{
    MenuItem* entry = tag.isEmpty() ? root.append(caption) : root.append(caption, kx::Variant(tag));
    if (!imageName.isEmpty())
        menuImage(entry, imageName);
    return entry;
}

// Automatic enabling goes off together with the entry, so that the disabled state set here is the
// one that holds.
void disable(MenuItem* entry)
{
    entry->setAutoEnable(false);
    entry->setEnabled(false);
}

} // namespace

// The codes come from the state display: 1 and 4 for a submission, 8 from the error layout, 16
// when a check is due. Any other code does nothing.
void progressRow::actionButton_Action(TWPushButton& button)
{
    if (!mitem)
        return;
    const qint64 code = button.tag.toInt64();
    if (code == 1 || code == 4) {
        startSubmission(button);
    } else if (code == 8) {
        // Help is shown for the first error only; an error state with an empty list leaves the
        // press without effect.
        if (!mitem->errors.isEmpty())
            mitem->errors.first()->showHelp();
    } else if (code == 16) {
        // The job itself stays as it is: the same record goes back to the window's jobs, cleared
        // of old errors and warnings first.
        mitem->errorsReset();
        mitem->warningsReset();
        if (const auto window = host())
            window->jobs().addItem(mitem);
        // Hidden at once, so a second press cannot queue the record again; updateProgress decides
        // about the button afresh at its next call.
        button.setVisible(false);
    }
}

void progressRow::startSubmission(TWPushButton& button)
{
    // The timer is reset only while the window is idle: with other jobs running, their log lines
    // keep the time base they began with.
    if (auto window = host(); window && !window->isBusy()) {
        // The log's times then count from this submission.
        if (windowLog* log = window->log())
            log->resetTimer();
    }
    // A record that is not an archive gives null here, so the button stays visible and nothing is
    // queued. The same holds when the archive reports that it is not ready.
    auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(mitem);
    if (!archive || !archive->readyForAppleSubmissionHelper())
        return;
    // Errors, job and warnings are all set before addItem, so the record enters the jobs as a
    // fresh submission without leftovers of an earlier try.
    archive->errorsReset();
    archive->setCurrentJob(kxdProgressItem::submit);
    archive->warningsReset();
    if (const auto window = host())
        window->jobs().addItem(archive);
    button.setVisible(false);
}

// Decides in one place what can be retried: actionMenuItems builds its first entry from the
// result, and updateProgress shows the action menu in an error state when the result is not empty.
QString progressRow::retryEntry() const
{
    // Casting a null record gives null as well, so an unbound row also ends with the empty answer.
    const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(mitem);
    if (!archive)
        return {};
    // Tested first, so a failed submission is offered for a new submission even if the check flag
    // below is set too.
    if (archive->submissionStatus() == kxdProgressArchive::submissionFailed)
        return QStringLiteral("retrySubmission");
    // All three must hold: without a receipt there is nothing to ask about, and outside the error
    // state the record may already be on its way again.
    if (archive->checkFailedForGood && !archive->submissionReceipt.isEmpty()
        && archive->currentTask() == kxdProgressItem::error)
        return QStringLiteral("checkAgain");
    return {};
}

// Fills mSharingServices as a side effect and runs stapler while the caller waits, so each call
// costs a process start unless the file is a zip archive.
std::shared_ptr<MenuItem> progressRow::actionMenuItems()
{
    if (!mitem || mitem->file.isNull())
        return nullptr;
    const kx::FileItem file = mitem->file;
    const QString type = Tarnkit::UTI(file);
    const QString description = Tarnkit::UTIDescription(file);
    auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(mitem);

    auto root = MenuItem::create();
    if (const QString retry = retryEntry(); !retry.isEmpty()) {
        appendEntry(*root, retry == QLatin1String("checkAgain") ? QStringLiteral("Check Again") : QStringLiteral("Retry Submission"),
                    retry, QStringLiteral("NSImageNameRefreshTemplate"));
        root->append(QStringLiteral("-"));
    }
    appendEntry(*root, sharedStrings::kCaptionShowInFinder(), QStringLiteral("sif"),
                QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
    const FileTypes1::FileType* apps = FileTypes1::appBundles();
    // The type field may hold several identifiers in one string: "a.b, c.d" is split into a.b and
    // c.d before the comparison.
    if (apps && Tarnkit::UTTypeConformsTo(type, apps->UTI.split(QStringLiteral(", "), Qt::SkipEmptyParts))) {
        appendEntry(*root, QStringLiteral("Move to /Applications and Launch"), QStringLiteral("moveToApps"),
                    Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("NSToolbarFolderMoveTo")
                                                            : QStringLiteral("NSImageNameFolder"));
    }
    MenuItem* copy = appendEntry(*root, QStringLiteral("Copy ") + description, QStringLiteral("copy"));
    if (kx::ns::Object* image = AppKit::NSImage_withSymbolNameAndFallBack(
            QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), QStringLiteral("NSImageNameTouchBarFolderCopyToTemplate")))
        copy->setImage(iconOf(AppKit::NSImage_scaleAndPadToSize(image, Tarnkit::menuitemIconSize, Tarnkit::menuitemIconSize)));

    MenuItem* share = appendEntry(*root, QStringLiteral("Share"), {}, QStringLiteral("NSImageNameShareTemplate"));
    // The services of this opening; a chosen entry's tag is its service's handle.
    mSharingServices.clear();
    // Names for which no service can be made are skipped, so the list may end up empty even when
    // names are registered.
    for (const QString& name : NSSharingService::registeredNames()) {
        if (auto service = NSSharingService::named(name))
            mSharingServices << service;
    }
    if (mSharingServices.isEmpty()) {
        MenuItem* none = share->append(QStringLiteral("None available"), kx::Variant(QStringLiteral("poop")));
        disable(none);
        none->setToolTip(QStringLiteral("The operating system returned no sharing services for this file."));
    }
    // The handle goes into the tag as a number; showActionMenu finds the service again by
    // comparing it with the handles in mSharingServices, which must therefore live until the
    // choice is handled.
    for (const auto& service : mSharingServices)
        share->append(service->title(), kx::Variant(qint64(service->handle())));
    root->append(QStringLiteral("-"));

    // A ticket cannot be stapled to a zip archive, so the probe is skipped and a disabled entry
    // tells why.
    if (Tarnkit::UTTypeConformsTo(type, {QStringLiteral("public.zip-archive")})) {
        disable(root->append(QStringLiteral("Staple not available for Zip files")));
    } else {
        MenuItem* staple = appendEntry(*root, QStringLiteral("Staple ") + description, QStringLiteral("staple"),
                                       QStringLiteral("staplerTemplate"));
        staple->setToolTip(QStringLiteral(
            "If you've received an e-mail from Apple about the package being notified, but Apple gave Kestrix an error "
            "Message (which happens a lot), you can use this function to attempt to staple the package."));
        kx::Shell shell;
        shell.setMode(kx::Shell::Mode::Synchronous);
        const kx::ShellResult validated = shell.run(QStringLiteral("stapler"), {QStringLiteral("validate"), file.nativePath()});
        const int e = validated.exitCode;
        // Exit codes 0 and 65 are ordinary answers, stapled and not yet stapled. Anything else,
        // such as 1, means the probe gave no usable answer and goes to the log with its output.
        if (e != 0 && e != kNotStapled) {
            QString output = validated.output;
            if (!validated.errorOutput.isEmpty())
                output += validated.errorOutput;
            writeLog(QStringLiteral("progressRow.showActionMenu stapler validate: ") + QString::number(e) + QStringLiteral(" - ")
                     + output);
        }
        staple->setAutoEnable(false);
        // Code 65 gives an enabled entry without a check mark, 0 a disabled one with a check mark,
        // and any other code a disabled one without.
        staple->setEnabled(e == kNotStapled);
        staple->setChecked(e == 0);
    }

    // Absent and empty both read as none: neither is a quarantine.
    const kx::MemoryBlock attribute = Tarnkit::xattrGet(file.nativePath(), QStringLiteral("com.apple.quarantine"));
    const bool quarantined = !attribute.isNull() && attribute.size() > 0;
    // The tag names the opposite of the present state, so choosing the entry toggles it: a
    // quarantined file shows a check mark and carries removeQuarantine.
    MenuItem* quarantine = appendEntry(*root, QStringLiteral("Quarantine ") + description,
                                       quarantined ? QStringLiteral("removeQuarantine") : QStringLiteral("addQuarantine"),
                                       QStringLiteral("lock.shieldTemplate"));
    quarantine->setChecked(quarantined);
    root->append(QStringLiteral("-"));

    MenuItem* remove = root->append(sharedStrings::kCaptionRemove() + u' ' + description, kx::Variant(QStringLiteral("remove")));
    if (kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSCircleDelete")))
        remove->setImage(iconOf(image));
    Tarnkit::markAsDestructive(remove);
    // The state display hides the cancel button in its error and end states; while it is visible,
    // the row cannot be removed from here.
    if (cancelButton->visible())
        disable(remove);

    return root;
}

void progressRow::showActionMenu(kx::ui::PopupMenu* menu)
{
    const std::shared_ptr<MenuItem> root = actionMenuItems();
    if (!root)
        return;
    // Taken before the menu opens, so the chosen action applies to the file the entries were built
    // for. The record is known to exist, since actionMenuItems returned entries.
    const kx::FileItem file = mitem->file;
    // The services end with this opening, whatever is chosen.
    struct Forget {
        QList<kx::ns::Ref<NSSharingService>>& services;
        ~Forget() { services.clear(); }
    } forget{mSharingServices};

    MenuItem* chosen = nullptr;
    if (menu) {
        // The menu's height as the vertical offset places the entries directly below the pop-up
        // control.
        chosen = Tarnkit::popUpWithinView(*root, 0, menu->height(), *menu, -1);
    } else {
        // A contextual menu has no control to hang from, so the row is highlighted for as long as
        // the menu is open to show which job it concerns.
        setHighlighted(true);
        QPoint at;
        if (QWidget* view = widget())
            at = view->mapFromGlobal(kx::ui::InputState::pointerPosition());
        chosen = kx::ui::ContextualMenu::popUp(*root, widget(), at);
        setHighlighted(false);
    }
    if (!chosen)
        return;

    // Text tags are compared without regard to case. A sharing service's tag is a number, matches
    // none of the names and so reaches the last branch.
    const QString tag = chosen->Tag().toString();
    const auto is = [&tag](const char* name) { return tag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("sif")) {
        Tarnkit::showInFinder(file);
    } else if (is("remove")) {
        if (TWStackView* list = stackView())
            list->remove(this, false);
    } else if (is("copy")) {
        Tarnkit::folderitem(QGuiApplication::clipboard(), file);
    } else if (is("moveToApps")) {
        moveApplicationToApplicationsFolder();
    } else if (is("staple")) {
        stapleRun(file);
    } else if (is("addQuarantine")) {
        setQuanrantine(file);
    } else if (is("removeQuarantine")) {
        removeQuarantine(file);
    } else if (is("retrySubmission")) {
        retrySubmission();
    } else if (is("checkAgain")) {
        checkAgain();
    } else {
        const qint64 handle = chosen->Tag().toInt64();
        for (const auto& service : mSharingServices) {
            if (qint64(service->handle()) != handle)
                continue;
            // Delegate and subject are set before performWithItems, which starts the sharing;
            // outside a registered window the service runs without the delegate.
            if (auto window = host())
                service->setDelegate(kx::ns::Handle(window->sharingDelegate()));
            service->setSubject(file.name());
            service->performWithItems({QUrl::fromLocalFile(file.nativePath())});
            break;
        }
    }
}

void progressRow::stapleRun(const kx::FileItem& file)
{
    // The staple runs as a job of its own in a row below this one, so that its
    // progress and its result show as any other job's. A record of its own
    // runs none of this row's completion actions (script, reveal) again.
    TWStackView* list = stackView();
    // The new row needs a list to stand in and this record to copy from, so without either no job
    // is made.
    if (!list || !mitem)
        return;
    auto record = std::make_shared<kxdProgressArchive>();
    record->identifier = file.name();
    record->bundleIdentifier = mitem->bundleIdentifier;
    record->bundleVersion = mitem->bundleVersion;
    record->bundleArchitecture = mitem->bundleArchitecture;
    record->channel = mitem->channel;
    record->setFilePath(file.nativePath());
    record->file = file;
    record->setCurrentJob(kxdProgressItem::staple);
    // Assigned after setCurrentJob, so the list holds the stapling step alone, whatever was in it
    // before.
    record->tasks = {kxdProgressItem::stapling};
    auto* row = new progressRow();
    // The new row goes directly below this one: from index 3 it gets index 4. It is bound only
    // once it stands in the list, as item requires, and before the job is queued, so the row is in
    // place when work starts.
    list->insert(list->itemIndex(this) + 1, row, false);
    row->item(record);
    if (const auto window = host())
        window->jobs().addItem(record);
}

// Waits for xattr to finish. If the attribute vanished after the menu was built, xattr fails and
// the message appears although the file is no longer quarantined. The menu needs no update, as the
// next opening reads the file again.
void progressRow::removeQuarantine(const kx::FileItem& file)
{
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    const kx::ShellResult result = shell.run(
        QStringLiteral("xattr"), {QStringLiteral("-d"), QStringLiteral("com.apple.quarantine"), file.nativePath()});
    if (result.exitCode != 0) {
        Tarnkit::msgBoxError(QStringLiteral("Failed to remove Quarantine from \"") + file.displayName() + u'"',
                             QString::number(result.exitCode) + u' ' + result.output + result.errorOutput,
                             QStringLiteral("progressRow.showActionMenu"));
    }
}

void progressRow::retrySubmission()
{
    auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(mitem);
    if (!archive)
        return;
    // The account is looked up from the document as it is now, so one chosen after the failure
    // takes effect. If the window, document, submission or account is not found, the archive keeps
    // the account it had.
    if (auto window = host()) {
        if (auto document = window->document(); document && document->submission()) {
            if (auto account = ASAccount::findAccountViaID(document->submission()->appleAccountID()))
                archive->submissionAccount = account;
        }
    }
    // The whole submit job runs again, unlike checkAgain, which only asks for the status of what
    // was already sent.
    archive->errorsReset();
    archive->setCurrentJob(kxdProgressItem::submit);
    archive->warningsReset();
    if (const auto window = host())
        window->jobs().addItem(archive);
}

void progressRow::checkAgain()
{
    auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(mitem);
    // The receipt identifies the earlier submission, so without one there is no status to ask for
    // and the record stays untouched.
    if (!archive || archive->submissionReceipt.isEmpty())
        return;
    archive->errorsReset();
    archive->warningsReset();
    // Left set, the flag would make retryEntry offer Check Again at the next error, whatever its
    // cause.
    archive->checkFailedForGood = false;
    // The job is the status check, not a submission, and the receipt is kept, so the archive is
    // not sent a second time.
    archive->setCurrentJob(kxdProgressItem::checkStatus);
    if (const auto window = host())
        window->jobs().addItem(archive);
}
