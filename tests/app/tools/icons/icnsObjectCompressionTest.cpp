// PNG shrinking with the pngquant that the build links beside this test
// program, and with stand-ins for it in a program folder of the test's own.
#include "tests/app/tools/icons/IconProgramTest.h"
#include "tests/app/tools/icons/IconTestImages.h"

#include "app/tools/icons/icnsObject.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using icontest::elementWithImage;
using icontest::maxVisibleDifference;
using icontest::pattern;
using icontest::photo;

// A file that cannot be opened reads as empty, so a lost file fails a comparison with expected
// content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class icnsCompressionTest : public icontest::IconProgramTest {};

// Compression is due when a PNG type has no stored data. An icon without elements needs none, nor
// do classic and ARGB types, even when they still have to be encoded.
TEST_F(icnsCompressionTest, NeedsToCompressOnlyForPNGElementsWithoutData)
{
    EXPECT_FALSE(icnsObject().needsToCompressPNG());

    QString error;
    const auto read = icnsObject::openICNSFile(kx::FileItem(kxtest::fixture("icons/Sample.icns")), error);
    ASSERT_TRUE(read);
    // Decoding adds pictures beside the stored bytes. The picture of ic08 is also what the element
    // is encoded from again once its data is emptied below.
    for (const auto& element : read->elements)
        element->dataToImage();
    EXPECT_FALSE(read->needsToCompressPNG());   // every element keeps its bytes

    icnsObject classic;
    classic.elements.append(elementWithImage("is32", pattern(16, 16)));
    classic.elements.append(elementWithImage("ic04", pattern(16, 16)));
    EXPECT_FALSE(classic.needsToCompressPNG());

    // The editor's shrink command empties the data of PNG elements.
    read->elementViaIdentifier("ic08")->data = nullptr;
    EXPECT_TRUE(read->needsToCompressPNG());
    // Creating the file data stores the new PNG in the element, which is why the need is gone
    // afterwards.
    read->createICNSData();
    EXPECT_FALSE(read->needsToCompressPNG());
}

TEST_F(icnsCompressionTest, FreshPNGIsShrunkAndStillDecodes)
{
    // Noise gives the picture far more colours than a palette holds, so reducing them is sure to
    // save space.
    const QImage picture = photo(128);
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", picture));
    icon.elements.append(elementWithImage("is32", pattern(16, 16)));
    // The encoder's own bytes, taken without storing them in the element, are the size to beat.
    const QByteArray encoded = icon.elements[0]->imageToPNGData().toByteArray();

    icon.createICNSData();
    const QByteArray stored = icon.elements[0]->data.toByteArray();
    ASSERT_TRUE(icon.elements[0]->dataIsPNG());
    EXPECT_LT(stored.size(), encoded.size());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(stored, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(128, 128));
    const int difference = maxVisibleDifference(decoded, picture);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 24);   // pngquant reduces the colours
    expectNoScratchFiles();
}

TEST_F(icnsCompressionTest, PathsWithSpacesAndQuotesStayOneArgument)
{
    // The folder name holds a space, both kinds of quotes, a dollar sign and a semicolon. A
    // command line put together as shell text would split or expand it, and the tool would not
    // find its files.
    const QString home = sandbox().path("Jo's \"home\" $HOME; rm");
    ASSERT_TRUE(QDir().mkpath(home + "/Library"));
    // HOME has to change before the caches folder is looked up; the later check of its path proves
    // that the odd name was really in use.
    sandbox().setEnv("HOME", home.toUtf8());
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", photo(128)));
    const QByteArray encoded = icon.elements[0]->imageToPNGData().toByteArray();
    icon.createICNSData();
    EXPECT_LT(icon.elements[0]->data.size(), encoded.size());
    EXPECT_TRUE(caches().startsWith(home + "/Library/Caches")) << caches().toStdString();
    expectNoScratchFiles();
}

TEST_F(icnsCompressionTest, MissingToolKeepsTheEncodersBytesAndLogs)
{
    // Without an argument the program folder stays empty, so there is no tool to start.
    useProgramFolder();
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    icon.elements.append(elementWithImage("icp4", pattern(16, 16)));
    const QByteArray encoded = icon.elements[0]->imageToPNGData().toByteArray();

    const QString file = sandbox().path("Icon.icns");
    QString error;
    testing::internal::CaptureStderr();
    const bool written = icon.writeToICNSFile(kx::FileItem(file), error, "test");
    // Capturing ends before the first assertion, because a failed one leaves the test and would
    // keep the error output captured.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(icon.elements[0]->data.toByteArray(), encoded);
    size_t lines = 0;
    // Two PNG elements must give two messages, so a failure on the first does not stop the second
    // from being tried. Searching on from one past each hit counts every message once.
    for (size_t at = log.find("icnsObject.compressPNGData failed to compress PNG: "); at != std::string::npos;
         at = log.find("icnsObject.compressPNGData failed to compress PNG: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;

    const auto back = icnsObject::openICNSFile(kx::FileItem(file), error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->elementViaIdentifier("ic07")->data.toByteArray(), encoded);
    expectNoScratchFiles();
}

TEST_F(icnsCompressionTest, FailingToolIsLoggedWithItsOutput)
{
    // The tool's error text must reach the log, and its exit code of 25 must leave the element
    // with the encoder's bytes.
    useProgramFolder("#!/bin/sh\necho 'cannot read the image' >&2\nexit 25\n");
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    const QByteArray encoded = icon.elements[0]->imageToPNGData().toByteArray();
    testing::internal::CaptureStderr();
    icon.createICNSData();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(icon.elements[0]->data.toByteArray(), encoded);
    EXPECT_NE(log.find("icnsObject.compressPNGData failed to compress PNG: cannot read the image"), std::string::npos)
        << log;
}

TEST_F(icnsCompressionTest, LargerOutputIsStoredAllTheSame)
{
    // The stand-in copies its input and appends a chunk, so its output is bigger.
    useProgramFolder("#!/bin/sh\n# --force <in> --output <out>\n"
                     "[ \"$1\" = --force ] && [ \"$3\" = --output ] || exit 9\n"
                     "cat \"$2\" > \"$4\" && printf 'more bytes' >> \"$4\"\n");
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    const QByteArray encoded = icon.elements[0]->imageToPNGData().toByteArray();
    icon.createICNSData();
    // The tool's output is taken as it is, without comparing sizes: the result is ten bytes longer
    // than the input.
    EXPECT_EQ(icon.elements[0]->data.toByteArray(), encoded + "more bytes");
    expectNoScratchFiles();
}

TEST_F(icnsCompressionTest, ScratchLinksAreReplacedNotWrittenThrough)
{
    // The caches folder must exist before the links can take the names of the scratch files.
    ASSERT_TRUE(QDir().mkpath(caches()));
    const QString precious = sandbox().path("precious.txt");
    {
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ASSERT_TRUE(QFile::link(precious, caches() + "/in.png"));
    ASSERT_TRUE(QFile::link(precious, caches() + "/out.png"));
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", photo(128)));
    icon.createICNSData();
    // Writing through either link would have overwritten this text; the links themselves must be
    // gone as well.
    EXPECT_EQ(readAll(precious), QByteArray("keep me"));
    EXPECT_TRUE(icon.elements[0]->dataIsPNG());
    expectNoScratchFiles();
}

// The scratch files go beneath the caches folder as it was checked: a link
// put at the folder's name while the tool runs leads neither the read of its
// result nor the removals to the folder it points to.
TEST_F(icnsCompressionTest, ScratchFilesAreReachedBeneathTheCheckedFolder)
{
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    for (const char* name : {"in.png", "out.png"}) {
        QFile file(victim + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("theirs");
    }
    useProgramFolder("#!/bin/sh\n# --force <in> --output <out>\ncp \"$2\" \"$4\" || exit 9\n"
                     "d=$(dirname \"$2\")\nmv \"$d\" \"$d.moved\" && ln -s '" + victim.toUtf8() + "' \"$d\"\n");
    const QString folder = caches();
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    const QByteArray encoded = icon.elements[0]->imageToPNGData().toByteArray();
    icon.createICNSData();
    // Following the link would have stored the victim's text as the icon's data.
    EXPECT_EQ(icon.elements[0]->data.toByteArray(), encoded);
    EXPECT_EQ(readAll(victim + "/in.png"), "theirs");
    EXPECT_EQ(readAll(victim + "/out.png"), "theirs");
    // Proves that the swap took place; without it the checks on the victim files would pass for
    // nothing.
    ASSERT_TRUE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QDir(folder + ".moved").entryList({"in.png", "out.png"}, QDir::Files | QDir::System).isEmpty());
    // This removes the link and not the folder it points to, which frees the name for moving the
    // real caches folder back.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".moved", folder));
}

} // namespace
