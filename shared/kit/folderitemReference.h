// A remembered file or folder that is still found after the user has moved it
// or given it another name while the program runs.
//
// It holds the item's file reference URL, which answers wherever the item is
// now, with the path the item had when the reference was made as a fallback.
// A reference made for an item that does not exist yet, or with
// `useFixedPath`, holds the plain URL of the path and always stands for that
// path.
//
// Both programs hold their documents' and source applications' files this way.
// Every answer is worked out from the URL when asked; a reference is not
// changed after it is made.
#pragma once

#include "shared/bridge/OSObject.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

namespace kx::ns {
class Url;
}

class folderitemReference : public Foundation::OSObject {
public:
    // Wraps a URL object (a reference made this way has no original path and
    // does not fall back on one).
    explicit folderitemReference(kx::ns::Object* handle, bool retain = true);
    // A reference to `file`; raises kx::NilObjectException for a none item.
    folderitemReference(const kx::FileItem& file, bool useFixedPath);

    // The item at the current path; none when the item can no longer be found.
    virtual kx::FileItem folderitemValue() const;
    // Wherever a file item is expected: the same as folderitemValue.
    operator kx::FileItem() const { return folderitemValue(); }
    // The current path; empty when the item can no longer be found.
    virtual QString nativePath() const;
    // The name as the Finder shows it.
    virtual QString displayName() const;
    // The name in the file system.
    virtual QString name() const;
    // The folder that holds the item, as a reference that stands for that
    // folder's path; nullptr when the item cannot be examined.
    virtual std::shared_ptr<folderitemReference> parent() const;
    // Whether the item can be reached now; when not, `error` is the system's
    // reason (empty for a reference without a URL).
    virtual bool isValid(QString& error) const;

    // The item's path when the reference was made.
    QString originalPath;
    bool useFixedPath = false;

private:
    const kx::ns::Url* url() const;
    QString resourceText(const QString& key) const;
};
