// One icns icon file in memory: its ordered elements, the readers (from a file
// or from bytes) and the writers (to bytes or to a file). The readers keep each
// block's bytes and decode nothing; the writers encode elements without data.
// The same icon also goes to and from icon-set folders, into asset catalogues
// (compiled by `actool`) and into one platform image for display.
#pragma once

#include "app/tools/icons/icnsElement.h"

#include "shared/kit/AtomicSave.h"

#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class icnsObject {
public:
    virtual ~icnsObject() = default;

    QList<std::shared_ptr<icnsElement>> elements;
    // A memory volume for the PNG shrinking's scratch files; there is no such
    // volume on this platform yet, so the caches folder is always used.
    std::shared_ptr<void> maRAMDisk;
    bool usePNGCompression = false;
    // The blocks that carry no picture ("info", "name", "icnV", and a mask
    // block no element takes), type and body, in file order, each as often
    // as the file holds it: the editor shows none of them, and they go back
    // into the file byte for byte, after its pictures. "TOC " is rebuilt.
    QList<QPair<QByteArray, QByteArray>> keptBlocks;
    // What the reader left unread of the file: the bytes from a damaged
    // block (`unreadFrom`, its type) to the end, or past the length the
    // header gives (`unreadFrom` empty). 0 when every byte was read.
    qint64 unreadBytes = 0;
    QString unreadFrom;
    // The bytes of the file as it was read whole: a save whose blocks are
    // the very ones it holds writes them as they were, in their order and
    // with their table of contents, rather than rebuilt.
    QByteArray fileBytes;

    // dataToImage of an element of this icon; an indexed one takes its
    // opacity from the mask of the 1-bit element of its size.
    void decodeImage(icnsElement& element) const;

    virtual kx::MemoryBlock createICNSData();
    // `otherNames` Keep for a file the person opened: one with other names
    // is written in place (Tarnkit::OtherNames); `notKept` as
    // Tarnkit::atomicSaveReplace gives it.
    virtual bool writeToICNSFile(const kx::FileItem& file, QString& error, const QString& location,
                                 Tarnkit::OtherNames otherNames = Tarnkit::OtherNames::Break,
                                 QStringList* notKept = nullptr);
    virtual std::shared_ptr<icnsElement> elementViaIdentifier(const QString& identifier) const;
    virtual std::shared_ptr<icnsObject> clone() const;

    // Nil on failure with the reason in `error`; a returned object may still
    // have set `error` (a corrupted block, named by the first one; a block
    // cut short by the end of the data is left out), in which case it holds
    // every element read.
    static std::shared_ptr<icnsObject> openICNSFile(const kx::FileItem& file, QString& error);
    static std::shared_ptr<icnsObject> createFromData(const kx::MemoryBlock& data, QString& error);
    // The bytes of an icns file, read as openICNSFile reads the file's (with
    // the same log lines); `logged`, when given, gets a copy of each line logged.
    // Tells the user that the icon opened for editing was read with damage
    // (`error` as openICNSFile set it beside a returned icon): a save writes
    // only the elements that were read, and asks before it writes over the
    // damaged file. Nothing when `error` is empty.
    static void warnOfDamage(const kx::FileItem& file, const QString& error, const QString& location);
    static std::shared_ptr<icnsObject> openICNSBytes(const QByteArray& bytes, QString& error,
                                                     QStringList* logged = nullptr);

    // One picture of the icon: 128 x 128 points, one representation per element
    // of the large-to-small list of types it draws from. Raises
    // kx::NilObjectException when such an element has no image.
    virtual QIcon NSImage() const;
    // A folder of icon_WxH[@2x].png files and "Contents.json". False with
    // `error` set when a PNG could not be shrunk or "Contents.json" written;
    // other file failures raise kx::IOException, a null folder
    // kx::NilObjectException.
    virtual bool writeToIconset(const kx::FileItem& folder, QString& error);
    // An asset catalogue in `folder`, compiled into "Assets.car" there by
    // `actool`; the folder is then revealed. False with `error` set on failure.
    virtual bool createAssestsCar(const kx::FileItem& folder, QString& error);
    // True when the next createICNSData would run the PNG shrinking tool.
    virtual bool needsToCompressPNG() const;

    // The ten icon_WxH[@2x].png files of an icon-set folder, as elements holding
    // the files' bytes. `error` is never written.
    static std::shared_ptr<icnsObject> openIconSet(const kx::FileItem& folder, QString& error);
    // Which of those ten files the folder lacks, by name, in size order.
    static QStringList iconSetFilesMissing(const kx::FileItem& folder);

private:
    // writeToIconset beneath `above`, the held folder the set's folder is in.
    bool writeToIconsetIn(const kx::system::HeldFolder& above, const kx::FileItem& folder, QString& error);
    // The shrinking tool's output for freshly encoded PNG bytes; the bytes
    // themselves when the tool fails.
    kx::MemoryBlock compressPNGData(const kx::MemoryBlock& data);
    // The shrunk PNG's bytes, read back from the scratch file "out.png"
    // (which then goes); none with `error` set on failure.
    std::optional<QByteArray> shrinkPNGData(const kx::MemoryBlock& data, QString& error);

    static std::shared_ptr<icnsObject> readBytes(const QByteArray& bytes, QString& error, const QString& caller,
                                                 QStringList* logged = nullptr);
};
