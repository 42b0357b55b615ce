// Items looked at by their last name from their folder, held open while
// neighbouring items share it: a lookup by a whole path walks every folder on
// its way again, which for a bundle's deep paths is most of the cost of a
// status read or a mode change. The folder is reached as the whole path would
// reach it (links on the way followed), so an answer is the whole path's.
#pragma once

#include <QByteArray>

namespace kx {

class LeafLookup {
public:
    LeafLookup() = default;
    LeafLookup(const LeafLookup&) = delete;
    LeafLookup& operator=(const LeafLookup&) = delete;
    ~LeafLookup();

    // The descriptor of the folder holding `path` (an encoded file name),
    // with `leaf` set to its last name; -1 when the path has no plain last
    // name ("/", "x/", "..") or its folder does not open, and the caller
    // should look at the whole path.
    int folderOf(const QByteArray& path, QByteArray& leaf);

private:
    QByteArray m_folder;
    int m_descriptor = -1;
    bool m_held = false;
};

} // namespace kx
