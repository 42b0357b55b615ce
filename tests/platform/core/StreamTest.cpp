/*
 * Checks that values written through blocks and streams come back intact, in either byte order,
 * and that bad access raises a typed exception. The block tests work in memory; the stream tests
 * write a file in the sandbox and then read it back through a different path, so a mistake shared
 * by writer and reader still shows in the raw bytes. The refusal test also installs a fault hook
 * on the file layer, which has to be cleared again before the test ends.
 */
#include "platform/core/BinaryStream.h"
#include "platform/core/MemoryBlock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/TextInputStream.h"

#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace kx {
namespace {

class StreamTest : public kxtest::SandboxTest {
protected:
    QByteArray readFile(const QString& path)
    {
        // An unopenable file and an empty one both give an empty array, so compare against
        // non-empty bytes to prove that the file exists.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

TEST(MemoryBlockTest, ByteOrderAndBounds)
{
    MemoryBlock block(8);
    block.setUInt32(0, 0x01020304);
    EXPECT_EQ(block.bytes(0, 4), QByteArray::fromHex("04030201"));
    // The order applies to later accesses and leaves stored bytes alone: bytes 0 to 3 stay 04 03
    // 02 01, which is why int8(0) below is 4.
    block.setLittleEndian(false);
    block.setUInt32(4, 0x01020304);
    EXPECT_EQ(block.bytes(4, 4), QByteArray::fromHex("01020304"));
    EXPECT_EQ(block.uint16(4), 0x0102);
    EXPECT_EQ(block.int8(0), 4);
    block.setDoubleValue(0, -2.5);
    EXPECT_EQ(block.doubleValue(0), -2.5);

    // Four bytes from offset 5 would need byte 8 of an 8-byte block.
    EXPECT_THROW(block.uint32(5), OutOfBoundsException);
    EXPECT_THROW(block.uint8(-1), OutOfBoundsException);
    // Offset plus count would overflow here, so the bounds check must not depend on that sum.
    EXPECT_THROW(block.bytes(4, std::numeric_limits<qsizetype>::max()), OutOfBoundsException);
    block.setSize(10);
    EXPECT_EQ(block.uint16(8), 0);

    // Copying a block shares its storage, so a write through either one shows in the other.
    MemoryBlock shared = block;
    shared.setUInt8(9, 7);
    EXPECT_EQ(block.uint8(9), 7);
    EXPECT_THROW(MemoryBlock(nullptr).size(), NilObjectException);
}

TEST_F(StreamTest, BinaryStreamsOverBlocksAndFiles)
{
    MemoryBlock block;
    BinaryStream out(block);
    out.setLittleEndian(false);
    out.writeUInt32(0xCAFEBABE);
    out.writeInt16(-2);
    out.writeDouble(1.5);
    out.writeText("ok");
    // 4 + 2 + 8 + 2 bytes: the text adds neither a length nor a terminator.
    EXPECT_EQ(block.size(), 16) << "the caller's block grows";
    EXPECT_EQ(block.bytes(0, 4), QByteArray::fromHex("cafebabe"));

    BinaryStream in(block);
    in.setLittleEndian(false);
    EXPECT_EQ(in.readUInt32(), 0xCAFEBABE);
    EXPECT_EQ(in.readInt16(), -2);
    EXPECT_EQ(in.readDouble(), 1.5);
    // Asking for more than the two bytes left returns what there is.
    EXPECT_EQ(in.readText(10), "ok");
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.readUInt32(), 0u) << "past the end reads zero";

    const FileItem file(sandbox().path("data.bin"));
    {
        // A writing stream is made over a file its caller opened.
        auto opened = std::make_unique<QFile>(file.nativePath());
        ASSERT_TRUE(opened->open(QIODevice::WriteOnly));
        BinaryStream writer = BinaryStream::over(std::move(opened));
        writer.writeUInt16(0x0102);
        // The order may change in mid-stream: the same number lands first as 02 01, then as 01 02.
        writer.setLittleEndian(false);
        writer.writeUInt16(0x0102);
        writer.close();
    }
    EXPECT_EQ(readFile(file.nativePath()), QByteArray::fromHex("02010102"));
    BinaryStream reader = BinaryStream::open(file);
    reader.setPosition(2);
    reader.setLittleEndian(false);
    EXPECT_EQ(reader.readUInt16(), 0x0102);
    EXPECT_EQ(reader.length(), 4);
}

TEST_F(StreamTest, TextStreamsReadUTF8Lines)
{
    const FileItem file(sandbox().path("notes.txt"));
    writeFile(file.nativePath(), QString::fromUtf8("Grüße\nno end\r\nthird\rfourth").toUtf8());
    TextInputStream in = TextInputStream::open(file);
    QStringList lines;
    while (!in.atEnd())
        lines.append(in.readLine());
    // LF, CRLF, a lone CR and the end of the text each finish one line, and CRLF yields no empty
    // line between.
    EXPECT_EQ(lines, (QStringList{QString::fromUtf8("Grüße"), "no end", "third", "fourth"}));
    EXPECT_EQ(TextInputStream::open(file).readAll(), QString::fromUtf8("Grüße\nno end\r\nthird\rfourth"));
}

TEST_F(StreamTest, RefusalsRaiseIOExceptionsWithTheSystemsError)
{
    const struct {
        QString path;
        int error;
    } cases[] = {
        {sandbox().path("missing.txt"), ENOENT},
        {sandbox().path("no/folder/file.txt"), ENOENT},
        {sandbox().scratch(), EISDIR},
    };
    for (const auto& c : cases) {
        try {
            TextInputStream::open(FileItem(c.path));
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const IOException& e) {
            EXPECT_EQ(e.errorNumber(), c.error) << c.path.toStdString();
            EXPECT_TRUE(e.message().contains(c.path));
        }
    }

    EXPECT_THROW(TextInputStream::open(FileItem()), NilObjectException);

    // Refusals that root bypasses are injected at the file layer.
    const QString denied = sandbox().path("denied.log");
    writeFile(denied, "kept");
    // The hook returns an errno to inject, or 0 to let the operation through. It captures a local
    // by reference, so it must not outlive this test.
    FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "read" && path == denied ? EACCES : 0;
    });
    try {
        TextInputStream::open(FileItem(denied));
        ADD_FAILURE() << "an injected refusal was ignored";
    } catch (const IOException& e) {
        EXPECT_EQ(e.errorNumber(), EACCES);
    }
    FileItem::setFaultHook({});
    EXPECT_EQ(readFile(denied), "kept");
}

} // namespace
} // namespace kx
