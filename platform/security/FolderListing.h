#pragma once

#include <QList>
#include <QString>

namespace kx::codesign {

// An item of a folder's listing. Whether it is a link or a folder comes with
// the listing itself, so a walk over a bundle's 10,000 items reads no item's
// status of its own.
struct ListedItem {
    QString name;
    bool link = false;
    bool folder = false;   // a real folder, not a link to one
};

// The folder's items, "." and ".." left out, in the order the system lists
// them; none when the folder cannot be read.
QList<ListedItem> listFolder(const QString& folder);
// The same, with `held` set to a descriptor of the folder listed, the
// caller's to close (-1 when it cannot be had).
QList<ListedItem> listFolder(const QString& folder, int& held);

} // namespace kx::codesign
