// The document window's life: opening with its registrations, activation,
// the background, resizing, the close with its prompts and its session log,
// and the native window's delegate callbacks.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/window/documentSaving.h"

#include "app/document/window/documentNativeDelegates.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/runs/documentRuns.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/SaveChangesPrompt.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/icons.h"
#include "app/core/services/sharedStrings.h"
#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"
#include "app/submission/start/splashScreen.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/TemplateStrings.h"

#include "platform/core/Clock.h"
#include "platform/core/SystemLog.h"
#include "platform/core/TextOutputStream.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"
#include "platform/ui/windows/Screens.h"

#include <QDateTime>
#include <QToolBar>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// What the window listens to on the bus, in the order it registers them.
const QStringList& listenedNames()
{
    static const QStringList names{
        QStringLiteral("com.tarnwell.kestrix4.document.channelChanged"),
        QStringLiteral("NSDictionaryEditor.dictionary.saved"),
        QStringLiteral("com.tarnwell.textEditor.fileSaved"),
        QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"),
        QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"),
    };
    return names;
}

// The word the close prompts use for the document kind; empty lets the
// prompt use its own.
QString documentTypeWord()
{
    const FileTypes1::FileType* type = FileTypes1::kestrixDocument();
    return type ? kx::system::uti::description(type->UTI) : QString();
}

// The window's jobs in the queue, with the jobs each hands on to: what a
// close that waits for the window's work waits for.
QList<std::shared_ptr<kxdProgressItem>> awaitedJobs(const workplace::JobQueue& queue, const kxdProgressWindow* window)
{
    QList<std::shared_ptr<kxdProgressItem>> awaited;
    for (const auto& job : queue.items()) {
        const auto host = job->window();
        if (!host || host.get() != window)
            continue;
        for (auto next = job; next && !awaited.contains(next); next = next->nextJob)
            awaited.append(next);
    }
    return awaited;
}

// What a failed line says after the job's name; the rest is the reason.
const QString kFailedWhileWaited = QStringLiteral(" ended in its error while the last close waited for it: ");

// For a job of a run held back from its release that was not renewed: that
// the last release stays as it was, and where the new one waits.
QString releaseKeptText(const kxdProgressItem& job)
{
    const auto& source = job.sourceFile;
    if (!source || source->releaseTarget.isNull() || source->releaseSettled)
        return {};
    const QString destination = u'"' + Tarnkit::shortpath(source->releaseTarget.parent().nativePath()) + u'"';
    const bool hadRelease = !source->releaseFolder.isNull() || source->releaseTarget.exists();
    return QStringLiteral(" The release was not renewed: ")
        + destination + (hadRelease ? QStringLiteral(" keeps the last release as it was") : QStringLiteral(" gets nothing of this run"))
        + QStringLiteral(", and the new \"") + source->file.name() + QStringLiteral("\" and its archives stay in \"")
        + Tarnkit::shortpath(source->file.parent().nativePath()) + QStringLiteral("\".");
}

// One line for each of `jobs` that ended in its error.
QStringList failureLines(const QList<std::shared_ptr<kxdProgressItem>>& jobs)
{
    QStringList lines;
    for (const auto& job : jobs) {
        if (!job->hasErrors() || !job->errors.last())
            continue;
        const QString message = job->errors.last()->message.simplified();
        lines << u'"' + job->identifier + u'"' + kFailedWhileWaited
                + (message.isEmpty() ? QStringLiteral("no reason was given.") : message) + releaseKeptText(*job);
    }
    return lines;
}

// Beside the document's session log, in the user's own Logs folder: the
// failures a close waited for, named once at the document's next opening.
kx::FileItem failuresFileOf(const kx::FileItem& sessionLog)
{
    if (sessionLog.isNull())
        return {};
    return sessionLog.parent().child(Tarnkit::nameWithoutExtension(sessionLog.name()) + QStringLiteral(".failures"));
}

constexpr qint64 kMostFailureBytes = 64 * 1024;

} // namespace

void scriptEditorV4RG2::keepFailuresForNextOpening(const QStringList& lines)
{
    const kx::FileItem target = failuresFileOf(m_progress->logFilePreviousSession());
    if (target.isNull())
        return;
    try {
        kx::TextOutputStream stream = kx::TextOutputStream::create(target);
        for (const QString& line : lines)
            stream.writeLine(line);
        stream.close();
    } catch (const kx::IOException& failure) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose unable to keep what failed for the next opening: ")
                     + Tarnkit::IOExceptionMessageMake(failure, target));
    }
}

bool scriptEditorV4RG2::showFailuresOfLastClose()
{
    if (!mdocument || mdocument->file().isNull())
        return false;
    const kx::FileItem kept = failuresFileOf(m_progress->logFilePreviousSession());
    if (kept.isNull() || !kept.exists())
        return false;
    QFile file(kept.nativePath());
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.read(kMostFailureBytes)).split(u'\n', Qt::SkipEmptyParts);
    file.close();
    // Named once: the next opening starts afresh.
    QFile::remove(kept.nativePath());
    // The job's name heads the row; the reason is its explanation, which
    // wraps, so a long one is read whole rather than cut at the row's edge.
    for (const QString& line : lines) {
        const QString text = line.simplified();
        const qsizetype at = text.indexOf(kFailedWhileWaited);
        if (at < 0)
            m_progress->addCaution(text, QString());
        else
            m_progress->addCaution(text.left(at) + kFailedWhileWaited.chopped(2) + u'.',
                                   text.mid(at + kFailedWhileWaited.size()));
    }
    return !lines.isEmpty();
}

void scriptEditorV4RG2::Event_Open()
{
    const auto self = std::dynamic_pointer_cast<scriptEditorV4RG2>(weak_from_this().lock());
    if (self)
        progressRowWindows::setHost(this, std::shared_ptr<progressRowWindow>(self, m_progress.get()));
    // The window's log is made with the window (the constructor), so that
    // whatever reaches for it before the window opens finds one.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        controls().tbWrapButton().setWidth(35);
    // The native window's open animation and tabbing: no tabs, and the
    // document window's own animation only while animations are wanted.
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    m_tabbingMode = 2;
    const int top = std::max(controls().partialToolbar().top() + controls().partialToolbar().height(), 0);
    controls().mainArea().setTop(top);
    controls().mainArea().setHeight(height() - top);
    // The page of the window: the General page of a new window, or the page
    // a restored state built before the window opened.
    m_pages->builder().buildPage(m_pages->mcurrentPage());
    // The delegates live as long as the window: held weakly through it.
    const std::shared_ptr<documentNativeDelegates> delegates =
        self ? std::shared_ptr<documentNativeDelegates>(self, m_delegates.get()) : nullptr;
    NSWindowDelegates::registerDelegateForWindow(std::weak_ptr<NSWindowDelegates::NSWindowDelegate>(delegates), *this);
    NSSharingServiceDelegates::registerDelegate(
        std::weak_ptr<NSSharingServiceDelegates::NSSharingServiceDelegate>(delegates));
    twNotificationCenter::listen(m_progress->listenerReference(), listenedNames());
    AcceptFileDrop(QStringLiteral("????"));
    controls().TWScrollView20201().setScrollbarVertically(false);
    controls().TWScrollView20201().setScrollbarHorizontally(false);
    controls().TWScrollView20201().setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
    controls().TWScrollView20201().setDocument(&controls().pageSelector());
    if (!controls().tbProgressWheel().visible())
        configureToolbar();
    // The busy display is centred in the strip the sidebar keeps free above
    // its first label, the band over the sidebar. The content starts below
    // the title bar and the toolbar band (it never runs under them), so a top
    // measured from the window's chrome put the display partly under the band.
    const int strip = controls().sidebarLabel(0) ? controls().sidebarLabel(0)->top() : controls().progressIndicator().height();
    controls().progressIndicator().setTop(std::max(0, (strip - controls().progressIndicator().height()) / 2));
    updateLayout();
    kx::ui::Window::Event_Open();
    // What the window names as it opens (what failed while the last close
    // waited, the submissions checked again) is on Results: it opens there.
    const bool failures = showFailuresOfLastClose();
    if (resumeWaitingChecks() || failures)
        m_pages->builder().buildPage(std::int64_t(Results));
}

bool scriptEditorV4RG2::resumeWaitingChecks()
{
    if (!isOpen() || !mdocument || mdocument->file().isNull())
        return false;
    const kx::FileItem file = mdocument->file();
    // Earlier versions kept the waiting checks in the package, where anyone
    // who can write the document can write them too: such a list is never
    // read, whoever made it.
    if (file.isFolder() && file.child(QStringLiteral("waitingChecks.json")).exists())
        m_progress->log()->append(QStringLiteral("\"waitingChecks.json\" in the document is not read: Kestrix asks again "
                                                 "only about what this user's own runs recorded."));
    const QString own = QFileInfo(file.nativePath()).canonicalFilePath();
    const auto isOwn = [&](const workplace::WaitingCheck& check) {
        return check.document == file.nativePath() || (!own.isEmpty() && QFileInfo(check.document).canonicalFilePath() == own);
    };
    bool resumed = false;
    workplace::resumeWaitingChecks(jobs(), isOwn, [this, &resumed](const std::shared_ptr<kxdProgressArchive>& record) {
        m_progress->insertRow(m_progress->rowCount(), record);
        resumed = true;
    });
    return resumed;
}


void scriptEditorV4RG2::Event_Activate()
{
    controls().UIUpdateTimer().setMode(kx::Timer::Mode::Single);
    if (mdocument && !mdocument->file().isNull() && title() != mdocument->file().displayName())
        updateWindowTitle();
    if (mdocument) {
        if (const auto source = std::dynamic_pointer_cast<TWSourceApplication>(mdocument->sourceApp)) {
            if (source->hasChanged()) {
                // Rebuilt while the window was in the background: read it
                // afresh and take a new inventory.
                source->reset();
                controls().appInfo().displayAppInfo(source);
                const kx::FileItem file = source->file();
                if (file.exists()) {
                    controls().halvaneLight1().reset();
                    controls().halvaneLight1().read(file, QString());
                    twNotificationCenter::send(QString::fromLatin1(kSourceFileSet), kx::Variant::fromObject(mdocument),
                                               kx::Variant::fromGuardedObject(guard()));
                }
            } else {
                controls().appInfo().displayAppInfo(source);
            }
        }
    }
    kx::ui::Window::Event_Activate();
}


void scriptEditorV4RG2::Event_Deactivate()
{
    if (m_notes.status() == 2)
        documentNotesSave();
    controls().UIUpdateTimer().setMode(kx::Timer::Mode::Single);
    kx::ui::Window::Event_Deactivate();
}


void scriptEditorV4RG2::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::backgroundTextureUseHoneyComb()) {
        if (!controls().sidebar().visible())
            Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, g.Width(), g.Height());
        else
            Tarnkit::fillRectangleWithHoneyCombTexture(g, controls().mainArea().left(), 0, controls().mainArea().width(), g.Height());
    }
    kx::ui::Window::Event_Paint(g, areas);
}


// ---- closing ----

bool scriptEditorV4RG2::quitWouldAsk() const
{
    if (!mdocument || m_closeAnswered)
        return false;
    return controls().busyIndicator().isBusy() || mdocument->isTransient || mdocument->needsSaving() == 1;
}

bool scriptEditorV4RG2::Event_CancelClose(bool appQuitting)
{
    if (m_notes.status() == 2)
        documentNotesSave();
    if (!mdocument)
        return false;

    // The work is ended only once the close is certain: a Cancel at the save
    // question (or a failed save) keeps the window open, and it must go on
    // working as before, its inventory and checks included.
    bool endWork = false;
    bool deleteRefused = false;
    // What failed while the close waited for the window's work.
    QStringList failedWhileAsked;
    // A close whose fade is under way was answered already: a document the
    // Trash refused is still unkept, and asking about it again would put the
    // question on a faded-out window (a Cancel there would leave it open and
    // invisible).
    if (!m_closeAnswered) {
        if (controls().busyIndicator().isBusy()) {
            kx::MessageDialog busy;
            busy.message = QStringLiteral("Are you sure you want to close \"") + title()
                + QStringLiteral("\" as it's currently busy?");
            // Archives already with the notary are not restarted: each was
            // recorded when it was sent, and the next start asks about it
            // again. The question says so rather than that all starts over.
            if (workplace::windowHasWaitingChecks(jobs(), m_progress.get()))
                busy.explanation = QStringLiteral(
                    "Closing the document will automatically terminate the tasks that are in progress. Archives "
                    "already submitted are not sent again: they will be checked again at the next start, and finished "
                    "then. Other tasks will need to be restarted from the beginning. You can't undo this action.");
            else
                busy.explanation = QStringLiteral(
                    "Closing the document will automatically terminate the tasks that are in progress, they'll need "
                    "to be restarted from the beginning. You can't undo this action.");
            busy.actionButton = {templateStrings::kCaptionClose(), true};
            busy.cancelButton.visible = true;
            // The work may end while the question is up: the question then
            // no longer applies and goes away, and the close goes on with
            // nothing left to end.
            busy.withdrawnWhen = [this] { return !controls().busyIndicator().isBusy(); };
            const QList<std::shared_ptr<kxdProgressItem>> awaited = awaitedJobs(jobs(), m_progress.get());
            const kx::MessageDialog::Button answer = kx::ui::Interaction::current()->showMessageDialog(busy, widget());
            if (answer == kx::MessageDialog::Button::Action)
                endWork = true;
            else if (answer != kx::MessageDialog::Button::None || controls().busyIndicator().isBusy())
                return true;
            else {
                // The close waited for the work, which then ended (a
                // notarization that failed, as well as one that passed): the
                // session's log is kept, and what failed is named at the
                // document's next opening, so the user learns how it ended.
                m_progress->setLastLogNeedsSaving(true);
                failedWhileAsked = failureLines(awaited);
            }
        }

        // Keep (or delete) a document the user never kept; save changes.
        if (mdocument->isTransient) {
            const kx::MessageDialog keep = Tarnkit::askToSaveChangesPrepareDialog(*this, documentTypeWord(), true);
            switch (kx::ui::Interaction::current()->showMessageDialog(keep, widget())) {
            case kx::MessageDialog::Button::Action:
                if (!m_saving->performSave(false))
                    return true;
                break;
            case kx::MessageDialog::Button::Alternate:
                // A package the Trash refused has been shown to the user; the
                // close goes on with the document still unkept and changed.
                deleteRefused = !deleteTransientDocument();
                break;
            default:
                return true;
            }
        } else if (mdocument->needsSaving() == 1) {
            const kx::MessageDialog save = Tarnkit::askToSaveChangesPrepareDialog(*this, documentTypeWord(), false);
            switch (kx::ui::Interaction::current()->showMessageDialog(save, widget())) {
            case kx::MessageDialog::Button::Action:
                if (!m_saving->performSave(false))
                    return true;
                break;
            case kx::MessageDialog::Button::Alternate:
                break;
            default:
                return true;
            }
        }
    }

    if (endWork)
        endWorkForClose();
    // Only once the close is certain: a window kept open shows its rows itself.
    if (!failedWhileAsked.isEmpty())
        keepFailuresForNextOpening(failedWhileAsked);
    if (m_progress->lastLogNeedsSaving() && mdocument)
        writeSessionLog();

    // The fade closes the window again when it ends; that close finds the
    // fade done and the questions answered, and goes through. A document the
    // Trash refused keeps its changes: it was not kept, nor were they dropped.
    if (!appQuitting && controls().closeAnimation().shouldAnimate()) {
        if (!deleteRefused)
            mdocument->setNeedsSaving(0);
        m_closeAnswered = true;
        controls().closeAnimation().animate();
        return true;
    }
    return false;
}

void scriptEditorV4RG2::endWorkForClose()
{
    // What the notary has already was recorded when it was sent, to be
    // asked about again at the next start.
    jobs().killItemsForWindow(m_progress.get());
    m_launcher->stopChecking();
    if (controls().halvaneLight1().isRunning())
        controls().halvaneLight1().terminate();
    m_progress->setLastLogNeedsSaving(true);
    controls().busyIndicator().reset();
}

bool scriptEditorV4RG2::deleteTransientDocument()
{
    const kx::FileItem file = mdocument->file();
    if (!file.isNull() && file.exists()) {
        QString reason;
        if (Tarnkit::moveToTrash(file, reason).isNull()) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error moving the file \"") + file.name()
                                     + QStringLiteral("\" to the ") + sharedStrings::kCaptionTrash(),
                                 reason, QStringLiteral("scriptEditorV4RG2.CancelClose"));
            Tarnkit::showInFinder(file);
            return false;
        }
    }
    mdocument->isTransient = false;
    mdocument->setNeedsSaving(0);
    return true;
}

void scriptEditorV4RG2::writeSessionLog()
{
    const kx::FileItem target = m_progress->logFilePreviousSession();
    if (target.isNull()) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose unable to write the log, because we couldn't get a log file."));
        return;
    }
    try {
        kx::TextOutputStream stream = kx::TextOutputStream::create(target);
        stream.write(m_progress->logAllData());
        stream.close();
        m_progress->setLastLogNeedsSaving(false);
    } catch (const kx::IOException& failure) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose unable to write the log to as there was an IOException: ")
                     + Tarnkit::IOExceptionMessageMake(failure, target));
    }
}


void scriptEditorV4RG2::Event_Close()
{
    if (m_notes.status() == 2)
        documentNotesSave();
    controls().UIUpdateTimer().setMode(kx::Timer::Mode::Off);
    progressRowWindows::setHost(this, nullptr);
    NSWindowDelegates::unregisterWindow(*this);
    twNotificationCenter::stopListening(static_cast<twNotificationListener*>(this));
    kx::ui::Window::Event_Close();
}


void scriptEditorV4RG2::Event_Resized()
{
    updateLayout();
    kx::ui::Window::Event_Resized();
}


void scriptEditorV4RG2::Event_Resizing()
{
    updateLayout();
    kx::ui::Window::Event_Resizing();
}
