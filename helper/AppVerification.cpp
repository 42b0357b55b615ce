// The check of the signed application: a policy assessment with spctl for an
// application bundle on the web channel, a strict signature display with
// codesign otherwise. Nothing here changes the application or ends the run; a
// rejection becomes one error record for the GUI.
//
// codesign's display only reads a signature: code changed after signing still
// displays and exits 0. So a codesign exit status of 0 is confirmed by the
// static validity check before the application counts as accepted.

#include "helper/App.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecStaticCode.h"
#include "shared/signing/SecurityKeychain.h"

#include "platform/core/Shell.h"
#include "platform/security/StaticCode.h"
#include "platform/security/StaticCodeStatus.h"

namespace {

const QString kKey = QStringLiteral("Verify");
const QString kRecordType = QStringLiteral("codeSigningIssues");

struct Check {
    QString program;
    QStringList options;
    QString label;
};

const Check kGatekeeper{QStringLiteral("/usr/sbin/spctl"),
                        {QStringLiteral("-vvv"), QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("exec")},
                        QStringLiteral("GateKeeper")};
const Check kCodesign{QStringLiteral("/usr/bin/codesign"),
                      {QStringLiteral("-d"), QStringLiteral("-vvv"), QStringLiteral("--strict")},
                      QStringLiteral("Codesign")};

// Strict validation with the symbolic-link restriction and the policy's
// architecture rules, as the system's assessment asks for them.
constexpr std::uint32_t kValidityFlags = 0x200000D0;
constexpr kx::security::OSStatus kResourceRulesInvalid = -67013;

QString quotedName(const kx::FileItem& file)
{
    return QLatin1Char('"') + file.name() + QLatin1Char('"');
}

// The record's message for a failed validity check.
QString validityMessage(kx::security::OSStatus status, const kx::FileItem& file)
{
    switch (status) {
    case kResourceRulesInvalid:
    case kx::codesign::errSecCSWeakResourceEnvelope:
        return QStringLiteral("v1 Singature, needs resigning on 10.9 or newer");
    case kx::codesign::errSecCSUnsigned:
        return quotedName(file) + QStringLiteral(" is not code signed.");
    case kx::codesign::errSecCSBadResource:
        return quotedName(file) + QStringLiteral(" has been tampered with since it was signed.");
    default:
        break;
    }
    return Security::SecCopyErrorMessageString(status);
}

} // namespace

void App::verifyApp()
{
    const std::shared_ptr<DocumentSourceApplication> source = document ? document->sourceApp : nullptr;
    const bool gatekeeper = document && document->channel() == 1 && source && source->isAppBundle();
    const Check& check = gatekeeper ? kGatekeeper : kCodesign;
    printMessage(kKey, QStringLiteral("Checking application against ") + check.label);

    const kx::FileItem file = appToProcess ? appToProcess->file() : kx::FileItem();
    if (file.isNull() || !file.exists()) {
        printMessage(kKey, QStringLiteral("Application is not where we thought it was"));
        return;
    }
    const QString path = file.nativePath();
    const QString command = check.program + QLatin1Char(' ') + check.options.join(QLatin1Char(' ')) + QLatin1Char(' ')
        + kx::FileItem::shellEscaped(path);

    const kx::ShellResult checked = kx::Shell().run(check.program, check.options + QStringList{path});
    const int exitStatus = checked.exitCode;
    const QString report = Tarnkit::replaceAllText(checked.output, path + QLatin1Char(':'), QString()).trimmed();

    if (exitStatus == 0 && gatekeeper) {
        printMessage(kKey, QStringLiteral("Accepted"));
        return;
    }

    // The static check confirms codesign's success and explains any failure;
    // it is made at most once.
    std::unique_ptr<Security::SecStaticCode> code;
    kx::security::OSStatus validity = 0;
    bool examined = false;
    const auto examine = [&] {
        if (examined)
            return;
        examined = true;
        code = Security::SecStaticCode::createWithPath(file);
        if (code)
            validity = kx::security::OSStatus(code->checkValidity(kValidityFlags));
    };
    if (exitStatus == 0) {
        examine();
        if (code && validity == 0) {
            printMessage(kKey, QStringLiteral("Accepted"));
            return;
        }
    }

    // Before notarization the assessment rejects a good Developer ID
    // signature: that is the expected verdict here, not a failure.
    if (exitStatus == 3 && Tarnkit::containsText(report, QStringLiteral("source=Unnotarized Developer ID"))) {
        printMessage(kKey, QStringLiteral("Not notarized yet, so the assessment rejects it, as expected: ") + report
                               + QLatin1Char('\n') + command);
        printMessage(kKey, QStringLiteral("Accepted (Unnotarized)."));
        return;
    }
    printMessage(kKey, QStringLiteral("Failed: ") + report + QLatin1Char('\n') + command);
    printMessage(kKey, report);

    examine();
    if (!code) {
        printMessage(kKey, QStringLiteral("no codesignature object"));
        return;
    }
    // The status names no link; the scan knows which ones leave the bundle,
    // and where it met none (a linked Contents/Resources), the check's own
    // lines name them.
    if (validity == kx::codesign::errSecCSInvalidSymlink
        && reportScanFindings(kRecordType, {QStringLiteral("Links outside bundle")}) == 0) {
        if (auto checked = kx::codesign::StaticCode::createWithPath(path)) {
            const QString above = file.parent().nativePath() + QLatin1Char('/');
            for (const QString& line : checked->validate(kValidityFlags).details)
                kxErrorObject::printError(-1, kRecordType, Tarnkit::replaceAllText(line, above, QString()), QString(), path);
        }
    }
    const qint64 recordCode = validity == 0 ? qint64(exitStatus) : qint64(validity);
    const QString message = validity == 0 ? report : validityMessage(validity, file);
    kxErrorObject::printError(recordCode, kRecordType, message, QString(), path);
}
