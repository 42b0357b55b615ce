// What a window or control accepts when something is dropped on it: files of
// the types given to AcceptFileDrop, text, pictures, raw data of given types.
//
// A file type is "????" (any file or folder), a uniform type identifier, or a
// file-type name the program registered, which the type-name resolver
// (TypeNames.h) expands into identifiers and extensions. A dragged file
// matches when its type (what it is on disk; for an item that does not exist,
// the type of its extension) is or conforms to one of the identifiers, or when
// its extension is one of the extensions, letter case ignored. A folder
// matches only types that folders have (public.folder, a bundle's type …) or
// an extension the type name lists. Names are expanded when a drag is tested,
// so a resolver registered after AcceptFileDrop still counts.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>
#include <QStringList>

class QMimeData;

namespace kx::ui {

class DragItem;

class DropTypes {
public:
    void AcceptFileDrop(const QString& type);
    void acceptTextDrop() { m_text = true; }
    void acceptPictureDrop() { m_picture = true; }
    void acceptRawDataDrop(const QString& type);
    // Accepts nothing again.
    void clear();

    bool acceptsFiles() const { return !m_fileTypes.isEmpty(); }
    bool isEmpty() const;

    // Whether a file of that path matches one of the accepted file types.
    bool acceptsFile(const QString& path) const;
    bool acceptsFile(const kx::FileItem& file) const { return !file.isNull() && acceptsFile(file.nativePath()); }

    // Whether the drag carries something accepted: a matching file in any of
    // its items, or accepted text, picture or raw data.
    bool accepts(const DragItem& drag) const;
    bool accepts(const QMimeData& data) const;

private:
    QStringList m_fileTypes;
    QStringList m_rawTypes;
    bool m_text = false;
    bool m_picture = false;
};

} // namespace kx::ui
