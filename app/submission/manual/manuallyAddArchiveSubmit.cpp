// The sheet's submission side: the channel, the send button's conditions
// with the two required markers, the receipt box, the bundle-identifier
// history, the signing-identity list, the disk-image conversion and signing,
// and the job record that the send button files at the top of the document
// window's progress list.
#include "app/submission/manual/manuallyAddArchive.h"

#include "app/submission/manual/archiveInfo.h"

#include "app/controls/small/requiredIcon.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/icons.h"
#include "app/core/services/sharedStrings.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"
#include "shared/signing/signingTools.h"

#include "platform/core/Shell.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QFileInfo>
#include <QMap>

namespace {

// The Open handler reads the history under this key and the Close handler writes it, so a changed
// key would leave the stored identifiers unread.
const QString kHistoryKey = QStringLiteral("manuallyAddArchive.bundleidentifierComboBox");
// Tag of the diagnostics row in the signing list. The team rows carry a certificate or nothing, so
// this text is how signingIdentity_Change tells the command from an identity.
const QString kDiagnosticsTag = QStringLiteral("diagnostics");
constexpr int kMarkerGap = 12;

// Callers take a null result as "no usable identity in this row", which is how the prompt row and
// the rows of unusable certificates are refused.
std::shared_ptr<certificateProxy> proxyOf(const kx::Variant& tag)
{
    return tag.toObject<certificateProxy>();
}

} // namespace

// ---- the channel and the send button ----

void manuallyAddArchive::setChannel(int value)
{
    // Kept for later steps: buildCodesigningList picks the certificate kind by it and
    // submitButton_Action picks the first job. The signing list is not rebuilt here, so the
    // channel has to be set before that list is built.
    mchannel = value;
    if (value == 1) {
        submitButton().setCaption(sharedStrings::kCaptionNotarize());
    } else if (value == 2) {
        submitButton().setCaption(kCaptionSendToStore());
        // Channel 2 takes no receipt, so the box goes and the group gives up its 20 points. The
        // height is taken from its current value, which assumes a single call with 2 for each
        // sheet.
        hasReceipt().setVisible(false);
        groupSubmit().setHeight(groupSubmit().height() - 20);
    }
}

// Starts from enabled and lets each condition only switch it off, so the order of the tests does
// not affect the result. There is no early return, because the later blocks also show or hide the
// markers and resize the controls beside them.
void manuallyAddArchive::updateSendButton()
{
    bool enabled = true;
    if (groupProgress().visible())
        enabled = false;
    if (mhasError)
        enabled = false;
    requiredIcon& account = reqIcon(0);
    account.visible(!accountSelector().selectedAccount());
    // The selector ends before the marker while that shows, and otherwise extends over the
    // marker's place. With the selector at 100 and a marker from 400 to 420, the width is 400 - 12
    // - 100 = 288 with the marker and 420 - 100 = 320 without it.
    const int accountEdge = account.visible() ? account.left() - kMarkerGap : int(Tarnkit::right(account));
    accountSelector().setWidth(accountEdge - accountSelector().left());
    if (account.visible())
        enabled = false;
    // Blanks count as empty. While the group is hidden its fields do not block sending, since
    // submitButton_Action then takes both values from the selected application.
    if (groupManualAppInfo().visible()) {
        if (bundleIdentifierComboBox().text().trimmed().isEmpty())
            enabled = false;
        if (bundleVersionField().text().trimmed().isEmpty())
            enabled = false;
    }
    // A signing identity is demanded only while the group shows, the same condition under which
    // submitButton_Action signs.
    if (groupCodeSigning().visible()) {
        bool valid = false;
        kx::ui::PopupMenu& popup = signingIdentity();
        const int row = popup.selectedRowIndex();
        if (row < 0) {
            enabled = false;
        } else {
            const kx::Variant tag = popup.RowTag(row);
            // A selected row is not enough: the prompt, an unusable certificate and the
            // diagnostics row give no certificate, so they keep the button off and the marker on.
            if (proxyOf(tag))
                valid = true;
            else
                enabled = false;
        }
        requiredIcon& identity = reqIcon(1);
        identity.visible(!valid);
        popup.setWidth(identity.position() - popup.left());
    }
    submitButton().setEnabled(enabled);
}

// Switches the sheet between sending a file and asking for the result of an earlier upload.
// setChannel hides this box for channel 2, so the unticked caption needs just the notarize
// wording.
void manuallyAddArchive::hasReceipt_Action(kx::ui::CheckBox& sender)
{
    const bool ticked = sender.value();
    // The 30 extra points make room for the receipt field, shown or hidden in the next step.
    groupSubmit().setHeight(ticked ? 110 : 80);
    uploadReceipt().setVisible(ticked);
    submitButton().setCaption(ticked ? kCaptionCheckForResults() : sharedStrings::kCaptionNotarize());
    updateLayout();
}

// ---- the bundle-identifier history ----

void manuallyAddArchive::bundleIdentifierComboBox_Open(kx::ui::ComboBox& sender)
{
    // Without a stored array the reference is null and no rows are added. Entries that are not
    // strings are skipped instead of ending the loop.
    if (const kx::ns::Ref<kx::ns::Array> history = kx::ns::UserDefaults::standard().arrayForKey(kHistoryKey))
        for (std::uint64_t i = 0; i < history->count(); ++i)
            if (const auto* text = dynamic_cast<const kx::ns::String*>(history->objectAtIndex(i).get()))
                sender.AddRow(text->description());
}

void manuallyAddArchive::bundleIdentifierComboBox_Close(kx::ui::ComboBox& sender)
{
    const QString typed = sender.text().trimmed();
    if (typed.isEmpty())
        return;
    // The new identifier goes first and the rows already in the box follow in their order. With
    // rows a and b, typing c stores c, a, b.
    QList<kx::ns::Ref<kx::ns::Object>> entries{kx::ns::String::make(typed)};
    for (int i = 0; i < sender.RowCount(); ++i) {
        // A known identifier returns before anything is written, so the stored list keeps its
        // order and gains no duplicate.
        if (Tarnkit::sameText(sender.RowValueAt(i), typed))
            return;
        entries << kx::ns::String::make(sender.RowValueAt(i));
    }
    kx::ns::UserDefaults::standard().setObject(kx::ns::Array::make(entries), kHistoryKey);
}

// ---- the signing identity ----

void manuallyAddArchive::buildCodesigningList()
{
    // Layout of the list: the prompt in row 0, a separator, one row for each team with a fitting
    // certificate, another separator and the diagnostics command. Clearing first lets the list be
    // built again without doubling its rows.
    kx::ui::PopupMenu& popup = signingIdentity();
    popup.RemoveAllRows();
    popup.AddRow(QStringLiteral("Select signing identity"));
    popup.AddSeparator();
    if (kx::ns::Object* stop = icons::stop())
        Tarnkit::rowNSImage(popup, 0, kx::ns::handleOf(AppKit::NSImageCloneWithSize(stop, 16, 16)));
    Security::SecCertificateList certificates = Security::codesigningCertificatesSorted();
    // Runs from the end, because removeAt moves the later entries down; going forward, the entry
    // after a removed one would be skipped.
    for (qsizetype i = certificates.size() - 1; i >= 0; --i) {
        const QString issuer = certificates[i]->issuedBy();
        // Both names are compared in full, so a certificate of another issuer, such as a
        // self-signed one, is dropped before the teams are formed.
        if (issuer != QLatin1String("Developer ID Certification Authority")
            && issuer != QLatin1String("Apple Worldwide Developer Relations Certification Authority"))
            certificates.removeAt(i);
    }
    QMap<QString, std::shared_ptr<codesigningTeam>> teams;
    for (const auto& certificate : certificates) {
        const QString key = certificate->subjectOrganizationFull();
        // The subscript inserts a null pointer for a new key, and the reference lets the block
        // below fill that very entry. Certificates with the same full organization thus share one
        // team.
        std::shared_ptr<codesigningTeam>& team = teams[key];
        if (!team) {
            team = codesigningTeam::create(codesigningTeam::Build::Application, codesigningTeam::Listening::quiet);
            // ID and name come from the first certificate met for the organization; later ones
            // just add themselves through setCert.
            team->ID = certificate->subjectOrganizationalUnit();
            team->name = certificate->subjectOrganization();
        }
        team->setCert(certificate);
    }
    // QMap keeps its keys in ascending order.
    for (auto it = teams.cbegin(); it != teams.cend(); ++it) {
        const std::shared_ptr<codesigningTeam>& team = it.value();
        // Channel 1 takes the Developer ID application certificate and any other value the store
        // installer certificate.
        const std::shared_ptr<certificateProxy> proxy = mchannel == 1 ? team->developerIDApplication : team->appStoreInstaller;
        // A team that lacks the certificate for this channel gets no row, even if it holds the
        // other kind.
        if (!proxy)
            continue;
        // Status 0 and 1 are selectable. With another status the row still appears with its
        // message, help tag and stop icon, but has an empty tag, so choosing it leaves the send
        // button off.
        const bool usable = proxy->status() == 0 || proxy->status() == 1;
        popup.AddRow(team->name + QStringLiteral(" - ") + proxy->statusMessage,
                     usable ? kx::Variant::fromObject(proxy) : kx::Variant());
        const int row = popup.RowCount() - 1;
        if (kx::ns::Object* picture = usable ? icons::keychainIcon() : icons::stop())
            Tarnkit::rowNSImage(popup, row, kx::ns::handleOf(AppKit::NSImageCloneWithSize(picture, 16, 16)));
        Tarnkit::rowHelpTag(popup, row, proxy->helpTag);
    }
    popup.AddSeparator();
    popup.AddRow(QStringLiteral("Code signing diagnostics..."), kx::Variant(kDiagnosticsTag));
    // Ends on the prompt, so no identity is preselected and the user has to choose one.
    popup.setSelectedRowIndex(0);
}

bool manuallyAddArchive::signingIdentity_MouseDown(kx::ui::PopupMenu& sender, int, int)
{
    // Remembered before the menu changes the selection, since signingIdentity_Change sees just the
    // new row and needs the old one to go back to.
    signingListIndexPreClick = sender.selectedRowIndex();
    return false;
}

void manuallyAddArchive::signingIdentity_Change(kx::ui::PopupMenu& sender)
{
    updateSendButton();
    const int row = sender.selectedRowIndex();
    // For an identity or the prompt the work is done once the button is updated; what follows is
    // for the diagnostics row.
    if (row < 0 || sender.RowTag(row).toString() != kDiagnosticsTag)
        return;
    // The log window's function may be unset. Then nothing is shown, but the selection is still
    // put back.
    if (const auto& show = WindowRegistry::instance().log.show)
        show(QStringLiteral("Code signing diagnostics"), signingTools::codesigningDiagnostics(nullptr));
    // The diagnostics row acts as a command, not a choice, so the row selected before the press
    // returns.
    sender.setSelectedRowIndex(signingListIndexPreClick);
}

// ---- the disk image ----

bool manuallyAddArchive::convertDMGfile()
{
    // Returns true only after the tool has succeeded and archive->file names the new image.
    // Cancelling, choosing the original or a failed conversion gives false and leaves
    // archive->file as it was.
    kx::ui::SavePanel panel;
    if (const FileTypes1::FileType* dmg = FileTypes1::DMG())
        panel.allowedFileTypes = {dmg->UTI};
    panel.message = Tarnkit::infoLocalizedAppName()
                   + QStringLiteral(" needs to convert this DMG, please choose a location to create the converted version. ")
                   + QStringLiteral("Do not try to overwrite the original DMG!");
    const kx::FileItem given = archive->file;
    // The dot is part of the literal, so "Tool.dmg" is proposed as "Tool (converted).dmg", a name
    // that differs from the original's.
    panel.nameFieldStringValue = Tarnkit::nameWithoutExtension(given.name()) + QStringLiteral(" (converted).")
                                 + Tarnkit::nameExtension(given.name());
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return false;
    const kx::ui::PanelResult chosen = interaction->runSavePanel(panel, widget());
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return false;
    const kx::FileItem target(chosen.paths.first());
    // Canonical paths: a link or "." in the chosen path must not hide the original.
    const QString canonicalGiven = QFileInfo(given.nativePath()).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, as a new target usually doesn't.
    // So the folder is resolved and the name appended: /tmp/x.dmg becomes /private/tmp/x.dmg.
    const QString canonicalTarget = QFileInfo(QFileInfo(target.nativePath()).absolutePath()).canonicalFilePath()
                                    + QLatin1Char('/') + target.name();
    // If the original cannot be resolved, its canonical path is empty and just the plain paths are
    // compared.
    if (target.nativePath() == given.nativePath() || (!canonicalGiven.isEmpty() && canonicalTarget == canonicalGiven)) {
        kx::MessageDialog box;
        box.message = QStringLiteral("Please choose another location to create the converted DMG at.\n\n"
                                     "Please do not try to replace the uncompressed DMG with the compressed version as this fails.");
        interaction->showMessageDialog(box, widget());
        return false;
    }
    kx::Shell shell;
    // Error output is merged into the result, so the message box below can show what the tool
    // reported.
    shell.setOutput(kx::Shell::Output::Merged);
    shell.setCommandText(QStringLiteral("/usr/bin/hdiutil convert ") + given.shellPath() + QStringLiteral(" -format UDZO -o ")
                         + target.shellPath());
    // Program and arguments go separately, with native paths, so a space in a file name does not
    // split an argument. The command text above spells out the same call and has to be changed
    // along with it. UDZO is the zlib-compressed image format.
    const kx::ShellResult result = shell.run(QStringLiteral("/usr/bin/hdiutil"),
                                             {QStringLiteral("convert"), given.nativePath(), QStringLiteral("-format"),
                                              QStringLiteral("UDZO"), QStringLiteral("-o"), target.nativePath()});
    if (result.exitCode != 0) {
        Tarnkit::msgBoxError(QStringLiteral("There was an error converting the DMG file."), result.output,
                             QStringLiteral("manuallyAddArchive.convertDMGfile"));
        return false;
    }
    // Switched only after success; signing and the job record then work on the converted image.
    archive->file = target;
    return true;
}

bool manuallyAddArchive::codesignDMGFile()
{
    kx::ui::PopupMenu& popup = signingIdentity();
    const std::shared_ptr<certificateProxy> proxy =
        popup.selectedRowIndex() >= 0 ? proxyOf(popup.RowTag(popup.selectedRowIndex())) : nullptr;
    // codesign accepts a certificate's SHA-1 fingerprint as the identity. It picks one
    // certificate, where a name could match several.
    const QString fingerprint = proxy ? proxy->sha1FingerPrint() : QString();
    kx::Shell shell;
    shell.setOutput(kx::Shell::Output::Merged);
    shell.setCommandText(QStringLiteral("/usr/bin/codesign --force --sign \"") + fingerprint + QStringLiteral("\" ")
                         + archive->file.shellPath());
    // Without --force, codesign refuses a file that already has a signature.
    const kx::ShellResult result = shell.run(QStringLiteral("/usr/bin/codesign"),
                                             {QStringLiteral("--force"), QStringLiteral("--sign"), fingerprint, archive->file.nativePath()});
    if (result.exitCode != 0) {
        Tarnkit::msgBoxError(QStringLiteral("There was an error code signing the DMG file."), result.output,
                             QStringLiteral("manuallyAddArchive.codesignDMGFile"));
        return false;
    }
    return true;
}

// ---- the send button ----

void manuallyAddArchive::submitButton_Action(kx::ui::PushButton&)
{
    if (!archive)
        return;
    std::shared_ptr<kxdProgressArchive> record;
    if (Tarnkit::sameText(format, QStringLiteral("dmg"))) {
        record = std::make_shared<kxdProgressDMGAlreadyMade>();
        // Conversion comes before signing because it writes a new file, and that file is the one
        // to be signed. If either step fails or is cancelled, the sheet stays open and no job is
        // filed.
        if (!archive->isCompressed && !convertDMGfile())
            return;
        if (groupCodeSigning().visible() && !codesignDMGFile())
            return;
    } else {
        record = std::make_shared<kxdProgressArchive>();
    }
    // Read only now, since the conversion may have replaced archive->file.
    const kx::FileItem file = archive->file;
    record->identifier = file.name();
    record->submissionAccount = accountSelector().selectedAccount();
    if (groupManualAppInfo().visible()) {
        record->bundleIdentifier = bundleIdentifierComboBox().text();
        // An index of -1 or one past the end fails this test, and the record then keeps its
        // initial identifier and version.
        record->bundleVersion = bundleVersionField().text();
    } else if (selectedApplicationIndex >= 0 && std::size_t(selectedApplicationIndex) < archive->applications.size()) {
        const archiveApplication& app = *archive->applications[std::size_t(selectedApplicationIndex)];
        record->bundleIdentifier = app.identifier;
        record->bundleVersion = app.versionString;
    }
    record->setFilePath(file.nativePath());
    record->file = file;
    record->channel = quint64(mchannel);
    // Text left in the field after the box was unticked is ignored.
    if (hasReceipt().value())
        record->submissionReceipt = uploadReceipt().text();
    // The channel is tested first, so a receipt can't turn a channel 2 job into a status check.
    // Otherwise a receipt means asking for the result, and a ticked box with an empty field still
    // leads to a new submission.
    if (mchannel == 2) {
        record->setCurrentJob(kxdProgressItem::submit);
        record->setCurrentTask(kxdProgressItem::readyToSubmit);
        record->displayStatus = kxdProgressItem::kCaptionReadyToSubmit.text();
    } else if (!record->submissionReceipt.isEmpty()) {
        record->setCurrentJob(kxdProgressItem::checkStatus);
        record->setCurrentTask(kxdProgressItem::readyToCheck);
        record->displayStatus = kxdProgressItem::kCaptionReadyToCheckAnalysis.text();
    } else {
        record->setCurrentJob(kxdProgressItem::submit);
        record->setCurrentTask(kxdProgressItem::readyToSubmit);
        record->displayStatus = kxdProgressItem::kCaptionReadyToNotarize.text();
    }
    if (scriptEditor) {
        scriptEditor->insertProgressRow(0, record);
        // Without a document the record keeps its initial setting. The page is built last, when
        // the record has its final values.
        if (const std::shared_ptr<kestrixDocument> document = scriptEditor->document())
            record->submissionLogCompleteAppleResponse = Tarnkit::hasBitSet(document->submission()->options(), 4);
        scriptEditor->buildPage(5);
    }
    Close();
}
