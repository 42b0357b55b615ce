#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

namespace kx::codesign {

// An item of a folder's listing. Whether it is a link or a folder comes with
// the listing itself, so a walk over a bundle's 10,000 items reads no item's
// status of its own.
struct ListedItem {
    QString name;
    bool link = false;
    bool folder = false;   // a real folder, not a link to one
    // Listed beneath a held folder only: the name as the system spells it,
    // and whether the item is a plain file, a link or a folder (nothing else
    // can match a seal).
    QByteArray native = {};
    bool regular = true;
};

// A listed folder kept open while its items wait to be read, so that each is
// opened by its name there instead of by its whole path again. `count` is
// how many are open, for the bound a walk keeps.
class HeldFolder {
public:
    HeldFolder(int fd, std::atomic<int>& count) : m_fd(fd), m_count(count) { ++m_count; }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();
    int fd() const { return m_fd; }

private:
    const int m_fd;
    std::atomic<int>& m_count;
};
using Held = std::shared_ptr<const HeldFolder>;

// The folder `name` beneath `parent` (AT_FDCWD for a path) opened with the
// extra open `flags` and held, counted in `count`; nothing when it cannot be
// opened or `most` are held already, and the caller then goes by paths.
Held holdFolder(int parent, const QByteArray& name, int flags, std::atomic<int>& count, int most);

// The folder's items, "." and ".." left out, in the order the system lists
// them; none when the folder cannot be read.
QList<ListedItem> listFolder(const QString& folder);
// The same, with `held` set to a descriptor of the folder listed, the
// caller's to close (-1 when it cannot be had).
QList<ListedItem> listFolder(const QString& folder, int& held);
// The held folder's items, with their native names and kinds; it stays held.
QList<ListedItem> listFolder(const HeldFolder& folder);

} // namespace kx::codesign
