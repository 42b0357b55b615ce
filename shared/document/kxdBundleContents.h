// The files that a wrap adds into the application bundle: the document's
// "bundleContents" array, one dictionary per file, changed in place. Items
// are views made on demand; the list's changes mark no document except
// remove(), which marks it itself.
#pragma once

#include "shared/document/kxdBundleItem.h"

#include "shared/kit/NSMutableArray.h"

#include <memory>

class kestrixDocument;

class kxdBundleContents : public Foundation::NSMutableArray,
                          public std::enable_shared_from_this<kxdBundleContents> {
public:
    // Wraps (and retains) a stored array, or a new empty one.
    explicit kxdBundleContents(kx::ns::Object* array = nullptr);

    // A new view of the element at `index` (below count()).
    std::shared_ptr<kxdBundleItem> item(std::uint64_t index);
    // Adds the item's dictionary at the end and makes this list its parent.
    void append(const std::shared_ptr<kxdBundleItem>& item);
    // Removes the element equal to the item's dictionary and marks the
    // document; an item that is not in the list changes nothing. Raises
    // kx::NilObjectException, after the removal, when the document is gone.
    void remove(const kxdBundleItem& item);
    // The stored path of the first icon item, exactly as stored; empty when none.
    QString mainIconPath() const;
    // The first item whose rename, or whose path's last component after a
    // "/", equals `name` ignoring letter case; null when none.
    std::shared_ptr<kxdBundleItem> itemViaDisplayName(const QString& name);

    std::shared_ptr<kestrixDocument> parent() const { return mparent.lock(); }
    void setParent(const std::shared_ptr<kestrixDocument>& document) { mparent = document; }

private:
    std::weak_ptr<kestrixDocument> mparent;
};
