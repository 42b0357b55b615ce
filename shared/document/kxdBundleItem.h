// One file that a wrap adds into the application bundle: a typed view of one
// element dictionary of the bundle contents list. Changes through the view
// change that element, but mark no document: whoever edits an item calls the
// document's markAsDirty itself.
//
// An item with option bit 4 lives in the document package and its path is
// only a file name there. Such a path must be a plain name: an empty one,
// ".", "..", or one holding "/" or NUL names no file, so nothing outside the
// package is ever read or deleted for it.
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"

#include <memory>

class kxdBundleContents;

class kxdBundleItem : public DocumentDictionary {
public:
    // The bundle folder that receives the item.
    enum subFolderValues : qint64 {
        Resources = 0,  // Contents/Resources
        Contents = 1,   // Contents
        Helpers = 2,    // Contents/Helpers
        Frameworks = 3, // Contents/Frameworks
        MacOS = 4,      // Contents/MacOS
        PlugIns = 5,    // Contents/PlugIns
    };
    // Option bits.
    static constexpr quint64 kApplicationIcon = 1;
    static constexpr quint64 kLeftOutOfDebugWraps = 2;
    static constexpr quint64 kInsidePackage = 4;
    static constexpr quint64 kMainEntitlements = 8;
    static constexpr quint64 kNoMainEntitlementsOverride = 16;
    static constexpr quint64 kDoNotSign = 32;
    static constexpr quint64 kHardLinkWhenDebugging = 64;

    // Wraps (and retains) an element dictionary, or a new empty one. An
    // element that is no dictionary is not wrapped: the item then views a new
    // empty dictionary of its own.
    explicit kxdBundleItem(kx::ns::Object* element = nullptr,
                           const std::shared_ptr<kxdBundleContents>& parent = nullptr);

    QString path() const { return value(DocumentSettingsKeys::BundleContents::kPath).toString(); }
    void setPath(const QString& text);
    qint64 destination() const { return value(DocumentSettingsKeys::BundleContents::kDestination).toInt64(); }
    void setDestination(qint64 value);
    // Absent reads as 3 (web and App Store); 3 removes the key.
    quint64 channel() const;
    void setChannel(quint64 value);
    quint64 options() const { return quint64(value(DocumentSettingsKeys::BundleContents::kOptions).toInt64()); }
    void setOptions(quint64 bits);
    // The stored dictionary itself, or null.
    std::shared_ptr<Foundation::NSMutableDictionary> entitlements() const
    {
        return dictionaryValue(DocumentSettingsKeys::BundleContents::kEntitlements.key);
    }
    void setEntitlements(const std::shared_ptr<Foundation::NSDictionary>& value);
    QString rename() const { return value(DocumentSettingsKeys::BundleContents::kRename).toString(); }
    void setRename(const QString& text) { set(DocumentSettingsKeys::BundleContents::kRename, text); }
    QString iconLabel() const { return value(DocumentSettingsKeys::BundleContents::kIconLabel).toString(); }
    void setIconLabel(const QString& text) { set(DocumentSettingsKeys::BundleContents::kIconLabel, text); }

    // The item's file: for a package item the package's child (aliases
    // followed), none without a package or for a path that is no plain name;
    // otherwise the path as a native path. Raises kx::NilObjectException for
    // a package item without a list or whose list has no document.
    kx::FileItem file() const;
    // rename when set, else the last "/" component of path.
    QString displayName() const;
    // The last "/" component of path.
    QString actualName() const;
    // path up to and including its last "/"; cached until path changes.
    QString parentPath();

    // Deletes the package copy of a package item at once (not to the Trash);
    // the list is not changed. Nothing happens for other items.
    void removeItemFromDocument();
    // The workspace icon of the file (a path with "/") or of its extension;
    // asked once per wrapper and kept.
    kx::ns::Object* fileIcon();

    std::shared_ptr<kxdBundleContents> parent() const { return mparent.lock(); }
    void setParent(const std::shared_ptr<kxdBundleContents>& parent) { mparent = parent; }

    // Whether `name` is a plain file name that stays inside the folder it is
    // looked up in.
    static bool isPlainFileName(const QString& name);

private:
    kx::FileItem packageEntry() const;

    std::weak_ptr<kxdBundleContents> mparent;
    kx::ns::Ref<kx::ns::Object> mIcon;
    QString mparentPath;
};
