// Where the release goes, as the document's "destination" section stores it:
// the one reading of its "options" bits, "path" and "subFolderName" that the
// pre-flight check, the wrap launch, the document's queries, the release-folder
// rule and the helper's copy share. A document without the section reads as
// neither bit set, so the release goes beside the application.
//
// Not every reader asks the same of the path: the checks before a run and the
// document's queries take only an absolute one as a folder, while the
// release-folder rule and the copy take any path that is not blank (a relative
// one from the program's current folder). "~" is no home folder here: it is a
// relative path like any other.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <optional>

class dynamicTextReplacement;
class kestrixDocument;

namespace Foundation {
class NSMutableDictionary;
}

class DocumentDestination {
public:
    // How the stored "To folder" path reads.
    enum class PathForm {
        Blank,        // empty or only white space
        NotAbsolute,  // relative, or holds a NUL: it names no folder by itself
        Absolute,
    };

    DocumentDestination() = default;
    static DocumentDestination of(const Foundation::NSMutableDictionary* section);
    static DocumentDestination of(const kestrixDocument& document);

    // "To folder": the folder at path() instead of the application's.
    bool toFolder() const { return m_toFolder; }
    // "Use Subfolder": inside the sub-folder subFolder() names.
    bool useSubfolder() const { return m_useSubfolder; }
    // The stored path as it is, "" when none.
    const QString& path() const { return m_path; }
    PathForm pathForm() const;
    // The folder "To folder" names when its path is absolute; none when the
    // bit is off or the path names no folder by itself.
    std::optional<kx::FileItem> chosenFolder() const;
    // "subFolderName" with its tokens filled, made one path component (a
    // token may bring "/" or ".."); empty when "Use Subfolder" is off, there
    // is no replacer, or the name comes out blank.
    QString subFolder(dynamicTextReplacement* replacer) const;

private:
    bool m_toFolder = false;
    bool m_useSubfolder = false;
    QString m_path;
    QString m_subFolderName;
};
