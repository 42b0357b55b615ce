// The pre-flight check launch: a header, one result row per area that applies
// to this document and source application (in the order the checks run), and
// a new checking thread that gets those rows and starts.
#include "app/document/runs/documentRuns.h"

#include "app/progress/rows/documentRunHost.h"

#include "app/document/preflight/checkingRow.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/foundation/Runtime.h"
#include "platform/system/Volume.h"
#include "platform/ui/windows/Window.h"

#include <optional>

namespace {

kx::ns::Object* iconForFile(const QString& path)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {path}));
}

kx::ns::Object* iconForFileType(const QString& type)
{
    return AppKit::NSImageForFileType(type);
}

// The icon of the installed Xcode, or the missing-item picture.
kx::ns::Object* toolsPicture()
{
    const auto* workspace = AppKit::Workspace::sharedWorkspace();
    const kx::ns::Ref<kx::ns::Url> xcode =
        workspace ? workspace->URLForApplicationWithBundleIdentifier(QStringLiteral("com.apple.dt.Xcode")) : nullptr;
    return xcode ? iconForFile(xcode->path()) : icons::missing();
}

// A stored "To folder" path names a folder only when it is absolute and holds
// no NUL: a relative one would depend on the program's current folder.
std::optional<kx::FileItem> storedFolder(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return std::nullopt;
    return kx::FileItem(path);
}

} // namespace

void documentRuns::performChecking()
{
    const std::shared_ptr<kestrixDocument> doc = document();
    // The window offers the check only with a source application.
    if (!doc || !doc->sourceApp)
        return;
    m_host.rowProgress().setVisible(true);
    m_host.sharedLog()->resetTimer();
    TWStackView& list = m_host.myProgressList();
    if (!workplace::dontClearProgress())
        list.deleteAllItems();
    progressAddHeader(kestrixDocument::channelDisplayName(qint64(doc->channel())));
    m_host.buildPage(5);

    auto thread = std::make_shared<kx4CheckingThread>();
    m_host.setMaChecka(thread);
    kx4CheckingWindow link;
    link.listener = m_host.listenerReference();
    link.lifetime = m_host.window().guard();
    link.busyIndicator = &m_host.busyIndicator();
    link.log = m_host.sharedLog();
    link.document = doc;
    thread->scriptEditor(link);

    const bool bundle = doc->sourceApp && doc->sourceApp->isAppBundle();
    const quint64 channel = doc->channel();

    // A row below the row made last; `checked` rows go to the thread.
    const auto addRow = [&](const QString& identifier, const QString& title, kx::ns::Object* picture,
                            const QString& help, bool checked = true, const QString& detail = {}) {
        auto* row = new checkingRow();
        list.insert(list.lastIndex + 1, row, false);
        row->configure(identifier, title, picture, help, detail);
        if (checked)
            thread->UIElements.append(row);
    };

    addRow(QStringLiteral("Tools"), QStringLiteral("Code signing and Packing tools"), toolsPicture(),
           QStringLiteral("troubleshooting/issuesTools.html"));

    std::optional<kx::FileItem> destination;
    const quint64 options = doc->destination ? doc->destination->value(QStringLiteral("options")).toUInt64() : 0;
    if (!Tarnkit::hasBitSet(options, 1)) {
        if (doc->sourceApp && !doc->sourceApp->file().isNull())
            destination = doc->sourceApp->file().parent();
    } else {
        const QString path = doc->destination->value(QStringLiteral("path")).toString();
        destination = storedFolder(path);
        if (!destination) {
            list.append(new progressMessage(QStringLiteral("Destination path is invalid"), path, icons::stop()), false);
        }
    }
    if (destination && !destination->isNull()) {
        QString error;
        const kx::FileItem volume = Tarnkit::volume(*destination, error);
        if (!volume.isNull()) {
            const auto mounted = kx::system::Volume::containing(volume.nativePath());
            addRow(QStringLiteral("destinationDisk"), mounted ? mounted->name() : volume.name(),
                   iconForFile(volume.nativePath()), QStringLiteral("troubleshooting/issuesDisk.html"));
        } else {
            addRow(QString(), QStringLiteral("Destination Volume"), icons::stop(), QString(), false,
                   QStringLiteral("Error connecting to the destination volume: ") + error);
        }
        addRow(QStringLiteral("destinationFolder"), QStringLiteral("Folder \"") + destination->name() + QStringLiteral("\""),
               destination->exists() ? iconForFile(destination->nativePath()) : icons::missing(),
               QStringLiteral("troubleshooting/issuesFolder.html"));
    }

    if (bundle)
        addRow(QStringLiteral("bundleStructure"), QStringLiteral("Bundle Structure"), iconForFileType(QStringLiteral("app")),
               QStringLiteral("troubleshooting/issuesBundleStructure.html"));
    addRow(QStringLiteral("info.plist"), QStringLiteral("Information Property List"),
           iconForFileType(QStringLiteral("plist")), QStringLiteral("troubleshooting/issuesPlist.html"));
    addRow(QStringLiteral("codesigning"), QStringLiteral("Code signing"), icons::keychainCertificateStd(),
           QStringLiteral("troubleshooting/issuesCertificates.html"));
    QString profileError;
    const qint64 profileAnswer = doc->profiles ? qint64(doc->profiles->willInstallProfileForChannel(qint64(channel), profileError)) : 0;
    if (profileAnswer == 1 || profileAnswer == 2)
        addRow(QStringLiteral("provisionProfile"), QStringLiteral("Provision Profile"),
               iconForFileType(QStringLiteral("provisionprofile")), QStringLiteral("troubleshooting/issuesPlist.html"));
    if (doc->usesEntitlements())
        addRow(QStringLiteral("entitlements"), QStringLiteral("Entitlements"), AppKit::NSImage_withName(QStringLiteral("NSSecurity")),
               QStringLiteral("troubleshooting/issuesEntitlements.html"));
    if (bundle)
        addRow(QStringLiteral("icnsfile"), QStringLiteral("Application Icon"), iconForFileType(QStringLiteral("icns")),
               QStringLiteral("troubleshooting/issuesIcons.html"));
    addRow(QStringLiteral("executables"), QStringLiteral("Executable files"),
           iconForFileType(QStringLiteral("com.apple.mach-o-binary")), QStringLiteral("troubleshooting/issuesExecutables.html"));
    if (bundle)
        addRow(QStringLiteral("symLinks"), QStringLiteral("Symbolic Links"), iconForFileType(QStringLiteral("public.symlink")),
               QStringLiteral("troubleshooting/issuesSymbolicLinks.html"));
    addRow(QStringLiteral("packin"), QStringLiteral("Packing"), iconForFileType(QStringLiteral("pkg")),
           QStringLiteral("troubleshooting/issuesArchives.html"));
    if (bundle && channel != 8)
        addRow(QStringLiteral("submission"),
               channel == 1 ? QStringLiteral("Notarization && Apple's malware checking") : QStringLiteral("App Store Submission"),
               channel == 2 ? AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.apple.AppStore"))
                            : AppKit::NSImage_withName(QStringLiteral("GateKeeper")),
               QStringLiteral("troubleshooting/issuesAppleSubmission.html"));

    thread->start();
}
