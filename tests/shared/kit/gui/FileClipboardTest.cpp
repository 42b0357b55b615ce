/*
 * Stores file items on the application's clipboard with the two-argument folderitem and reads them
 * back with the one-argument form. The tests share the one QApplication clipboard, so each sets
 * the contents it needs before reading. They cover the file URL, the name offered as text, lists
 * from other programs, and the exception for null clipboards and items.
 */
#include "shared/kit/gui/FileClipboard.h"

#include "platform/core/RuntimeException.h"

#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

class FileClipboard : public kxtest::SandboxTest {
protected:
    QClipboard* clipboard() { return QApplication::clipboard(); }

    QString write(const QString& name)
    {
        const QString path = sandbox().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(FileClipboard, AFilePutThereComesBackWithItsNameAsText)
{
    // Each odd character catches a different slip: an unescaped # would start a URL fragment, and
    // a literal %20 would turn into a space if decoded once too often.
    const QString name = QStringLiteral("-rf \"it\" #1 %20 new\nline \u00E9\U0001F600.txt");
    const kx::FileItem file(write(name));
    folderitem(clipboard(), file);
    EXPECT_TRUE(folderitemAvailable(clipboard()));
    EXPECT_EQ(folderitem(clipboard()).nativePath(), file.nativePath());
    EXPECT_EQ(clipboard()->text(), name);
    const QByteArray utf16 = clipboard()->mimeData()->data("text/plain;charset=utf-16");
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    // The two BOM bytes are skipped and the rest halved into 16-bit units; the emoji takes two of
    // them.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2), name);

    // The text is the name as the Finder shows it.
    const kx::FileItem hidden(write("Quiet.kx4"));
    ASSERT_TRUE(kxtest::setExtensionHidden(kx::FileItem(hidden), true));
    folderitem(clipboard(), hidden);
    EXPECT_EQ(clipboard()->text(), "Quiet");

    const kx::FileItem folder(sandbox().scratch());
    folderitem(clipboard(), folder);
    EXPECT_EQ(folderitem(clipboard()), folder);
}

TEST_F(FileClipboard, WithoutALocalFileURLThereIsNoFile)
{
    clipboard()->setText("/etc/hosts");
    EXPECT_FALSE(folderitemAvailable(clipboard()));
    EXPECT_TRUE(folderitem(clipboard()).isNull());

    auto* web = new QMimeData;
    web->setData("text/uri-list", "https://example.com/a.txt\r\n");
    clipboard()->setMimeData(web);
    // Availability is true for a web URL as well, so a caller must still check the item it reads
    // for null.
    EXPECT_TRUE(folderitemAvailable(clipboard()));
    EXPECT_TRUE(folderitem(clipboard()).isNull());

    // A list from another program: its first file.
    auto* list = new QMimeData;
    list->setData("text/uri-list", "file:///tmp/first%20one\r\nfile:///tmp/second\r\n");
    clipboard()->setMimeData(list);
    EXPECT_EQ(folderitem(clipboard()).nativePath(), "/tmp/first one");
}

TEST_F(FileClipboard, NoneClipboardsAndItemsRaise)
{
    EXPECT_THROW(folderitem(nullptr), kx::NilObjectException);
    EXPECT_THROW(folderitemAvailable(nullptr), kx::NilObjectException);
    EXPECT_THROW(folderitem(nullptr, kx::FileItem("/tmp")), kx::NilObjectException);
    EXPECT_THROW(folderitem(clipboard(), kx::FileItem()), kx::NilObjectException);
}

} // namespace
} // namespace Tarnkit
