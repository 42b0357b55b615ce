// A Mach-O file, or bytes in memory holding one: thin (32- or 64-bit, either
// byte order) or fat (universal, with 32-bit table entries, and from files also
// the 64-bit form), split into one machoSlice per architecture.
//
// The factories run the platform's Mach-O reader, which checks the whole
// structure before a container is handed out: the fat table, each slice's
// range, header and load-command list (and the members of a static-library
// slice). A damaged file gives no container and one
// message naming the slice, the load command and the field; so the slice
// operations never have to fail for the file's content. Slices are numbered
// from 1 in messages, load commands from 0 as otool numbers them.
//
// Only headers and load commands are read, never whole files. All reads go
// through readAt(); writes, after edit(), through writeAt(), which refuses any
// byte outside the file. Load-command records hold 32-bit file positions, so a
// file whose slices end beyond 4 GiB is refused.
#pragma once

#include "platform/core/BinaryStream.h"
#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"
#include "platform/macho/MachOSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class machoSlice;

class MachO2020 : public std::enable_shared_from_this<MachO2020>, public kx::macho::ByteSource {
public:
    // A new container, or none with `error` set; on success `error` is untouched.
    static std::shared_ptr<MachO2020> createWithFile(const kx::FileItem& file, QString& error);
    // The same over bytes in memory; fat-64 data is not recognised here.
    static std::shared_ptr<MachO2020> createWithData(const kx::MemoryBlock& block, QString& error);

    ~MachO2020() override;
    MachO2020(const MachO2020&) = delete;
    MachO2020& operator=(const MachO2020&) = delete;

    // Reopens the file for reading and writing; later calls succeed at once.
    bool edit(QString& error);
    // How edit() opens the file for writing: beneath a folder the run holds.
    // Without one, edit() refuses; the file is never written by its path.
    using EditOpener = std::function<kx::Expected<kx::BinaryStream>()>;
    void setEditOpener(EditOpener opener) { m_editOpener = std::move(opener); }
    bool editMode() const { return m_editMode; }
    bool isUniversal() const;
    // "64-bit Little Endian (CFFAEDFE)", "Universal Binary 32-bit Big Endian (CAFEBABE)".
    QString formatDisplayName() const;

    void slicesAdd(const std::shared_ptr<machoSlice>& slice);
    // The run paths (LC_RPATH) of every slice, each once, in the order found.
    QStringList runPaths() const;

    kx::FileItem folderitem;                       // none for a container made from memory
    QString magic;                                 // the first (up to four) bytes in hexadecimal
    QList<std::shared_ptr<machoSlice>> slices;     // in fat-table order
    quint64 sliceMapEnd = 0;                       // just behind the fat table; 0 for a thin file

    // The bytes at `position`, as many of `count` as the data holds (fewer at
    // the end, none past it). The one way anything here reads the data.
    QByteArray readAt(quint64 position, quint64 count) const override;
    quint64 length() const override { return m_length; }
    // Writes inside the data only; refused when not in edit mode or when any
    // byte would fall outside. I/O failures come back as their explanation.
    kx::Expected<void> writeAt(quint64 position, const QByteArray& bytes);

private:
    MachO2020() = default;
    kx::Expected<void> split(bool fat64Allowed);
    void closeStream();

    mutable std::optional<kx::BinaryStream> m_stream;   // reads move its position
    // The last bytes read from a file, from m_windowStart: headers and load
    // commands lie close together, and reading them field by field from the
    // file costs a seek and a read each. Not kept in edit mode.
    mutable QByteArray m_window;
    mutable quint64 m_windowStart = 0;
    kx::MemoryBlock m_data{nullptr};
    quint64 m_length = 0;
    bool m_editMode = false;
    EditOpener m_editOpener;
};
