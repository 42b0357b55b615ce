// The error alert of the update engine: the kit's standard error box
// (Tarnkit::msgBoxError: a message, an explanation, the reporting location and
// optionally a file to reveal). Tests install a recorder in its place.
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

// An empty handler puts the kit's error box back.
void setHandler(Handler handler);
// Returns when the alert is dismissed.
void msgBoxError(const QString& message, const QString& explanation, const QString& location,
                 const kx::FileItem& file = {});

} // namespace UpdateAlert
