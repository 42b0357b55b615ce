// The package tools window's Test and Result pages: the live query for the
// installed copies, the Trash option, the test installation through a
// privileged "do shell script", and the log lines.
#include "app/tools/packagetools/packageTools.h"
#include "app/tools/packagetools/packageToolsInstalledRow.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"

#include "shared/kit/FileOperations.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/Timer.h"
#include "platform/foundation/AppleScript.h"
#include "platform/foundation/String.h"
#include "platform/system/MetadataQuery.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QPointer>

namespace {

// A path as the window's rows show it: its macOS form, the home folder as "~".
QString shownPath(const QString& path)
{
    return Tarnkit::shortpath(kx::system::folders::macPath(path));
}

bool onOtherVolume(const kx::system::MetadataItem& item)
{
    return kx::system::folders::macPath(item.item.nativePath()).left(9).compare(QLatin1String("/Volumes/"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString packageTools::queryText(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QStringLiteral("kMDItemFSName == \"") + escaped +
           QStringLiteral("\" && kMDItemContentType == \"com.apple.application-bundle\"");
}

QString packageTools::installerCommand(const QString& packagePath)
{
    QString quoted = packagePath;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QStringLiteral("installer -store -pkg '") + quoted + QStringLiteral("' -target /");
}

// ---- the query ----

void packageTools::PagePanel1_Change()
{
    if (mPagePanel1->value() == 1) {
        minstalledApps->deleteAllItems();
        spotlightQueryStop();
        mSpotlightQuery1->setQueryText(queryText(mappname));
        mSpotlightQuery1->start();
        mspotlightQueryIsRunning = true;
        return;
    }
    spotlightQueryStop();
}

void packageTools::spotlightQueryStop()
{
    if (!mspotlightQueryIsRunning)
        return;
    mSpotlightQuery1->stop();
    mspotlightQueryIsRunning = false;
}

void packageTools::appendInstalledRow(const kx::system::MetadataItem& item)
{
    if (onOtherVolume(item))
        return;
    auto* row = new packageToolsInstalledRow();
    row->file(item.item);
    row->spotlightHandle = item.handle;
    minstalledApps->append(row, false);
}

void packageTools::SpotlightQuery1_Completed()
{
    minstalledApps->deleteAllItems();
    mSpotlightQuery1->disableUpdates();
    for (int i = 0; i < mSpotlightQuery1->resultCount(); ++i)
        appendInstalledRow(mSpotlightQuery1->result(i));
    mSpotlightQuery1->enableUpdates();
}

void packageTools::SpotlightQuery1_Changed(const QList<kx::system::MetadataItem>& added,
                                           const QList<kx::system::MetadataItem>& changed,
                                           const QList<kx::system::MetadataItem>& removed)
{
    mSpotlightQuery1->disableUpdates();
    for (const kx::system::MetadataItem& item : added)
        appendInstalledRow(item);
    const auto rowsOf = [this](std::int64_t handle) {
        QList<packageToolsInstalledRow*> rows;
        for (std::int64_t i = minstalledApps->count - 1; i >= 0; --i) {
            auto* row = dynamic_cast<packageToolsInstalledRow*>(minstalledApps->item(i));
            if (row && row->spotlightHandle == handle)
                rows << row;
        }
        return rows;
    };
    for (const kx::system::MetadataItem& item : removed)
        for (packageToolsInstalledRow* row : rowsOf(item.handle))
            minstalledApps->remove(row, false);
    for (const kx::system::MetadataItem& item : changed)
        for (packageToolsInstalledRow* row : rowsOf(item.handle))
            row->update();
    mSpotlightQuery1->enableUpdates();
}

// ---- the Trash option ----

void packageTools::trashInstalledCopies_Action()
{
    if (!mtrashInstalledCopies->value())
        return;
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Are you sure you want to move all the listed copies of the application to the Trash?");
    alert.informativeText = QStringLiteral(
        "The Apple installer will try to replace an existing copy before it installs the Application into the "
        "\"Applications\" folder. While these copies will be in the Trash, there is no pragmatic way to restore them to "
        "their original locations after. If you don't move them to the Trash, this Installer Tester will tell you which "
        "copy it replaced.");
    alert.buttons = {{QStringLiteral("Trash Existing copies")}, {QStringLiteral("Cancel")}};
    const std::weak_ptr<kx::ui::Window> self = guard();
    kx::ui::Interaction::current()->beginAlert(alert, widget(), [this, self](const kx::ui::AlertResult& result) {
        if (self.expired())
            return;
        if (result.response != kx::ui::ModalResponse::FirstButton)
            mtrashInstalledCopies->setValue(false);
    });
}

// ---- the test ----

void packageTools::RunInstaller_Action()
{
    if (minstallerPackage.isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("Installer seems to have disappeared on us."),
                             QStringLiteral("Reference to the installer is so invalid, we don't even know where it was"),
                             QStringLiteral("packageTools.RunInstaller.Action"));
        return;
    }
    addLog(QStringLiteral("// ------------------------------------------------- "));
    addLog(QStringLiteral("//    Testing the installer \"") + minstallerPackage.name() + QStringLiteral("\"."));
    addLog(QStringLiteral("//    at: ") + shownPath(minstallerPackage.parent().nativePath()));
    addLog(QString());
    mPagePanel1->setValue(2);
    mpageSwitcher->setSegmentEnabled(2, true);
    mpageSwitcher->setSegmentSelected(2, true);
    if (mtrashInstalledCopies->value()) {
        const std::int64_t count = minstalledApps->count;
        for (std::int64_t i = 0; i < count; ++i) {
            auto* row = dynamic_cast<packageToolsInstalledRow*>(minstalledApps->item(i));
            if (!row || !row->file() || !row->file()->exists())
                continue;
            const QString path = row->file()->nativePath();
            QString error;
            const kx::FileItem trashed = Tarnkit::moveToTrash(*row->file(), error);
            if (trashed.isNull())
                addLog(QStringLiteral("Trash Error: ") + error);
            else
                addLog(QStringLiteral("Trashed: ") + shownPath(path) + QStringLiteral(" -> ") + shownPath(trashed.nativePath()));
        }
    }
    mdelayedInstaller->setMode(kx::Timer::Mode::Single);
}

void packageTools::delayedInstaller_Action()
{
    const QString command = installerCommand(installerPackage().nativePath());
    const kx::ns::AppleScript script = kx::ns::AppleScript::shellScriptWithAuthorization(command, QString());
    const kx::ns::AppleScript::Outcome outcome = script.execute();
    if (!outcome.result) {
        addLog(QStringLiteral("Failed to execute the Apple Script: ") + QLatin1Char('\n') + script.source() + QLatin1Char('\n'));
        addLog(QStringLiteral("Error: ") + (outcome.errorInfo ? outcome.errorInfo->description() : QString()));
        return;
    }
    const QString text = kx::ns::AppleScript::stringValue(outcome.result.get());
    for (QString piece : text.split(u'\n')) {
        const qsizetype at = piece.indexOf(QLatin1String("installer: "));
        if (at >= 0)
            piece.remove(at, 11);
        addLog(piece.trimmed());
    }
}

void packageTools::addLog(const QString& text)
{
    const QString inserted = text + QLatin1Char('\n');
    const QString shown = mlogViewer->text();
    const int start = std::clamp(mlogViewer->selectionStart(), 0, int(shown.size()));
    const int length = std::clamp(mlogViewer->selectionLength(), 0, int(shown.size()) - start);
    mlogViewer->setText(shown.left(start) + inserted + shown.mid(start + length));
    mlogViewer->setSelectionStart(start + int(inserted.size()));
    if (!mlog)
        mlog = std::make_shared<windowLog>();
    mlog->append(text);
}

bool packageTools::Event_CancelClose(bool appQuitting)
{
    spotlightQueryStop();
    if (!appQuitting && mcloseAnimation->shouldAnimate()) {
        mcloseAnimation->animate();
        return true;
    }
    return false;
}
