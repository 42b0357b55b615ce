// What the bundle edits read and change of the application being processed:
// its kind, its folders, its Info.plist (kept in memory, written on request)
// and its main executable. The application model implements it; tests use a
// bundle on disk. The places are named by path, but every write goes through
// replaceFile or openToEdit, which act only beneath the application's folder
// as the run holds it.
#pragma once

#include "shared/document/DocumentSourceApplication.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"

#include <QByteArray>

#include <QString>

#include <memory>

namespace Foundation {
class NSMutableDictionary;
}

namespace kxhelper {

class BundleWrites;

class EditedApplication {
public:
    using appTypeValue = DocumentSourceApplication::appTypeValue;

    virtual ~EditedApplication() = default;

    // 0 bundle, 1 folder holding an executable, 2 single Mach-O file.
    virtual appTypeValue type() const = 0;
    bool isAppBundle() const { return type() == DocumentSourceApplication::appBundle; }
    // 1 for a bundle whose name extension is "app" or "plugin".
    virtual qint64 subType() const = 0;
    // The bundle folder, the folder, or the executable file.
    virtual kx::FileItem file() const = 0;
    virtual kx::FileItem contentsFolder() const = 0;
    virtual kx::FileItem resourcesFolder() const = 0;
    // Contents/Info.plist of a bundle; the executable for the other kinds.
    virtual kx::FileItem InfoFile() const = 0;
    // The main executable; none when the kind has none.
    virtual kx::FileItem executableFile() = 0;
    // The Info.plist dictionary, read on first use and kept (nil for a bundle
    // whose Info.plist cannot be read; empty for the other kinds).
    virtual std::shared_ptr<Foundation::NSMutableDictionary> info() = 0;
    // Replaces the kept dictionary; nothing is written.
    virtual void setInfo(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary) = 0;
    // Writes the kept dictionary to a bundle's Info.plist as XML, atomically;
    // false with the reason for a failure and for the other kinds.
    virtual bool writeplist(QString& error) = 0;
    // `bytes` in place of `file`, a file of the application (a link there is
    // replaced as the link, what it leads to untouched); refused for a file
    // outside the application or reached through a link that leads out.
    virtual kx::Expected<void> replaceFile(const kx::FileItem& file, const QByteArray& bytes) = 0;
    // The file `file` of the application open for an edit in place, refused
    // as above.
    virtual kx::Expected<kx::BinaryStream> openToEdit(const kx::FileItem& file) = 0;
    // The application's folder as held, for the other writes into it (moves,
    // removals, folders made); refused where none is held.
    virtual kx::Expected<std::shared_ptr<BundleWrites>> writes() = 0;
};

} // namespace kxhelper
