// The framework's icns reader keeps the pictures of the last files it read:
// a file read again gives the same picture and logs the same lines as its
// first reading, and a file whose bytes changed gives its new picture even
// when its path, size and modification time are the old ones.
#include "tests/app/tools/icons/IconTestImages.h"

#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsObject.h"

#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using icontest::elementWithImage;
using icontest::pattern;

// A classic 16-pixel icon (an RLE element and its mask) of `picture`.
QByteArray classicIcon(const QImage& picture)
{
    icnsObject icon;
    icon.elements.append(elementWithImage("is32", picture));
    return icon.createICNSData().toByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

QList<QImage> pixels(const kx::ui::IconFilePicture& picture)
{
    QList<QImage> images;
    for (const QImage& image : picture.representations)
        images << image.convertToFormat(QImage::Format_ARGB32);
    return images;
}

class IcnsImageReaderTest : public kxtest::SandboxTest {};

TEST_F(IcnsImageReaderTest, AFileReadAgainGivesTheSamePictureAndLogsItsLinesAgain)
{
    // Sample.icns holds masks (logged at every reading) and a JPEG 2000 element.
    const QString path = sandbox().path("Sample.icns");
    ASSERT_TRUE(QFile::copy(kxtest::fixture("icons/Sample.icns"), path));
    kxtest::LogCapture first;
    const kx::ui::IconFilePicture once = IcnsImageReader::read(path);
    const QStringList firstLines = first.lines;
    ASSERT_FALSE(once.isNull());
    ASSERT_FALSE(firstLines.isEmpty());
    first.lines.clear();
    const kx::ui::IconFilePicture again = IcnsImageReader::read(path);
    EXPECT_EQ(first.lines, firstLines);
    EXPECT_EQ(again.size, once.size);
    EXPECT_EQ(pixels(again), pixels(once));
    for (qsizetype i = 0; i < again.representations.size() && i < once.representations.size(); ++i)
        EXPECT_EQ(again.representations[i].devicePixelRatio(), once.representations[i].devicePixelRatio());
}

TEST_F(IcnsImageReaderTest, AFileRewrittenInPlaceGivesItsNewPicture)
{
    const QImage clear = pattern(16, 16);
    const QImage opaque = pattern(16, 16, true);
    const QByteArray before = classicIcon(clear);
    const QByteArray after = classicIcon(opaque);
    ASSERT_NE(before, after);
    const QString path = sandbox().path("Rewritten.icns");
    write(path, before);
    const QDateTime modified = QFileInfo(path).lastModified();
    const kx::ui::IconFilePicture first = IcnsImageReader::read(path);
    ASSERT_EQ(first.representations.size(), 1);
    EXPECT_EQ(icontest::maxVisibleDifference(first.representations[0].convertToFormat(QImage::Format_ARGB32), clear), 0);

    // The same path and the old modification time, other bytes.
    write(path, after);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const kx::ui::IconFilePicture second = IcnsImageReader::read(path);
    ASSERT_EQ(second.representations.size(), 1);
    EXPECT_EQ(icontest::maxVisibleDifference(second.representations[0].convertToFormat(QImage::Format_ARGB32), opaque), 0);

    // A file that is no longer an icon file reads as nothing.
    write(path, QByteArray("icns") + QByteArray(4, '\0'));
    EXPECT_TRUE(IcnsImageReader::read(path).isNull());
}

} // namespace
