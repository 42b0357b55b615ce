// The row "submission": whether an archive of this document can go to Apple.
// It restates the signing and packing verdicts of the earlier rows, reads the
// submission account's password from the keychain, tests its form and asks
// Apple's service, through altool, whether the account's credentials work.
//
// The account is the run's own copy, taken with the document copy on the
// main thread: the shared list of accounts belongs to the main thread, which
// may edit it while this thread reads. The keychain read fills the copy only.
//
// The password never travels: altool gets a reference to the keychain item
// and reads the password itself, so no argument list, log line or record of
// this row holds it.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/progress/jobs/ToolResults.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "platform/core/ToolResolver.h"

#include <QProcess>

#include <unistd.h>

namespace {

// Turns the verdicts left by the signing and packing checks, together with a live test of the
// account, into the messages of one row. takeSubmissionAccount has to run first, since it leaves
// the account copy that checkSubmissionAccount works on. That method goes through the keychain,
// checkSubmissionPassword and runSubmissionTool in this order and gives up at the first failure.
// The other steps of checkSubmission post their findings whatever the account test says, unless a
// stop of the run ends the row. Both codesign verdicts must be final before checkSubmission
// starts.
const QString kSubmissionFunction = QStringLiteral("kx4CheckingThread.checkSubmission");

// The leading comma is there because this text is joined directly to a problem text that ends
// without a full stop. checkSubmissionPassword replaces "<account/>" with the account's name, so
// any wording of this text has to keep that mark letter for letter.
constexpr kx::LocalizedText kCorrectAppSpecificPassword{
    "kx4CheckingThread.kCaptionCorrectAppSpecificPassword",
    ", please select \"Packing\" from the sidebar, scroll down to \"Submit to Apple\", then click on the \"Edit\" "
    "button next to \"<account/>\" and enter in the App-Specific password."};
constexpr kx::LocalizedText kPasswordNotAppSpecific{
    "kx4CheckingThread.kCaptionEnteredPasswordDoesNotAppearToAnAppSpecificPassword",
    "The entered password does not appear to be an \"App-Specific password\""};
constexpr kx::LocalizedText kPasswordBlank{"kx4CheckingThread.kCaptionTheAccountPasswordIsBlank",
                                           "The account password is blank"};

// Four groups of four characters joined by single hyphens.
bool hasAppSpecificForm(const QString& password)
{
    // Four groups of four and three hyphens make 19 characters, and four parts mean exactly three
    // hyphens. The size test also keeps the positions below in range.
    if (password.size() != 19 || password.split(QLatin1Char('-')).size() != 4)
        return false;
    // Pins the hyphens to their places: "abcd-efgh-ijkl-mnop" passes, while "abc-defgh-ijkl-mnop"
    // has the right length and number of parts but fails at position 4. The characters inside the
    // groups are not looked at.
    for (const qsizetype position : {4, 9, 14}) {
        if (password.at(position) != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

// The text still contains the "<account/>" mark; the caller puts the name in.
QString kx4CheckingThread::kCaptionCorrectAppSpecificPassword()
{
    return kCorrectAppSpecificPassword();
}

QString kx4CheckingThread::kCaptionEnteredPasswordDoesNotAppearToAnAppSpecificPassword()
{
    return kPasswordNotAppSpecific();
}

QString kx4CheckingThread::kCaptionTheAccountPasswordIsBlank()
{
    return kPasswordBlank();
}

// Leaves no account when the document has no submission settings, when the id is blank and when no
// account is found for it. checkSubmissionAccount reports all of these alike, as an account that
// is required.
void kx4CheckingThread::takeSubmissionAccount()
{
    // Cleared first, so that the early returns below cannot leave the account of a previous call
    // in place.
    submissionAccount = nullptr;
    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdSubmission> submission = checked ? checked->submission() : nullptr;
    if (!submission)
        return;
    // A blank id names no account, even one stored without an id.
    const QString ID = submission->appleAccountID();
    if (ID.trimmed().isEmpty())
        return;
    // Copies the object, not just the pointer; storing the found pointer itself would leave both
    // threads working on one account.
    if (const std::shared_ptr<ASAccount> found = ASAccount::findAccountViaID(ID))
        submissionAccount = std::make_shared<ASAccount>(*found);
}

// Returns true only for a password of the app-specific form. Otherwise it posts one message, for
// the first problem found, and returns false even when that message is a mere caution.
bool kx4CheckingThread::checkSubmissionPassword(const QString& password, const QString& accountName)
{
    QString problem;
    bool serious = true;
    // Surrounding blanks are tested first. A password of three spaces is therefore reported for
    // its extra spaces, and a good one pasted with a line break is not mistaken for one of the
    // wrong form because it has 20 characters.
    if (password != password.trimmed()) {
        problem = QStringLiteral("This password contains extra spaces at the end or beginning");
    } else if (password.isEmpty()) {
        problem = kCaptionTheAccountPasswordIsBlank();
    } else if (!hasAppSpecificForm(password)) {
        problem = kCaptionEnteredPasswordDoesNotAppearToAnAppSpecificPassword();
        serious = false;
    } else {
        return true;
    }
    QString correction = kCaptionCorrectAppSpecificPassword();
    correction.replace(QStringLiteral("<account/>"), accountName);
    addError(serious ? QStringLiteral("Submission Account Error") : QStringLiteral("Submission Account Warning"),
             problem + correction, serious ? FindingLevel::stop : FindingLevel::caution,
             QStringLiteral("kx4CheckingThread.checkSubmissionPassword"));
    return false;
}

// Failures to run come back as exit codes in the manner of a shell, 127 for a tool that did not
// start and 137 for one that crashed, so the caller has a single path for them. A stop of the run
// leaves through the Stopped exception instead.
kx4CheckingThread::ToolRun kx4CheckingThread::runSubmissionTool(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(kx::tools::resolve(QStringLiteral("/usr/bin/xcrun")));
    process.setArguments(arguments);
    process.setProcessEnvironment(kx::tools::childEnvironment());
    // Errors and normal output share one stream, so the single read at the end gets both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Like every tool of the program, out of reach of the terminal's signals.
    if (kx::Shell::childrenLeadOwnGroups())
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(-1))
        return {127, process.errorString()};
    // With its input closed, a tool that asks a question meets the end of input instead of waiting
    // for an answer that nobody gives.
    process.closeWriteChannel();
    // The run waits for the tool, but a stop of the run ends the tool too.
    while (!process.waitForFinished(50)) {
        // waitForFinished also returns false when the process is already over, not only after its
        // 50 ms. Without this test the loop would then never end.
        if (process.state() == QProcess::NotRunning)
            break;
        if (stopRequested()) {
            // kill() returns before the child is gone, and the throw destroys the local QProcess,
            // so the child's end is awaited first.
            process.kill();
            process.waitForFinished(-1);
            throw Stopped{};
        }
    }
    const QString output = QString::fromUtf8(process.readAll());
    // After a crash exitCode() means nothing, so a fixed 128 + 9 = 137 stands in, whatever ended
    // the process.
    if (process.exitStatus() == QProcess::CrashExit)
        return {128 + 9, output};
    return {process.exitCode(), output};
}

void kx4CheckingThread::checkSubmission()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdCodeSigning> signing = checked ? checked->codesigning() : nullptr;
    const std::shared_ptr<kxdPacking> packing = checked ? checked->packing() : nullptr;
    const std::shared_ptr<kxdSubmission> submission = checked ? checked->submission() : nullptr;
    if (!signing || !packing || !submission)
        throw kx::NilObjectException(QStringLiteral("The document has no signing, packing or submission settings."));
    const quint64 channel = checked->channel();

    // 1. The application's signing.
    if (!codesignAppSeemsOkay) {
        addError(QStringLiteral("Application code signing appears to have a problem"),
                 QStringLiteral("Please check and correct any errors with the \"Code signing\" section."),
                 FindingLevel::stop, kSubmissionFunction);
    } else if (channel == 1 && !Tarnkit::hasBitSet(signing->hardenRuntime(), 1)) {
        // Asked on channel 1 only; on the other channels a disabled hardened runtime does not
        // matter here.
        addError(QStringLiteral("Hardened Runtime is disabled"),
                 QStringLiteral("Please select \"Hardened\" from the left hand sidebar before trying again."),
                 FindingLevel::stop, kSubmissionFunction);
    } else {
        addUIMessageAndCheck(QStringLiteral("Application code signing appears to be okay"), kSubmissionFunction);
    }

    // 2. The archives.
    if (!packing->packTheApp()) {
        // Asked before the verdict, because checkPacking may have lowered that for the same
        // reason. The user is then told to choose a format rather than to look for packing errors.
        addError(QStringLiteral("Submission to Apple requires the application be sent via an archive"),
                 QStringLiteral("Please click on \"Packing\" in the sidebar and select either \"Zip File\", "
                                "\"Installer\" or \"DMG File\" in the \"Packing\" section."),
                 FindingLevel::stop, kSubmissionFunction);
    } else if (!codesignPKGSeemsOkay) {
        // Disabled auto-pack alone leads here too when no disk image is chosen, as checkPacking
        // lowers the verdict for it.
        addError(QStringLiteral("Packing appears to have a problem"),
                 QStringLiteral("Please check and correct any errors with the \"Packing\" section of the \"Results\"."),
                 FindingLevel::stop, kSubmissionFunction);
    } else {
        addUIMessageAndCheck(QStringLiteral("Packing settings seem to be good"), kSubmissionFunction);
    }

    // 3. The account.
    checkSubmissionAccount();

    // 4. Automatic submission.
    if (!Tarnkit::hasBitSet(submission->autoSubmit(), channel)) {
        // The channel's value serves as its own bit: a setting of 3 covers channels 1 and 2, while
        // channel 8 finds its bit unset and gets this note.
        addError(QStringLiteral("Auto submission to Apple is disabled"),
                 QStringLiteral("Each archive needs to be manually submitted after creation, or enable \"Auto-Submit\" "
                                "on the \"Packing\" pane."),
                 FindingLevel::note, kSubmissionFunction);
    }
}

// Every path that returns posts one message. A refused password has already had its own from
// checkSubmissionPassword, so that path adds nothing and altool is not started.
void kx4CheckingThread::checkSubmissionAccount()
{
    const std::shared_ptr<ASAccount> account = submissionAccount;
    if (!account) {
        addError(QStringLiteral("Submission account required"),
                 QStringLiteral("Please select or add a Submission account, by clicking on \"Packing\" in the sidebar, "
                                "scrolling down to \"Submit to Apple\" and selecting an option from the menu next to "
                                "\"Developer Account\"."),
                 FindingLevel::stop, kSubmissionFunction);
        return;
    }
    QString keychainError;
    // Has to come before the password check, which reads the appleIDPassword filled in here.
    if (!account->keychainGet(keychainError)) {
        addError(QStringLiteral("Unable to check account password"),
                 QStringLiteral("An error occurred while trying to read the password from the keychain \"")
                     + account->keychainIdentifier() + QStringLiteral("\", \"") + keychainError
                     + QStringLiteral("\"."),
                 FindingLevel::stop, kSubmissionFunction);
        return;
    }
    if (!checkSubmissionPassword(account->appleIDPassword, account->name))
        return;

    // altool reads the password from the keychain item itself.
    const ToolRun run = runSubmissionTool({QStringLiteral("altool"), QStringLiteral("--list-providers"),
                                           QStringLiteral("-u"), account->appleID, QStringLiteral("-p"),
                                           QStringLiteral("@keychain:") + account->keychainIdentifier(),
                                           QStringLiteral("--output-format"), QStringLiteral("xml")});
    if (run.exitCode == 0) {
        addUIMessageAndCheck(QStringLiteral("Account username and password appear to be valid"), kSubmissionFunction);
        return;
    }
    QString reason;
    QString conversionError;
    // The output is tried as a dictionary whatever the exit code. Only when that fails does code
    // 72 get its hint, and anything else is shown as raw output, which is how the text of a tool
    // that did not start can reach the user.
    if (const auto result = workplace::convertResultToDictionary(run.output, conversionError)) {
        const std::shared_ptr<kxErrorObject> error = workplace::extractErrorInformation(*result, QString());
        // A dictionary in which no error is found still gives a general reason instead of a null
        // access.
        reason = error ? error->message : workplace::kErrorUnableToProcessResult();
    } else if (run.exitCode == 72) {
        reason = QStringLiteral("Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" "
                                "from the \"Xcode\" menu. Select \"Locations\" from the toolbar, and choose a version "
                                "from the menu next to \"Command Line Tools\".");
    } else {
        reason = run.output;
    }
    addError(QStringLiteral("Failed to validate username and password"),
             QString::number(run.exitCode) + QStringLiteral(" \"") + reason
                 + QStringLiteral("\" , please select \"Packing\" from the sidebar, scroll down to ")
                 + QStringLiteral("\"Submit to Apple\", then click on the \"Edit\" button next to \"") + account->name
                 + QStringLiteral("\" and check the settings."),
             FindingLevel::stop, kSubmissionFunction);
}
