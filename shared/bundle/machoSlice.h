// One architecture of a Mach-O container: the whole file when it is thin, or
// the range a fat-table entry names (which may also hold a static-library
// archive). A slice has no stream of its own; it reads and writes through its
// container, which it knows by a weak link, so a slice that outlives its
// container can read nothing more (NilObjectException).
//
// The container has checked the header and load commands before the slice is
// handed out, so these operations do not fail for the file's content. Records
// made by callers are still read safely: what lies outside the file or the
// command reads as absent or zero, and nothing is written outside the file.
//
// Implemented in machoSlice.cpp (header, command list, names),
// machoSliceData.cpp (command bodies, segments, sections),
// machoSliceText.cpp (display text) and machoSliceVersions.cpp (version edits).
#pragma once

#include "platform/core/MemoryBlock.h"
#include "platform/core/WeakRef.h"
#include "shared/bridge/NSOperatingSystemVersion.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class MachO2020;

class machoSlice {
public:
    // A load command: its id, the absolute file position of its body (just
    // behind the 8-byte head) and the body's length. All zero: no command.
    struct loadcommand {
        quint32 cmd = 0;
        quint32 offset = 0;
        quint32 size = 0;

        void EndianSwap();
        // The 12 raw bytes in the given byte order, and back.
        QByteArray StringValue(bool littleEndian) const;
        void setStringValue(const QByteArray& raw, bool littleEndian);
        friend bool operator==(const loadcommand&, const loadcommand&) = default;
    };

    // A section of a segment command, in the 64-bit layout (80 raw bytes).
    struct section_64 {
        QString sectname;   // at most 16 bytes in the file
        QString segname;
        quint64 addr = 0;
        quint64 size = 0;
        quint32 offset = 0;
        quint32 align = 0;
        quint32 reloff = 0;
        quint32 nreloc = 0;
        quint32 flags = 0;
        quint32 reserved1 = 0;
        quint32 reserved2 = 0;
        quint32 reserved3 = 0;

        void EndianSwap();
        void setStringValue(const QByteArray& raw, bool littleEndian);
    };

    machoSlice() = default;

    bool littleEndian = false;
    quint32 CPUType = 0;
    quint32 CPUSubType = 0;
    quint32 chunkOffset = 0;
    quint32 sliceSize = 0;
    quint32 sliceAlignment = 0;
    bool headerIs64Bit = false;
    qint64 fileType = -1;           // -1 until the header is read, -2 for an archive
    qint64 numberOfCommands = 0;
    qint64 flags = 0;
    qint64 sizeOfCommands = 0;
    quint64 headerEnd = 0;
    QString magic;                  // hexadecimal, or "!<ar" for an archive

    std::shared_ptr<MachO2020> machO() const { return mmachO.value(); }
    void setMachO(const std::shared_ptr<MachO2020>& container) { mmachO = container; }

    void readHeader();
    // The first 255 load commands in file order.
    QList<loadcommand> loadCommands();
    // The first command with this id (any number of commands), or the all-zero record.
    loadcommand findCommandByID(qint64 id);
    QString architectureCode() const;
    static QString commandDisplayName(quint32 id);
    static QString filetypeDisplayName(qint64 fileType);

    kx::MemoryBlock extractRAWData(const loadcommand& command);
    QString segmentName(const loadcommand& command);
    QList<section_64> sgementCommandsForLoadCommand(const loadcommand& command);
    kx::MemoryBlock extractRAWData(const section_64& section);
    quint64 extractOffset(const loadcommand& command);
    kx::MemoryBlock extractRAWData(const section_64& section, const loadcommand& command);

    QString extractFormattedData(const loadcommand& command);

    // Leaves the out-parameters as passed for a command that holds no versions.
    void extractMinOSAndSDK(const loadcommand& command, qint64& platform,
                            Foundation::NSOperatingSystemVersion& minimum,
                            Foundation::NSOperatingSystemVersion& sdk);
    bool replaceMinOSAndSDK(const loadcommand& command, qint64 platform,
                            Foundation::NSOperatingSystemVersion minimum,
                            Foundation::NSOperatingSystemVersion sdk, QString& error);
    bool replaceCommand(const loadcommand& command, const kx::MemoryBlock& data, QString& error);

private:
    std::shared_ptr<MachO2020> container() const;   // raises NilObjectException when gone
    quint32 headerSize() const { return headerIs64Bit ? 32 : 28; }
    QByteArray body(const loadcommand& command) const;
    // Walks the command list; stops after `limit` commands or at the first with `id`.
    QList<loadcommand> walk(quint64 limit, std::optional<quint32> id, quint64* end);
    void readArchiveMembers(const MachO2020& file);

    kx::WeakRef<MachO2020> mmachO;
};
