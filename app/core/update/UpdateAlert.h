// The error alert of the update engine (the standard error alert with a
// message, an explanation, the reporting location and optionally a file to
// reveal). The GUI installs its alert at start-up; until then, and in the
// console helper, the alert's texts go to the log. Tests install a recorder.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>

namespace UpdateAlert {

struct Alert {
    QString message;
    QString explanation;
    QString location;
    kx::FileItem file;   // offered for revealing when it exists
};

using Handler = std::function<void(const Alert& alert)>;

// An empty handler puts the log back.
void setHandler(Handler handler);
// Returns when the alert is dismissed.
void msgBoxError(const QString& message, const QString& explanation, const QString& location,
                 const kx::FileItem& file = {});

} // namespace UpdateAlert
