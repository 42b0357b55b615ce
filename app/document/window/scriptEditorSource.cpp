// Dropped files and the source application. Files dropped on the window, on
// its application box or on its start view all end in handleDroppedFiles,
// after the drag has ended; what a file does depends on its kind and on the
// window's mode. setSourceApp is the one way an application becomes the
// document's source: the tie from its bundle identifier to the document, the
// Last-Sources link, the header, the inventory, the announcement and the
// General page follow in that order.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/window/documentSaving.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentStartView.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"
#include "app/submission/manual/manuallyAddArchive.h"
#include "app/submission/start/splashScreen.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"
#include "shared/bundle/gui/halvaneLight.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/document/kxdSingleFileOptions.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageDialog.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QDateTime>
#include <QToolBar>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>


namespace {

// Sent by setSourceApp when an application has been set. Clearing the source does not send it.
const QString kSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");
// This and the next name tell log lines and error boxes which method they came from.
const QString kLocationDropped = QStringLiteral("scriptEditorV4RG2.handleDroppedFiles");
const QString kLocationSource = QStringLiteral("scriptEditorV4RG2.setSourceApp");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// What a dropped file is to the window.
enum class droppedKind { document, application, archive, other };

// The kinds are tested in a fixed order and the first match wins, so a type that conforms to
// several of them is taken for the earliest. A disk image falls through the document and
// application tests and ends as an archive; a file that matches nothing is "other".
droppedKind kindOf(const kx::FileItem& file)
{
    const QString type = Tarnkit::UTI(file);
    // A file type that is not available comes as a null pointer and counts as no match, so the
    // tests below need no check of their own.
    const auto is = [&type](const FileTypes1::FileType* fileType) {
        return fileType && Tarnkit::UTTypeConformsTo(type, {fileType->UTI});
    };
    if (is(FileTypes1::kestrixDocument()))
        return droppedKind::document;
    // A bare Mach-O executable counts as an application just as a bundle does. setSourceApp tells
    // the two apart later through isAppBundle.
    if (is(FileTypes1::appBundles()) || is(FileTypes1::MachOExecutable()))
        return droppedKind::application;
    if (is(FileTypes1::Zip()) || is(FileTypes1::PKG()) || is(FileTypes1::DMG()))
        return droppedKind::archive;
    return droppedKind::other;
}

// A drag that started in a document window (a result file, a file well) is
// never taken back by one.
bool dragFromDocumentWindow()
{
    // The cast gives null both when there is no source window and when the source is a window of
    // another class, so in either case the drag is accepted. The shared pointer keeps the source
    // alive while it is looked at.
    const std::shared_ptr<kx::ui::Window> source = Tarnkit::dragHelper.toObject<kx::ui::Window>();
    return dynamic_cast<scriptEditorV4RG2*>(source.get()) != nullptr;
}

// The path a Last-Sources link leads to; the item's own path when it is no link.
QString pathLinkLeadsTo(const kx::FileItem& link)
{
    // Qt gives the target as an absolute path whether or not anything exists there, so the result
    // can be compared with an application's path without touching the target.
    const QFileInfo info(link.nativePath());
    return info.isSymLink() ? info.symLinkTarget() : link.nativePath();
}

bool isLink(const kx::FileItem& item)
{
    // True also for a link whose target is gone, which a test of existence that follows links
    // would miss.
    return QFileInfo(item.nativePath()).isSymLink();
}

} // namespace

// ---- the source application ----

void scriptEditorV4RG2::setSourceApp(std::shared_ptr<TWSourceApplication> app, bool verifyLink, bool saveFirst)
{
    // autoSave runs before the link check, so it has been called even when the check then turns
    // the application away.
    if (saveFirst)
        m_saving->autoSave();
    // The one point at which an application can be refused. On false nothing below runs, so the
    // Last-Sources link, the header and the document keep the source they had. A null application,
    // which clears the source, has no identifier to check and passes straight on.
    if (verifyLink && app && !verifyApplicationLink(*app))
        return;
    // A null application removes the link here; any other makes or replaces it.
    updateLastSourceLink(app.get());

    controls().showSourceAppInFinder().setVisible(app != nullptr);
    controls().appInfo().displayAppInfo(app);
    if (mdocument)
        mdocument->sourceApp = app;
    // Reset before the return below, so that clearing the source also clears what was read from
    // the former application.
    controls().halvaneLight1().reset();
    // Clearing ends here: there is no file to read, nothing is announced and no page is rebuilt.
    if (!app)
        return;
    controls().halvaneLight1().read(app->file(), QString());

    // Sent after the document has received its sourceApp, so a listener that reads it from the
    // document finds the new application.
    twNotificationCenter::send(kSourceFileSet, kx::Variant::fromObject(mdocument), kx::Variant::fromGuardedObject(guard()));

    // The flag starts with what showCoreOptions answers and is only raised after that, so two
    // reasons for a rebuild still lead to one request for the General page.
    bool rebuild = m_pages->showCoreOptions();
    const std::shared_ptr<kxdSingleFileOptions> single = mdocument ? mdocument->singleFileOptions() : nullptr;
    // A source that is no bundle, such as a bare executable, brings the single file options into
    // view. They are changed only while hidden, so a second executable does not cause a rebuild on
    // their account.
    if (!app->isAppBundle() && single && !single->shouldShow()) {
        single->setShouldShow(true);
        rebuild = true;
    }
    if (rebuild)
        m_pages->buildWhenOpen(std::int64_t(General));
}

// Answers whether setSourceApp may go on. It is false only when the user chooses the original
// document or cancels. It is true when there is nothing to check, when the tie already leads here
// and when the user picks this document. A tie that cannot be stored is reported, but the
// application still becomes the source.
bool scriptEditorV4RG2::verifyApplicationLink(TWSourceApplication& app)
{
    // Without a document there is nothing to tie, and the window can still show the application in
    // its header.
    if (!mdocument)
        return true;
    // A document without a package has no path to tie the identifier to.
    if (mdocument->file().isNull()) {
        Tarnkit::log(kLocationSource + QStringLiteral(" the document has no file yet, so the link of ")
                     + quoted(app.identifier()) + QStringLiteral(" is not checked."));
        return true;
    }
    DocumentShellServices& shell = DocumentShellServices::instance();
    QString error;
    // Without a lookup service the item stays null, which the next line counts as a missing tie.
    const kx::FileItem other = shell.documentForApplication ? shell.documentForApplication(app, error, true) : kx::FileItem();
    // A tie to a document that has since been deleted, or to an alias, counts as missing too. It
    // is then replaced below without asking the user.
    const bool tieIsMissing = other.isNull() || !other.exists() || other.isAlias();
    if (!tieIsMissing) {
        // Already tied to this document, so the stored tie need not be written again.
        if (Tarnkit::sameText(other.nativePath(), mdocument->file().nativePath()))
            return true;
        kx::MessageDialog question;
        question.message = QStringLiteral("The app ") + quoted(app.name())
                           + QStringLiteral(" is linked to a different document called ") + quoted(other.displayName())
                           + QStringLiteral(".");
        question.explanation = QStringLiteral("Would you like to open this app with This Document or the Original linked Document?")
                               + QStringLiteral("\n\n") + QStringLiteral("Hold down option and click ")
                               + quoted(QStringLiteral("Original document")) + QStringLiteral(" to reveal it in the Finder.");
        // The answers are told apart by position, not by caption: Action is the original document,
        // Alternate is this one. Swapping the captions alone would reverse what the buttons do.
        question.actionButton = {QStringLiteral("Original document"), true};
        question.alternateButton = {QStringLiteral("This document"), true};
        question.cancelButton = {sharedStrings::kCaptionCancel(), true};
        const auto answer = kx::ui::Interaction::current()->showMessageDialog(question, widget());
        if (answer == kx::MessageDialog::Button::Action) {
            // The key is read after the dialog has been answered, so Option has to be down as the
            // button is clicked, not when the dialog appears.
            if (kx::ui::InputState::optionKey())
                Tarnkit::showInFinder(other);
            else if (shell.openDocument)
                shell.openDocument(app.file());
            // Whether the original was shown or opened, this window leaves the application alone
            // and keeps its own source.
            return false;
        }
        // Cancel, like any answer other than Alternate, leaves the existing tie in place.
        // Alternate falls through to the code below, which ties the identifier to this document.
        if (answer != kx::MessageDialog::Button::Alternate)
            return false;
    }
    // A missing service is logged and does not stop the application from becoming the source.
    if (!shell.setDocumentForIdentifier) {
        Tarnkit::log(kLocationSource + QStringLiteral(" nothing ties bundle identifiers to documents here."));
        return true;
    }
    // The failure is shown to the user, yet the method goes on to answer true: the application is
    // used even though its identifier is not tied to the document.
    if (!shell.setDocumentForIdentifier(mdocument->file(), app.identifier(), error))
        Tarnkit::msgBoxError(QStringLiteral("Unable to link ") + app.name() + QStringLiteral(" with the document ")
                                 + quoted(mdocument->file().name()) + QStringLiteral("."),
                             error, kLocationSource);
    return true;
}

// Keeps one symbolic link for each document in the Last-Sources folder, named by the document's
// UUID and leading to its application. A document with the UUID A1 and the source
// /Applications/Foo.app gets a link A1 that leads to /Applications/Foo.app. Trouble goes to the
// window's log and is not returned, so setSourceApp carries on regardless.
void scriptEditorV4RG2::updateLastSourceLink(TWSourceApplication* app)
{
    DocumentShellServices& shell = DocumentShellServices::instance();
    // Without the service the folder is a null item, and the method ends without a log line.
    const kx::FileItem folder = shell.dataLastSourcesFolder ? shell.dataLastSourcesFolder() : kx::FileItem();
    if (!mdocument || folder.isNull())
        return;
    // The document's identifier names the link; one that is not a single
    // name of its own would place or remove a link outside the folder.
    const QString uuid = mdocument->UUID;
    // safePathComponent serves as a test here, not as a repair: an identifier it would change is
    // refused outright, so a link's name is always exactly the document's UUID.
    if (uuid.isEmpty() || kx::safePathComponent(uuid, QStringLiteral("_")) != uuid) {
        m_progress->log()->append(QStringLiteral("setSourceApp"),
                     QStringLiteral("The document's UUID ") + quoted(uuid) + QStringLiteral(" cannot name a file")
                         + QStringLiteral(" while creating the ") + quoted(QStringLiteral("Last-Source"))
                         + QStringLiteral(" link at ") + folder.nativePath(),
                     -1);
        return;
    }
    // Held (made when missing) as the data folder's places are: the link is
    // replaced beneath the folder checked, never through a link put in its place.
    const auto held = DataFolderPlaces::hold(folder, true);
    // The folder could not be held, so nothing in it may be touched. The reason goes to the log
    // and the old link, if there is one, stays.
    if (!held) {
        m_progress->log()->append(QStringLiteral("setSourceApp"),
                                  held.error() + QStringLiteral(" while creating the ")
                                      + quoted(QStringLiteral("Last-Source")) + QStringLiteral(" link"),
                                  -1);
        return;
    }
    kx::FileItem link = folder.child(uuid);
    if (!app) {
        if (link.exists())
            link.removeIn(held->descriptor());
        return;
    }
    const QString destination = app->file().nativePath();
    // The link already leads to this application, so setting the same source again changes nothing
    // on disk. Where no link exists yet, the comparison is with the link's own path, which differs
    // from the application's.
    if (pathLinkLeadsTo(link) == destination)
        return;
    // A symbolic link cannot be made over a name that is taken, so the old one goes first. Both
    // tests are needed because a link to a deleted application may not count as existing while its
    // name is still in use.
    if (link.exists() || isLink(link))
        link.removeIn(held->descriptor());
    QString error;
    // By now the old link has been removed, so a failure here leaves the document without one
    // until a source is set again.
    if (!Tarnkit::createSymbolicLinkIn(*held, link.name(), destination, error))
        m_progress->log()->append(QStringLiteral("setSourceApp"),
                     error + QStringLiteral(" while creating the ") + quoted(QStringLiteral("Last-Source"))
                         + QStringLiteral(" link at ") + link.nativePath(),
                     -1);
}

// ---- dropped files ----

bool scriptEditorV4RG2::Event_DragEnter(kx::ui::DragItem& item, int action)
{
    Q_UNUSED(action)
    if (dragFromDocumentWindow())
        return false;
    // One application bundle among the dragged items is enough to light the ring, so the search
    // ends at the first.
    for (int i = 0; i < item.itemCount(); ++i) {
        const kx::FileItem file = kx::ui::DragItem::fileOf(item.itemData(i));
        const FileTypes1::FileType* bundles = FileTypes1::appBundles();
        if (!file.isNull() && bundles && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {bundles->UTI})) {
            controls().appInfo().setDropHighlightRing(true);
            break;
        }
    }
    // The handler answers false on both its ways out, so lighting the ring is all that entering
    // does.
    return false;
}

void scriptEditorV4RG2::Event_DragExit(kx::ui::DragItem& item, int action)
{
    // Leaving the window brings no drop, so the ring has to be taken off here as well as in the
    // drop handlers.
    Q_UNUSED(item)
    Q_UNUSED(action)
    controls().appInfo().setDropHighlightRing(false);
}

void scriptEditorV4RG2::Event_DropObject(kx::ui::DragItem& item, int action)
{
    Q_UNUSED(action)
    if (dragFromDocumentWindow())
        return;
    controls().appInfo().setDropHighlightRing(false);
    // The files are gathered as Variants because the notification below carries its payload as
    // one. Items that are not files are left out, so the list can be empty when it is sent.
    QList<kx::Variant> files;
    for (int i = 0; i < item.itemCount(); ++i) {
        const kx::FileItem file = kx::ui::DragItem::fileOf(item.itemData(i));
        if (!file.isNull())
            files.append(kx::Variant(file));
    }
    // The window addresses the message to itself under the same name that the hosts' filesDropped
    // uses, so drops on the window and on its parts take one path.
    twNotificationCenter::sendDirectly(this, QString::fromLatin1(kHandleDroppedFiles), kx::Variant(files),
                                       kx::Variant::fromGuardedObject(guard()));
}

void scriptEditorV4RG2::handleDroppedFiles(const std::vector<kx::FileItem>& files)
{
    // Turned off here too, since files can arrive through the hosts without passing through
    // Event_DropObject.
    controls().appInfo().setDropHighlightRing(false);
    DocumentShellServices& shell = DocumentShellServices::instance();
    // Closing waits until the loop has ended, because the files that follow still use this window,
    // its mode and its start view.
    bool closeWhenDone = false;
    for (const kx::FileItem& file : files) {
        if (file.isNull())
            continue;
        // Documents and other kinds are passed over without a message. Each break below leaves the
        // switch, not the loop, so one file that fails does not keep the next from being handled.
        switch (kindOf(file)) {
        case droppedKind::document:
        case droppedKind::other:
            break;
        case droppedKind::application: {
            QString error;
            // Null means that the application could not be read, and error then holds the reason
            // shown in the box.
            const std::shared_ptr<TWSourceApplication> app = TWSourceApplication::createWithPath(file.nativePath(), error);
            if (!app) {
                Tarnkit::msgBoxError(QStringLiteral("Unable to open the ") + Tarnkit::UTIDescription(file)
                                         + QLatin1Char(' ') + quoted(file.displayName()),
                                     error, kLocationDropped);
                break;
            }
            // mmode is read again for each file, so a change of mode made by one file governs the
            // next. An upload-only window passes the application to the shell and takes no source
            // itself, an editor makes it its source, and a start view opens the tied document or
            // turns to a new one.
            if (mmode == uploadOnly) {
                if (shell.openDocument)
                    shell.openDocument(file);
            } else if (mmode == documentEditor) {
                // Both flags are on: the document is saved first, and the user is asked if the
                // application belongs to another document.
                setSourceApp(app, true, true);
            } else if (mmode == startView) {
                const kx::FileItem existing =
                    shell.documentForApplication ? shell.documentForApplication(*app, error, false) : kx::FileItem();
                // A tie to a document that no longer exists counts as none, so the start view goes
                // on to a new document.
                if (!existing.isNull() && existing.exists()) {
                    if (shell.openDocument)
                        shell.openDocument(file);
                    closeWhenDone = true;
                } else {
                    m_startView->toNewDocument(app);
                }
            }
            break;
        }
        case droppedKind::archive:
            if (mmode == startView)
                m_startView->toUploadOnly();
            // One sheet after another: each shows when the one before closed.
            manuallyAddArchive::make()->showForFile(file, *this);
            break;
        }
    }
    if (closeWhenDone) {
        // The document is marked as needing no save and the edited mark is taken off before Close,
        // so that the abandoned start view does not count as unsaved work. The mark is cleared
        // separately because a window without a document has no save listener to do it.
        if (mdocument)
            mdocument->setNeedsSaving(0);
        setContentsChanged(false);
        Close();
    }
}

