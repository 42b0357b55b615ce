// The readers of a user's files given a named pipe that nothing writes to,
// or a folder, where a file belongs: each gives up at once with its reason.
// Opening a pipe to read waits for a writer, so a reader that does so would
// freeze its program; a reader still waiting after a while is let go by
// opening the pipe for writing, and counts as a failure.
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/text/RichTextFile.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/core/RuntimeException.h"

#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using UserFileReadersTest = kxtest::GuiTest;

// What the reader said; empty when it read something.
using Reader = std::function<QString(const QString& path)>;

QString releaseAndFail(const QString& pipe, std::future<QString>& reading)
{
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    reading.wait();
    return QStringLiteral("<still waiting on the pipe>");
}

QString readWithin(const Reader& reader, const QString& path)
{
    std::future<QString> reading = std::async(std::launch::async, reader, path);
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return releaseAndFail(path, reading);
    return reading.get();
}

TEST_F(UserFileReadersTest, APipeOrAFolderIsRefusedAtOnce)
{
    const QString pipe = m_sandbox.path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString folder = m_sandbox.path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A rich-text package whose text is the pipe.
    const QString package = m_sandbox.path(QStringLiteral("Credits.rtfd"));
    ASSERT_TRUE(QDir().mkpath(package));
    ASSERT_EQ(::mkfifo(QFile::encodeName(package + QStringLiteral("/TXT.rtf")).constData(), 0644), 0);

    struct Case {
        const char* reader;
        Reader read;
        QString path;
        QString reason; // a part of what the reader says
    };
    const Reader propertyList = [](const QString& path) {
        const auto read = kx::ns::PropertyListFile::read(path);
        return read ? QString() : read.error()->localizedDescription();
    };
    const Reader richText = [](const QString& path) {
        const auto loaded = kx::ui::text::RichTextFile::load(path);
        return loaded ? QString() : loaded.error();
    };
    const Reader picture = [](const QString& path) {
        try {
            kx::ui::Picture::Open(path);
        } catch (const kx::RuntimeException& exception) {
            return QStringLiteral("refused: ") + exception.message();
        }
        return QString();
    };
    const Reader icon = [](const QString& path) {
        return kx::ui::isIcnsFile(path) ? QString() : QStringLiteral("refused");
    };
    const QList<Case> cases = {
        {"property list", propertyList, pipe, "couldn\u2019t be opened: it is a named pipe, not a regular file"},
        {"property list", propertyList, folder, "couldn\u2019t be opened: it is a folder, not a regular file"},
        {"rich text", richText, pipe, "it is a named pipe, not a regular file"},
        {"rich text package", richText, package, "TXT.rtf"},
        {"picture", picture, pipe, "refused: "},
        {"icon", icon, pipe, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        const QString said = readWithin(c.read, c.path);
        EXPECT_TRUE(said.contains(c.reason)) << said.toStdString();
    }
}

TEST_F(UserFileReadersTest, OnlyARegularFileIsOpened)
{
    const QString plain = m_sandbox.path(QStringLiteral("plain"));
    QFile out(plain);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("bytes");
    out.close();
    QFile file;
    QString reason;
    ASSERT_TRUE(kx::openRegularFile(plain, file, reason)) << reason.toStdString();
    EXPECT_EQ(file.readAll(), "bytes");
    file.close();
    EXPECT_FALSE(kx::openRegularFile(QStringLiteral("/dev/null"), file, reason));
    EXPECT_EQ(reason, "it is a device, not a regular file");
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(kx::openRegularFile(QStringLiteral("/nonexistent/file"), file, reason));
    EXPECT_FALSE(reason.isEmpty());
}

} // namespace
