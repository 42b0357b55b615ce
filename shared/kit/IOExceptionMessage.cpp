/*
 * Turns a failed file operation into text for the user in two steps: IOExceptionExplain picks a
 * case and its base text, then IOExceptionFinish fills in the program's name and appends the
 * failure's error number. IOExceptionMessageMake runs both in that order. The choice looks first
 * at the failure's own message and then at its error number; only a refusal met by a code-signed
 * program with a known file goes on to probe, which touches the file itself. The functions at the
 * end hand out the localised texts, from which several of the explanations are taken.
 */
#include "shared/kit/IOExceptionMessage.h"

#include "platform/core/CLocale.h"
#include "shared/kit/ApplicationInfo.h"

#include "platform/core/ByPath.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/LocalizedText.h"

#include <cerrno>
#include <cstring>

namespace Tarnkit {

namespace {

// Placeholders in angle brackets are matched letter for letter, so a changed spelling would reach
// the user unfilled. IOExceptionFinish fills <appName> and probe fills <errorCode>; <fileName>,
// <fileAction> and <fileType> are left for the caller.
constexpr kx::LocalizedText actionCreate("Tarnkit.kIOExceptionDialogActionCreate", "create");
constexpr kx::LocalizedText buttonOpenSystemPreferences("Tarnkit.kIOExceptionDialogButtonOpenSystemPreferences",
                                                        "Open \"System Preferences\"");
constexpr kx::LocalizedText buttonShowFile("Tarnkit.kIOExceptionDialogButtonShowFile", "Show \"<fileName>\"");
constexpr kx::LocalizedText explainationAppNeedsCodeSigning(
    "Tarnkit.kIOExceptionDialogExplainationAppNeedsCodeSigning",
    "This copy of <appName> needs code signing, please contact author.");
constexpr kx::LocalizedText explainationIncorrectFilePermissions(
    "Tarnkit.kIOExceptionDialogExplainationIncorrectFilePermissions",
    "The permissions on the file prevent <appName> from using it. Please contact the owner of the file or use "
    "\"Accessmend\" to fix permissions problems.");
constexpr kx::LocalizedText explainationMacOSPrivacySecurity(
    "Tarnkit.kIOExceptionDialogExplainationMacOSPrivacySecurity",
    "macOS Security denied access to the file. In System Preferences \u2192 Privacy \u2192 Files and Folders, "
    "select the checkboxes under the \"<appName>\" heading.");
constexpr kx::LocalizedText explainationUnknownReasonErrNoNil(
    "Tarnkit.kIOExceptionDialogExplainationUnknownReasonErrNoNil",
    "Unknown reason, and trying to get more information came up with nothing (errno=nil).");
constexpr kx::LocalizedText explainationUnknownReasonUnkownCode(
    "Tarnkit.kIOExceptionDialogExplainationUnknownReasonUnkownCode", "Unknown errno: <errorCode>,");
constexpr kx::LocalizedText dialogMessage("Tarnkit.kIOExceptionDialogMessage",
                                          "<appName> is unable to <fileAction> the <fileType> file \"<fileName>\"");
constexpr kx::LocalizedText captionDocument("Tarnkit.kCaptionDocument", "document");

// Asks the system why it refused the file by writing the probe attribute. A
// write that goes through proves nothing, and the attribute is taken off again
// so that no trace is left on the user's file; a refused write tells by its
// own error number.
IOExceptionExplanation probe(const kx::FileItem& file)
{
    const QString name = QString::fromLatin1(kWritableTestAttribute);
    KX_BY_PATH("the probe asks why the system refused the file: opening it would fail the same way, so no descriptor can be had")
    const auto written = kx::xattr::set(file.nativePath(), name, QByteArrayLiteral("test"),
                                        kx::xattr::WriteMode::Any, kx::xattr::Links::NoFollow);
    KX_BY_PATH_END
    if (written) {
        // The removal needs the same name and the same NoFollow as the write, or it would look for
        // the attribute on a link's target instead of the link. Its result is ignored: the
        // explanation is already settled by the successful write.
        KX_BY_PATH("the probe's own attribute taken off the file it was just written on")
        kx::xattr::remove(file.nativePath(), name, kx::xattr::Links::NoFollow);
        KX_BY_PATH_END
        return {IOExceptionCase::ProbeErrNoNil, kIOExceptionDialogExplainationUnknownReasonErrNoNil()};
    }
    // This is the number of the refused attribute write, which can differ from the number of the
    // failure being explained.
    const int error = written.error().error;
    if (error == EPERM)
        return {IOExceptionCase::Privacy, kIOExceptionDialogExplainationMacOSPrivacySecurity()};
    // Both numbers can end up in the finished text. With a failure of 1 and a probe refused with
    // 13, the English text becomes "Unknown errno: 13," here and "Unknown errno: 13, errorCode: 1"
    // after IOExceptionFinish.
    return {IOExceptionCase::ProbeUnknown,
            kIOExceptionDialogExplainationUnknownReasonUnkownCode().replace(QLatin1String("<errorCode>"),
                                                                            QString::number(error))};
}

} // namespace

IOExceptionExplanation IOExceptionExplain(const kx::IOException& failure, const kx::FileItem& file)
{
    // A message of the failure's own wins over every number below, so such a failure never causes
    // a probe, not even with error 1.
    if (!failure.message().isEmpty())
        return {IOExceptionCase::OwnMessage, failure.message()};
    switch (failure.errorNumber()) {
    case 1:
        // Signing is asked about before the file, so an unsigned program gets this answer without
        // anything being written to the file.
        if (!infoIsCodeSigned())
            return {IOExceptionCase::NeedsCodeSigning, kIOExceptionDialogExplainationAppNeedsCodeSigning()};
        // Must come before probe, which needs a path to write to. This text is fixed English, not
        // a localised one.
        if (file.isNull())
            return {IOExceptionCase::SecurityIntervention, QStringLiteral("macOS Security intervention")};
        return probe(file);
    case 13:
        // A 13 (EACCES) is put down to the file's permissions directly, without a probe.
        return {IOExceptionCase::Permissions, kIOExceptionDialogExplainationIncorrectFilePermissions()};
    default:
        return {IOExceptionCase::SystemText, kx::systemErrorText(failure.errorNumber())};
    }
}

// Works on a copy and replaces every "<appName>", also one inside a failure's own message. The
// number is appended last, whichever case chose the text.
QString IOExceptionFinish(const QString& baseText, const kx::IOException& failure)
{
    QString text = baseText;
    text.replace(QLatin1String("<appName>"), infoLocalizedAppName());
    return text + QStringLiteral(" errorCode: ") + QString::number(failure.errorNumber());
}

QString IOExceptionMessageMake(const kx::IOException& failure, const kx::FileItem& file)
{
    return IOExceptionFinish(IOExceptionExplain(failure, file).baseText, failure);
}

// These accessors return the text with its placeholders still in it. The explanations above call
// them without a language and so get the current one.
QString kIOExceptionDialogActionCreate(const QString& language) { return actionCreate.text(language); }
QString kIOExceptionDialogButtonOpenSystemPreferences(const QString& language)
{
    return buttonOpenSystemPreferences.text(language);
}
QString kIOExceptionDialogButtonShowFile(const QString& language) { return buttonShowFile.text(language); }
QString kIOExceptionDialogExplainationAppNeedsCodeSigning(const QString& language)
{
    return explainationAppNeedsCodeSigning.text(language);
}
QString kIOExceptionDialogExplainationIncorrectFilePermissions(const QString& language)
{
    return explainationIncorrectFilePermissions.text(language);
}
QString kIOExceptionDialogExplainationMacOSPrivacySecurity(const QString& language)
{
    return explainationMacOSPrivacySecurity.text(language);
}
QString kIOExceptionDialogExplainationUnknownReasonErrNoNil(const QString& language)
{
    return explainationUnknownReasonErrNoNil.text(language);
}
QString kIOExceptionDialogExplainationUnknownReasonUnkownCode(const QString& language)
{
    return explainationUnknownReasonUnkownCode.text(language);
}
QString kIOExceptionDialogMessage(const QString& language) { return dialogMessage.text(language); }
QString kCaptionDocument(const QString& language) { return captionDocument.text(language); }

} // namespace Tarnkit
