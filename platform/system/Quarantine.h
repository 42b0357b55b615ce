// The download quarantine of a file: what the platform keeps for
// the resource value "NSURLQuarantinePropertiesKey" of a file URL.
//
// Our layer stores it as the extended attribute "com.apple.quarantine"
// ("user.com.apple.quarantine" on Linux) in the form macOS uses for that
// attribute, four fields joined by ";":
//     <flags, 4 hex digits>;<seconds since 1970, 8 hex digits>;<agent name>;<event UUID>
// with the flags 0083 that a file downloaded by an application gets. The
// remaining properties (type, agent bundle identifier, origin address) belong
// to the system's quarantine event record, which this machine does not have;
// they are logged, not stored.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace kx::quarantine {

inline constexpr const char* kAttributeName = "com.apple.quarantine";

struct Properties {
    QString type = QStringLiteral("LSQuarantineTypeOtherDownload");
    QString agentName;
    bool isOwnedByCurrentUser = true;
    QString agentBundleIdentifier;
    QString originURL;
};

// Marks `item` (one name) beneath the held folder open at `folder`, opened
// without following a link (a link at the name is refused). False with the
// system's description in `error` when the attribute cannot be written (a
// file system without extended attributes, a file that vanished).
bool setPropertiesIn(int folder, const QString& item, const Properties& properties, QString& error);
// The same on the file open at `descriptor`: the mark goes on the file that
// was written, whatever its name leads to by now.
bool setPropertiesOn(int descriptor, const Properties& properties, QString& error);

} // namespace kx::quarantine
