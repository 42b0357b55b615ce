// One icns icon file in memory: its ordered elements, the readers (from a file
// or from bytes) and the writers (to bytes or to a file). The readers keep each
// block's bytes and decode nothing; the writers encode elements without data.
#pragma once

#include "app/tools/icons/icnsElement.h"

#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"

#include <QList>
#include <QString>

#include <memory>

class icnsObject {
public:
    virtual ~icnsObject() = default;

    QList<std::shared_ptr<icnsElement>> elements;
    // Kept for the PNG shrinking; nothing here assigns them.
    std::shared_ptr<void> maRAMDisk;
    bool usePNGCompression = false;

    virtual kx::MemoryBlock createICNSData();
    virtual bool writeToICNSFile(const kx::FileItem& file, QString& error, const QString& location);
    virtual std::shared_ptr<icnsElement> elementViaIdentifier(const QString& identifier) const;
    virtual std::shared_ptr<icnsObject> clone() const;

    // Nil on failure with the reason in `error`; a returned object may still
    // have set `error` (a corrupted block), in which case it holds every
    // element read.
    static std::shared_ptr<icnsObject> openICNSFile(const kx::FileItem& file, QString& error);
    static std::shared_ptr<icnsObject> createFromData(const kx::MemoryBlock& data, QString& error);

    // Shrinks freshly encoded PNG bytes; until the outside tool is wired in,
    // the bytes pass through unchanged.
    virtual kx::MemoryBlock compressPNGData(const kx::MemoryBlock& data);

private:
    static std::shared_ptr<icnsObject> readBytes(const QByteArray& bytes, QString& error, const QString& caller);
};
