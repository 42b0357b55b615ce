// The file-error dialog: the explanation of a failed file operation with the
// way out that fits it — show the file, open the system's privacy settings,
// write to the publisher, or go on. Shown through the kit's dialog service.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

#include <QString>

class QObject;

namespace Tarnkit {

// `fileAction` is the verb of the message ("create", "Copy", …); `location`
// the reporting class and method, for the log line and the mail to the
// publisher. With `showCancel` the cancel button shows; with a parent window
// the dialog is a sheet on it. True only when the user chose Continue.
bool IOExceptionDialogShow(const kx::IOException& failure, const kx::FileItem& file, const QString& fileAction,
                           const QString& location, bool showCancel, QObject* parentWindow = nullptr);

// Every word with its first letter in upper case ("property list" → "Property List").
QString titleCase(const QString& text);

} // namespace Tarnkit
