// What xattr -c and chmod -N do to one item, given the names the item holds
// (listed once), and both done over a tree in one walk: the cleaning of a
// bundle runs `xattr -rc` and `chmod -RN` over the same ten thousand items,
// and each listed every item's attributes again only to find its own.
#pragma once

#include "platform/core/ExtendedAttributes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx::tools {

using StoredNames = Expected<QList<QByteArray>, xattr::Failure>;

// xattr -c on `file`: every macOS attribute among `stored` removed. The
// messages of what failed, in xattr's words (without its "xattr: ").
QStringList removeUserAttributes(const QString& file, xattr::Links links, const StoredNames& stored);

// chmod -N on `file`: the ACLs among `stored` removed (both tried when the
// item could not be listed, so that the failure is told). The message of the
// first failure in chmod's words, line end included; empty when it went well.
QString removeAcls(const QString& file, const StoredNames& stored);

// What one of the tools would have written and its exit status.
struct ToolWrites {
    int status = 0;
    QByteArray written;
};

// `xattr -rc <folder>` and `chmod -RN <folder>` in one walk of the tree, each
// item listed once, its items several at once: what each tool would have
// written (in the order it would have) and its status. The walk's listing is
// looked at `partItems` items at a time, only those held.
struct TreeClearing {
    ToolWrites attributes;
    ToolWrites acls;
};
TreeClearing clearAttributesAndAclsOfTree(const QString& folder, std::size_t partItems = 8192);

} // namespace kx::tools
