/*
 * Turns a document window that shows the splash screen into one of its two working forms. Both
 * paths close the splash screen first and then lay out the shared controls. The editor path goes
 * on to build a document, gives it a package when the shell names one, brings in older data if the
 * user agrees, and only then passes it to the host, saves it and registers it with the system. The
 * uploader path makes no document and only rearranges the controls and the window.
 */
#include "app/document/window/documentStartView.h"

#include "app/document/window/documentControls.h"
#include "app/document/window/documentSaving.h"
#include "app/document/window/scriptEditorToolbar.h"

#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/submission/start/splashScreen.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/windows/Window.h"

#include <QToolBar>

namespace {

const QString kLocationDropped = QStringLiteral("scriptEditorV4RG2.handleDroppedFiles");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

documentStartView::documentStartView(documentControls& controls, documentSaving& saving, windowLog& log,
                                     documentStartHost& host)
    : m_controls(controls), m_saving(saving), m_log(log), m_host(host)
{
}

void documentStartView::setNativeToolbarVisible(bool visible)
{
    // The native toolbar and the band are asked for separately, and either may be null; the one
    // that exists still follows `visible`.
    if (kx::ui::NativeToolbar* native = m_controls.scriptEditorToolbar1().nativeToolbar())
        native->setVisible(visible);
    if (QToolBar* band = m_controls.scriptEditorToolbar1().band())
        band->setVisible(visible);
}

void documentStartView::close()
{
    m_host.closeSplashScreen();
}

void documentStartView::toNewDocument(const std::shared_ptr<TWSourceApplication>& app)
{
    close();
    m_controls.sidebar().setVisible(true);
    m_controls.PagePanel1().setVisible(true);
    m_controls.PagePanel1().setValue(0);
    m_controls.partialToolbar().setVisible(true);
    setNativeToolbarVisible(true);
    m_controls.pageSelector().setVisible(true);
    m_controls.TWScrollView20201().resetScroll();
    Tarnkit::log(QStringLiteral("scriptEditorV4RG2.handleDroppedFiles pageSelector ") + QString::number(m_controls.pageSelector().left())
                 + QLatin1Char(' ') + QString::number(m_controls.pageSelector().top()));

    DocumentShellServices& shell = DocumentShellServices::instance();
    std::shared_ptr<kestrixDocument> document = kestrixDocument::create();
    // The shell's hooks may be unset. Without this one the package stays null, which from here on
    // means that the document has no file: a step that fails sets it back to null, and the end of
    // the method tests for that.
    kx::FileItem package = shell.documentForApplicationName ? shell.documentForApplicationName(app->name()) : kx::FileItem();
    if (!package.isNull()) {
        QString madeError;
        if (DataFolderPlaces::makePackage(package, madeError)) {
            document->setFile(package);
        } else {
            Tarnkit::msgBoxError(QStringLiteral("Unable to make the document for ") + quoted(app->name()) + QStringLiteral("."),
                                 madeError, kLocationDropped);
            package = {};
        }
    }

    QString error;
    const kx::FileItem previous = shell.kestrix3Datafile ? shell.kestrix3Datafile(app->identifier(), error) : kx::FileItem();
    if (!previous.isNull()) {
        QString importLog;
        // Emptied so that a text left by the lookup can't be shown as the reason the import
        // failed.
        error.clear();
        // Three outcomes follow: a failed import shows its error and goes on with the same
        // document, a declined one starts afresh, and an agreed one also brings in the files. An
        // unset confirmPreviousImport counts as declined.
        if (!document->importKX3Document(previous, error, importLog, app, false)) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error importing the data for ") + quoted(previous.name())
                                     + QStringLiteral("."),
                                 error, kLocationDropped);
        } else if (!shell.confirmPreviousImport || !shell.confirmPreviousImport(*document, previous, importLog)) {
            // Declined: a fresh document, and nothing the import put into the package.
            document = kestrixDocument::create();
            // The fresh document has no file yet. It takes over the package only if the discard
            // worked; otherwise the package is given up, and the later steps run as if none had
            // been made.
            if (!package.isNull()) {
                QString discardError;
                if (DataFolderPlaces::discardImport(package, true, discardError)) {
                    document->setFile(package);
                } else {
                    m_log.insertLog(discardError);
                    package = {};
                }
            }
            importLog = QStringLiteral("The Kestrix 3 data \"") + previous.nativePath() + QStringLiteral("\" was not imported.");
        } else {
            // Agreed: only now does anything of it go into the package.
            QString filesLog;
            document->importKX3Files(previous, error, filesLog, app);
            if (!filesLog.isEmpty())
                importLog += u'\n' + filesLog;
        }
        m_log.insertLog(importLog);
    }

    document->markAsDirty(0);
    // performSave is passed no document, so the host must hold the new one before the save.
    m_host.setDocument(document);
    m_saving.performSave(false);
    if (!package.isNull()) {
        const kx::ns::Handle native = Tarnkit::NSDocumentCreateFromFolderItem(&package);
        Tarnkit::NSDocument(m_host.window(), native);
        Tarnkit::NSDocument_addToRecentItems(native);
    }
    m_saving.updateWindowTitle();
    m_host.setSourceApp(app);
}

void documentStartView::toUploadOnly()
{
    close();
    m_controls.partialToolbar().setVisible(true);
    // This path doesn't show the sidebar; the toolbar and the panel start at the left edge and
    // take the window's whole width.
    m_controls.partialToolbar().setLeft(0);
    m_controls.partialToolbar().setWidth(m_host.window().width());
    m_controls.PagePanel1().setVisible(true);
    m_controls.PagePanel1().setValue(2);
    m_controls.PagePanel1().setLeft(0);
    m_controls.PagePanel1().setWidth(m_host.window().width());
    kx::ui::Window& window = m_host.window();
    window.setTitle(QStringLiteral("Kestrix Package Uploader"));
    // A window subtitle exists from macOS 11 on.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        window.setSubtitle(QStringLiteral("Drag DMGs, PKG and Zip files to upload them to Apple."));
    window.setMinimumSize(578, window.minimumHeight());
    m_saving.updateWindowTitle();
    m_host.setUploadOnlyMode();
    setNativeToolbarVisible(true);
    if (kx::ui::NativeToolbar* native = m_controls.scriptEditorToolbar1().nativeToolbar()) {
        // The higher index goes first. Removing item 0 first would move item 1 down to 0, and
        // removing index 1 would then take the item that began at index 2.
        native->removeItemAtIndex(1);
        native->removeItemAtIndex(0);
    }
}
