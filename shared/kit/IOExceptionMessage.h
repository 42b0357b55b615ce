// Words a user can act on for a failed file operation, and the localisable
// texts of the file-error dialog (whose dialog itself is the GUI's).
//
// The explanation is the failure's own message when it has one; otherwise a
// text chosen by its system error number. A refusal (EPERM) of a signed
// program is told apart by trying to write a probe attribute on the file: when
// that is refused too, macOS privacy protection is the likely cause. Every
// explanation ends in " errorCode: " and the error number.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

#include <QString>

namespace Tarnkit {

// The probe attribute; it is removed again at once when its write succeeds.
inline constexpr const char* kWritableTestAttribute = "com.tarnwell.writableTest";

// The explanation of `failure`, which concerned `file` (none allowed).
QString IOExceptionMessageMake(const kx::IOException& failure, const kx::FileItem& file);

// The base text of the explanation before "<appName>" is filled and the error
// number appended, and which of the cases chose it; the dialog sets its
// buttons by the case.
enum class IOExceptionCase { OwnMessage, NeedsCodeSigning, SecurityIntervention, Privacy, ProbeUnknown,
                             ProbeErrNoNil, Permissions, SystemText };
struct IOExceptionExplanation {
    IOExceptionCase reason;
    QString baseText;
};
IOExceptionExplanation IOExceptionExplain(const kx::IOException& failure, const kx::FileItem& file);
// "<appName>" filled in, " errorCode: <n>" appended.
QString IOExceptionFinish(const QString& baseText, const kx::IOException& failure);

// Localisable texts ("Tarnkit.k…"), in the given language (empty: the current one).
QString kIOExceptionDialogActionCreate(const QString& language = {});
QString kIOExceptionDialogButtonOpenSystemPreferences(const QString& language = {});
QString kIOExceptionDialogButtonShowFile(const QString& language = {});
QString kIOExceptionDialogExplainationAppNeedsCodeSigning(const QString& language = {});
QString kIOExceptionDialogExplainationIncorrectFilePermissions(const QString& language = {});
QString kIOExceptionDialogExplainationMacOSPrivacySecurity(const QString& language = {});
QString kIOExceptionDialogExplainationUnknownReasonErrNoNil(const QString& language = {});
QString kIOExceptionDialogExplainationUnknownReasonUnkownCode(const QString& language = {});
QString kIOExceptionDialogMessage(const QString& language = {});
QString kCaptionDocument(const QString& language = {});

} // namespace Tarnkit
