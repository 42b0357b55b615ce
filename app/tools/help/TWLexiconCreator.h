// The writer of the help search index: collects key and value texts, spreads
// the keys over as many slots as there are entries, lays the whole file out in
// one block of exactly its final size and writes it (little endian, "tlex").
//
// A build that the layout cannot hold (a key of more than 255 bytes or an
// empty one, more than 65,535 keys in one bucket, a meta text of more than
// 65,535 bytes, a file of 4 GiB or more) is refused rather than written in a
// form the reader would misread. An index without entries is valid: 28 bytes
// with N = 0, in which every lookup fails with "no matching index".
#pragma once

#include "app/tools/help/TWLexiconReader.h"

#include "platform/core/Expected.h"

class TWLexiconCreator : public TWLexiconReader {
public:
    TWLexiconCreator();

    // A key equal to a stored one ignoring letter case replaces its value and
    // keeps the spelling it was first set with.
    virtual void setValue(const QString& key, const QString& value);
    // The whole index from the current entries, or none when the layout cannot
    // hold them (the reason goes to the log). Sets the header fields,
    // totalFileSize, memoryBlockValue and creationStats; afterwards lookups
    // with value() read the built block.
    virtual kx::MemoryBlock createMemoryBlock();
    virtual bool writeToFile(const kx::FileItem& file, QString& error);

    QString creationStats;
    kx::JSONItem meta{nullptr};

protected:
    quint64 totalFileSize = 0;

private:
    kx::Expected<kx::MemoryBlock> build();
};
