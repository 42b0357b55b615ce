// Copying one item into the application being processed with ditto and the
// run's copy options, as the contents import places added files.
#pragma once

#include "helper/edits/EditRun.h"

#include "platform/core/FileItem.h"

#include <QString>

namespace kxhelper::edits {

// Runs /usr/bin/ditto with the words of `arguments`, the source and the
// destination (an argument list; the logged command line shows the paths
// shell-escaped). With -LSC the command line is logged under "Copy Args"
// first; a success is logged under "Copy" with the destination's path inside
// the bundle. False with ditto's output in `errorText` otherwise; nothing is
// printed then. ditto merges into an existing folder, so callers copy to a
// fresh name.
bool copyfolderitem(const EditRun& run, const kx::FileItem& source, const kx::FileItem& destination,
                    const QString& arguments, QString& errorText);

// The same copy to a temporary `destination`; the "Copy" line names
// `shownAs`, the place the copy is moved to afterwards.
bool copyfolderitem(const EditRun& run, const kx::FileItem& source, const kx::FileItem& destination,
                    const kx::FileItem& shownAs, const QString& arguments, QString& errorText);

} // namespace kxhelper::edits
