// Where a symbolic link of the scanned item points, and whether that lies
// inside what was scanned. The destination is resolved fully ("." and empty
// fields dropped, every ".." applied wherever it stands), so a text such as
// a/../../../x cannot look as if it stayed inside while it leaves.
#pragma once

#include <QString>

namespace kxhelper::checks {

// The destination as an absolute, normalised path: an absolute destination is
// normalised as it is; a relative one is taken from the folder that holds the
// link (the link's full path without its last field). ".." at the top of the
// file system stays at "/". An empty destination gives the link's folder.
QString resolveLinkDestination(const QString& linkFullPath, const QString& destination);

// True when the absolute path lies inside the scanned item. For a scanned
// folder (a bundle) that is the folder itself or anything below it; for a
// single file, anything below the folder that holds it (`rootPath`, which
// ends in "/"). Letter case is ignored, as the platform's file system does.
bool liesInsideScan(const QString& path, const QString& rootPath, const QString& rootName, bool rootIsFolder);

} // namespace kxhelper::checks
