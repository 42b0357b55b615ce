// NSURL: an absolute URL; file URLs keep their path separately so that a path
// with spaces or "%" survives the trip through URL text.
//
// A file reference URL ("file:///.file/id=<device>.<inode>") stands for an
// item rather than a path: it holds the item (kx::system::ItemHandle) and
// answers the item's path of the moment, empty once the item is lost.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <QUrl>

#include <memory>

namespace kx::system {
class ItemHandle;
}

namespace kx::ns {

class Url : public Object {
public:
    // A file URL of an absolute path; a folder's URL ends in "/".
    static Ref<Url> fileURLWithPath(const QString& path, bool isDirectory = false);
    // Nil when the text is not a valid URL.
    static Ref<Url> URLWithString(const QString& text);

    // The resource keys getResourceValue answers.
    static inline const QString kNameKey = QStringLiteral("NSURLNameKey");
    static inline const QString kLocalizedNameKey = QStringLiteral("NSURLLocalizedNameKey");
    static inline const QString kParentDirectoryURLKey = QStringLiteral("NSURLParentDirectoryURLKey");

    QString absoluteString() const { return QString::fromUtf8(m_url.toEncoded()); }
    bool isFileURL() const { return m_url.isLocalFile(); }
    // The decoded path, without the trailing "/" of a folder URL. A file
    // reference URL answers its item's current path, empty when it is lost.
    QString path() const;
    // The path's last component ("/" for the root); empty for no path.
    QString lastPathComponent() const;
    const QUrl& url() const { return m_url; }

    // The reference form of an existing item's file URL; nil for an item that
    // is not there or a URL that is not a file URL. A reference answers itself.
    Ref<Url> fileReferenceURL() const;
    bool isFileReferenceURL() const { return m_item != nullptr; }
    // The path form: a reference's item where it is now (nil when it is lost),
    // a file URL itself, nil for any other URL.
    Ref<Url> filePathURL() const;

    // The file URL with every symbolic link in its path resolved (the
    // item's real path); this URL itself when the path cannot be resolved (a
    // missing item, a dangling or looping link) or is no file URL.
    Ref<Url> URLByResolvingSymlinksInPath() const;

    // Whether the item can be reached now; when not, `error` says why. A lost
    // item is named by where it was last seen.
    bool checkResourceIsReachableAndReturnError(Ref<Error>& error) const;
    // One resource value of the item. A key this URL does not know answers true
    // with a nil value; a missing item answers false with the error. The parent
    // of the root is nil.
    bool getResourceValue(Ref<Object>& value, const QString& key, Ref<Error>& error) const;

    bool isEqual(const Object* other) const override;
    QString description() const override { return absoluteString(); }

private:
    Url(QUrl url, std::shared_ptr<system::ItemHandle> item = nullptr);
    QString lostItemPath() const;
    QUrl m_url;
    std::shared_ptr<system::ItemHandle> m_item;
};

} // namespace kx::ns
