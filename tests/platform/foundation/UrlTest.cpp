// File URLs and file reference URLs: the two forms, reachability with the
// system's reasons, and the resource values of names and parent folder.
#include "platform/core/FileItem.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"

#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kx::ns {
namespace {

class Urls : public kxtest::SandboxTest {
protected:
    QString write(const QString& relative)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(path).canonicalFilePath();
    }
    static QString text(const Ref<Object>& value)
    {
        const auto* string = objectCast<const String>(value.get());
        return string ? string->value() : QStringLiteral("<not text>");
    }
};

TEST_F(Urls, AReferenceStandsForTheItemAndItsPathFormForWhereItIsNow)
{
    const QString path = write("a/Report.txt");
    const auto plain = Url::fileURLWithPath(path);
    EXPECT_FALSE(plain->isFileReferenceURL());
    EXPECT_EQ(plain->filePathURL().get(), plain.get());

    const auto reference = plain->fileReferenceURL();
    ASSERT_TRUE(reference);
    EXPECT_TRUE(reference->isFileReferenceURL());
    EXPECT_TRUE(reference->isFileURL());
    EXPECT_TRUE(reference->absoluteString().startsWith("file:///.file/id=")) << reference->absoluteString().toStdString();
    EXPECT_EQ(reference->fileReferenceURL().get(), reference.get());

    const QString moved = QFileInfo(path).path() + "/Moved.txt";
    ASSERT_TRUE(QFile::rename(path, moved));
    EXPECT_EQ(reference->path(), moved);
    EXPECT_EQ(reference->lastPathComponent(), "Moved.txt");
    const auto located = reference->filePathURL();
    ASSERT_TRUE(located);
    EXPECT_FALSE(located->isFileReferenceURL());
    EXPECT_EQ(located->absoluteString(), QUrl::fromLocalFile(moved).toString(QUrl::FullyEncoded));

    // Folders keep the folder form of their path URL.
    const auto folder = Url::fileURLWithPath(QFileInfo(path).path(), true)->fileReferenceURL();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->filePathURL()->absoluteString().endsWith("/a/"));

    ASSERT_TRUE(QFile::remove(moved));
    EXPECT_EQ(reference->path(), QString());
    EXPECT_FALSE(reference->filePathURL());

    // Only an existing item of a file URL has a reference form.
    EXPECT_FALSE(Url::fileURLWithPath(moved)->fileReferenceURL());
    EXPECT_FALSE(Url::URLWithString("https://example.com/x")->fileReferenceURL());
    EXPECT_FALSE(Url::URLWithString("https://example.com/x")->filePathURL());
}

TEST_F(Urls, ReachabilityGivesTheSystemsReason)
{
    const QString file = write("present.txt");
    const QString loop = sandbox().path("loop");
    ASSERT_TRUE(QFile::link(loop, loop));
    auto lost = Url::fileURLWithPath(write("lost.txt"))->fileReferenceURL();
    ASSERT_TRUE(QFile::remove(sandbox().path("lost.txt")));

    const struct {
        const char* name;
        Ref<Url> url;
        QString description;   // empty: reachable
    } cases[] = {
        {"an existing file", Url::fileURLWithPath(file), {}},
        {"a missing file", Url::fileURLWithPath(sandbox().path("none.txt")),
         QString::fromUtf8("The file \u201Cnone.txt\u201D couldn\u2019t be opened because there is no such file.")},
        {"below a file", Url::fileURLWithPath(file + "/inner"),
         QString::fromUtf8("The file \u201Cinner\u201D couldn\u2019t be opened because there is no such file.")},
        {"a lost reference", lost,
         QString::fromUtf8("The file \u201Clost.txt\u201D couldn\u2019t be opened because there is no such file.")},
        {"a link to itself", Url::fileURLWithPath(loop),
         QString::fromUtf8("The operation couldn\u2019t be completed. Too many levels of symbolic links")},
        {"a web address", Url::URLWithString("https://example.com/"),
         QString::fromUtf8("The file couldn\u2019t be opened because the specified URL type isn\u2019t supported.")},
    };
    for (const auto& c : cases) {
        Ref<Error> error = Error::make(Error::kCocoaErrorDomain, 1, QStringLiteral("stale"));
        const bool reachable = c.url->checkResourceIsReachableAndReturnError(error);
        EXPECT_EQ(reachable, c.description.isEmpty()) << c.name;
        EXPECT_EQ(error ? error->localizedDescription() : QString(), c.description) << c.name;
    }
}

TEST_F(Urls, ResourceValuesOfNamesAndParent)
{
    const QString path = write("Reports/summary.txt");
    ASSERT_TRUE(kxtest::setExtensionHidden(FileItem(path), true));
    const auto reference = Url::fileURLWithPath(path)->fileReferenceURL();
    Ref<Object> value;
    Ref<Error> error;

    ASSERT_TRUE(reference->getResourceValue(value, Url::kNameKey, error));
    EXPECT_EQ(text(value), "summary.txt");
    ASSERT_TRUE(reference->getResourceValue(value, Url::kLocalizedNameKey, error));
    EXPECT_EQ(text(value), "summary");
    ASSERT_TRUE(reference->getResourceValue(value, Url::kParentDirectoryURLKey, error));
    const auto parent = refCast<Url>(value);
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->isFileReferenceURL());
    EXPECT_EQ(parent->path(), QFileInfo(path).path());
    EXPECT_TRUE(parent->absoluteString().endsWith("/Reports/"));

    // An unknown key answers nothing; the root has no parent.
    EXPECT_TRUE(reference->getResourceValue(value, QStringLiteral("NSURLNoSuchKey"), error));
    EXPECT_FALSE(value);
    EXPECT_TRUE(Url::fileURLWithPath("/", true)->getResourceValue(value, Url::kParentDirectoryURLKey, error));
    EXPECT_FALSE(value);
    EXPECT_FALSE(error);

    // A missing item has no values.
    EXPECT_FALSE(Url::fileURLWithPath(sandbox().path("none"))->getResourceValue(value, Url::kNameKey, error));
    EXPECT_FALSE(value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Error::kFileReadNoSuchFileError);
    EXPECT_EQ(error->domain(), Error::kCocoaErrorDomain);
}

} // namespace
} // namespace kx::ns
