// The editor's two checks against Apple's tools: Verify account (altool's
// provider query, judged by its exit status alone) and the team short-name
// lookup (the transporter found through xcrun or the active Xcode's
// Application Loader, then run in provider mode). Both run in the sheet's
// one tagged shell; one completion handler dispatches on the tag.
//
// The typed password goes to the tools as "@env:" and a variable set for
// that child only, so it stands in no argument list; the one logged command
// line keeps the documented text with the password masked.
#include "app/submission/accountviews/ASAccountEditor.h"

#include "app/submission/accounts/ASAccount.h"

#include "app/controls/small/shellWithTag.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/progress/jobs/ToolResults.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/MessageDialog.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kCheckAccount = QStringLiteral("checkAccount");
const QString kFindTransporter = QStringLiteral("find_iTMSTransporter");
const QString kProviderLookup = QStringLiteral("providerLookup");
const QString kLogPrefix = QStringLiteral("ASAccountEditor.syncShell.Completed ");
const QString kLocation = QStringLiteral("ASAccountEditor.syncShell.Completed");
const QString kXcodeAdvice = QStringLiteral(
    "Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" from the \"Xcode\" menu. "
    "Select \"Locations\" from the toolbar, and choose a version from the menu next to \"Command Line Tools\".");

bool sameCheck(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The password as the tools are given it: a reference to the child's environment.
QString passwordReference()
{
    return QStringLiteral("@env:") + ASAccount::kPasswordVariable;
}

QString quoted(const QString& value)
{
    QString text = value;
    text.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + text + u'\'';
}

} // namespace

void ASAccountEditor::runTool(const QString& program, const QStringList& arguments, bool withPassword)
{
    if (withPassword)
        msyncShell->setExtraEnvironment({{ASAccount::kPasswordVariable, mappleIDPassword->text()}});
    msyncShell->execute(program, arguments);
}

void ASAccountEditor::testButton_Action()
{
    mtestButton->setEnabled(false);
    mproviderLookupButton->setEnabled(false);
    mprogressVerify->setVisible(true);
    msyncShell->tag = kCheckAccount;
    runTool(QStringLiteral("xcrun"),
            {QStringLiteral("altool"), QStringLiteral("--list-providers"), QStringLiteral("-u"), mappleID->text(),
             QStringLiteral("-p"), passwordReference(), QStringLiteral("--output-format"), QStringLiteral("xml")},
            true);
}

void ASAccountEditor::providerLookupButton_Action()
{
    mproviderLookupButton->setEnabled(false);
    mtestButton->setEnabled(false);
    mproviderProgress->setVisible(true);
    mproviderInfo->setText(QStringLiteral("Asking Apple for Team names..."));
    msyncShell->tag = kFindTransporter;
    runTool(QStringLiteral("xcrun"), {QStringLiteral("-find"), QStringLiteral("iTMSTransporter")}, false);
}

void ASAccountEditor::syncShell_Completed()
{
    if (m_closed)
        return;
    const QString output = msyncShell->result();
    const int status = msyncShell->exitCode();
    const QString tag = msyncShell->tag.toString();
    if (sameCheck(tag, kCheckAccount))
        checkAccountCompleted(output, status);
    else if (sameCheck(tag, kFindTransporter))
        findTransporterCompleted(output, status);
    else if (sameCheck(tag, kProviderLookup))
        providerLookupCompleted(output, status);
    else
        restoreControls();
}

void ASAccountEditor::checkAccountCompleted(const QString& output, int status)
{
    if (status == 0) {
        mtestButton->setCaption(QStringLiteral("\u2705 Confirmed"));
        restoreControls();
        return;
    }
    QString error;
    if (const auto result = workplace::convertResultToDictionary(output, error)) {
        const auto record = workplace::extractErrorInformation(*result, QString());
        error = record ? record->message : workplace::kErrorUnableToProcessResult();
    } else {
        error = status == 72 ? kXcodeAdvice : output;
    }
    kx::MessageDialog box;
    box.message = QStringLiteral("There was an error checking your username and password\n\n") + QString::number(status)
        + QStringLiteral(": ") + error
        + QStringLiteral("\n\nPlease double check you're using the Apple ID attached to your developer account ")
        + QStringLiteral(" and that you're using the App-Specific password that Apple generated for you.")
        + QStringLiteral("\n\nPlease also check to make sure that Kestrix has access to the internet, and no firewalls "
                         "are blocking access to Apple's servers.");
    kx::ui::Interaction::current()->showMessageDialog(box, widget());
    if (m_closed)
        return;
    if (const auto parent = parentWindow.lock()) {
        if (auto* document = dynamic_cast<ShellDocumentWindow*>(parent.get()))
            document->logAppend(QStringLiteral("AccountEditor"),
                                QStringLiteral("Error while verifing account info ") + QString::number(status) + u' ' + output,
                                -1);
    }
    restoreControls();
}

void ASAccountEditor::findTransporterCompleted(const QString& output, int status)
{
    const QString answer = output.trimmed();
    if (status == 72) {
        Tarnkit::log(QStringLiteral("ASAccountEditor.syncShell.Completed Failed to find iTMSTransporter, asking for Xcode instead."));
        runTool(QStringLiteral("xcode-select"), {QStringLiteral("-p")}, false);
        return;
    }
    QString transporter;
    if (answer.right(15).compare(QStringLiteral("iTMSTransporter"), Qt::CaseInsensitive) == 0) {
        transporter = answer;
    } else {
        // The active developer folder: its Xcode's Application Loader. An
        // answer that is no existing absolute folder (an error text) has no
        // transporter, reported as a missing command.
        const QFileInfo developer(answer);
        const bool folder = QDir::isAbsolutePath(answer)
            && (developer.isDir() || QFileInfo(kx::system::folders::systemPath(answer)).isDir());
        if (!folder) {
            providerLookupCompleted(output, 127);
            return;
        }
        QString parent = answer;
        while (parent.endsWith(u'/') && parent.size() > 1)
            parent.chop(1);
        parent = parent.left(parent.lastIndexOf(u'/') + 1);
        transporter = parent + QStringLiteral("Applications/Application Loader.app/Contents/itms/bin/iTMSTransporter");
    }
    // A macOS path the machine does not hold as given lies under its system root.
    const QString program = QFileInfo::exists(transporter) ? transporter : kx::system::folders::systemPath(transporter);
    msyncShell->tag = kProviderLookup;
    ASAccount typed;
    typed.appleIDPassword = mappleIDPassword->text();
    Tarnkit::log(kLogPrefix
                 + typed.obscurePassword(quoted(transporter) + QStringLiteral(" -m provider -u ") + quoted(mappleID->text())
                                         + QStringLiteral(" -p ") + quoted(mappleIDPassword->text())
                                         + QStringLiteral(" -v critical")));
    runTool(program,
            {QStringLiteral("-m"), QStringLiteral("provider"), QStringLiteral("-u"), mappleID->text(), QStringLiteral("-p"),
             passwordReference(), QStringLiteral("-v"), QStringLiteral("critical")},
            true);
}

void ASAccountEditor::providerLookupCompleted(const QString& output, int status)
{
    const QString trimmed = output.trimmed();
    QStringList lines = trimmed.split(u'\n');
    if (status == 127) {
        Tarnkit::msgBoxError(QStringLiteral("There was an error looking up provider names"),
                             kXcodeAdvice + QStringLiteral("\n\n") + output, kLocation);
        restoreControls();
        return;
    }
    if (status != 0) {
        QString error;
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(QStringLiteral("ERROR:"), 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            // The text after "ERROR:" without its first character (the blank).
            const qsizetype keep = line.size() - (at + 1) - 6;
            error = keep > 0 ? line.right(keep) : QString();
            Tarnkit::log(kLogPrefix + line);
        }
        mproviderInfo->setText(QStringLiteral("\u26A0\uFE0F ") + error);
        if (error.trimmed().isEmpty())
            Tarnkit::msgBoxError(QStringLiteral("There was an error collecting the provider names and the response was in "
                                                "an unexpected format"),
                                 trimmed, kLocation);
        restoreControls();
        return;
    }
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty() || line.startsWith(u'[') || line.startsWith(u' ')
            || sameCheck(line, QStringLiteral("Provider listing:")))
            lines.removeAt(i);
    }
    mascProvider->RemoveAllRows();
    for (const QString& line : lines) {
        const QString row = line.trimmed();
        mascProvider->AddRow(row.mid(row.lastIndexOf(u' ') + 1));
    }
    if (rvalue && !rvalue->asc_provider.isEmpty()) {
        bool found = false;
        for (int index = 0; index < mascProvider->RowCount() && !found; ++index)
            found = sameCheck(mascProvider->RowValueAt(index), rvalue->asc_provider);
        if (!found)
            mascProvider->AddRow(rvalue->asc_provider);
    } else if (mascProvider->text().isEmpty() && mascProvider->RowCount() > 0) {
        mascProvider->setText(mascProvider->RowValueAt(0));
    }
    mproviderInfo->setText(QStringLiteral("Select a Team name from the Combo Box above."));
    restoreControls();
}

void ASAccountEditor::restoreControls()
{
    mtestButton->setEnabled(true);
    mproviderLookupButton->setEnabled(true);
    mprogressVerify->setVisible(false);
    mproviderProgress->setVisible(false);
}
