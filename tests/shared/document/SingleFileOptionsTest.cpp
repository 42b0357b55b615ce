// The single-file options: the files signed with a single executable,
// resolved beside it with their tokens filled, and the entry wrapper.

#include "tests/shared/document/TokenDoubles.h"

#include "shared/document/kxdSFOFile.h"
#include "shared/document/kxdSingleFileOptions.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"

namespace kxtest {
namespace {

// Opens the section's own helpers for the relative library paths.
class LibraryOptions : public kxdSingleFileOptions {
public:
    using kxdSingleFileOptions::hasLibrariesToInclude;
    using kxdSingleFileOptions::kxdSingleFileOptions;
    using kxdSingleFileOptions::listRelativeFilesForApplication;
    using kxdSingleFileOptions::relativeLibraryPaths;
};

// Returns the dictionary behind a temporary wrapper. The reference is taken while the wrapper
// still lives, so the entry can outlast it in an array.
kx::ns::Ref<kx::ns::Object> entry(const QString& relativePath)
{
    kxdSFOFile file;
    file.setRelativePath(relativePath);
    return kx::ns::Ref<kx::ns::Object>(file.nativeDictionary());
}

// Creates an empty file and the folders above it. Existence is what the path checks look at, so no
// content is needed.
void touchTool(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class SingleFileTest : public TokenTest {
protected:
    void SetUp() override
    {
        // The base setup has to run first, since the lines below use what the fixture prepares.
        TokenTest::SetUp();
        tool = kx::FileItem(sandbox().path("bin/tool"));
        touchTool(tool.nativePath());
        touchTool(sandbox().path("bin/libone.dylib"));
        // The name matches "$(bundleName)-helper" once the token is filled with "Notes".
        // missing.dylib and gone.dylib are never created, which gives the tests their absent
        // files.
        touchTool(sandbox().path("bin/Notes-helper"));
        touchTool(sandbox().path("bin/lib/libthree.dylib"));
    }
    kx::FileItem tool;
};

TEST_F(SingleFileTest, ItemsToSignResolveBesideTheExecutable)
{
    kxdSingleFileOptions options;
    QStringList messages{"earlier"};
    EXPECT_FALSE(options.hasAdditionalItemsToCodesign());
    // Without a list no replacer is needed, so null passes here; once there are entries the same
    // call raises.
    EXPECT_TRUE(options.additionalItemsToCodeSignAsFolderitems(tool, nullptr, messages).isEmpty());
    EXPECT_EQ(messages, QStringList{"earlier"});

    // An empty array, and below it a value that is no array, both count as having no items to
    // sign.
    options.setAdditionalItemsToCodesign(kx::ns::Array::makeMutable().get());
    EXPECT_FALSE(options.hasAdditionalItemsToCodesign());
    options.setAdditionalItemsToCodesign(kx::ns::Number::withInteger(3).get());
    EXPECT_FALSE(options.hasAdditionalItemsToCodesign());

    auto entries = kx::ns::Array::makeMutable(
        {entry("libone.dylib"), entry("missing.dylib"), entry("$(bundleName)-helper"), entry("lib/libthree.dylib")});
    options.setAdditionalItemsToCodesign(entries.get());
    EXPECT_TRUE(options.hasAdditionalItemsToCodesign());
    EXPECT_THROW(options.additionalItemsToCodeSignAsFolderitems(tool, nullptr, messages), kx::NilObjectException);

    // Seeded so that the check below can tell appending from replacing: the new message has to
    // follow "earlier".
    messages = {"earlier"};
    const QList<kx::FileItem> items = options.additionalItemsToCodeSignAsFolderitems(tool, replacer.get(), messages);
    // The missing file is left out and reported, and the other three keep the order of the list.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].nativePath(), sandbox().path("bin/libone.dylib"));
    EXPECT_EQ(items[1].nativePath(), sandbox().path("bin/Notes-helper"));
    EXPECT_EQ(items[2].nativePath(), sandbox().path("bin/lib/libthree.dylib"));
    EXPECT_EQ(messages, QStringList({"earlier", "Relative library path doesn't exist: \"" + sandbox().path("bin/missing.dylib") + "\"."}));

    messages = {};
    // The relative form fills tokens but does not look at the disk, so missing.dylib stays in the
    // list and no message is added.
    EXPECT_EQ(options.additionalItemsToCodeSignAsRelativePaths(replacer.get(), messages),
              QStringList({"libone.dylib", "missing.dylib", "Notes-helper", "lib/libthree.dylib"}));
    EXPECT_TRUE(messages.isEmpty());

    // An entry without a path, one of another kind and a token that fills
    // to nothing name no file; the folder itself is never signed.
    entries->addObject(entry(""));
    // The list is changed after it was handed to the section, and the section sees the additions
    // without another set call: it works on this very array.
    entries->addObject(kx::ns::Number::withInteger(1));
    entries->addObject(entry("$(minOS)"));
    messages = {};
    EXPECT_EQ(options.additionalItemsToCodeSignAsFolderitems(tool, replacer.get(), messages).size(), 3);
    const QString invalid = "Relative library path invalid: \"" + sandbox().path("bin") + "/\".";
    // The result still has three items. The empty path, the number and the token that fills to
    // nothing each add one invalid line that names the folder with a trailing slash.
    EXPECT_EQ(messages, QStringList({"Relative library path doesn't exist: \"" + sandbox().path("bin/missing.dylib") + "\".",
                                     invalid, invalid, invalid}));
    EXPECT_THROW(options.additionalItemsToCodeSignAsFolderitems(kx::FileItem(), replacer.get(), messages),
                 kx::NilObjectException);

    // Passing null removes the key altogether instead of storing an empty list.
    options.setAdditionalItemsToCodesign(nullptr);
    EXPECT_FALSE(options.hasKey("includeWithCodesign"));
}

TEST_F(SingleFileTest, RelativeLibraryPaths)
{
    LibraryOptions options;
    // No entry and an empty array are told apart here by the optional, yet neither counts as
    // having libraries.
    EXPECT_FALSE(options.relativeLibraryPaths().has_value());
    EXPECT_FALSE(options.hasLibrariesToInclude());

    options.value("relativeLibraryPaths", kx::ns::Array::makeMutable().get());
    ASSERT_TRUE(options.relativeLibraryPaths().has_value());
    EXPECT_TRUE(options.relativeLibraryPaths()->isEmpty());
    EXPECT_FALSE(options.hasLibrariesToInclude());

    // These entries are plain strings, unlike the dictionaries that entry builds for the signing
    // list.
    options.value("relativeLibraryPaths", kx::ns::Array::makeMutable({kx::ns::String::make("libone.dylib"),
                                                                      kx::ns::String::make("gone.dylib")})
                                              .get());
    EXPECT_TRUE(options.hasLibrariesToInclude());
    // The paths are resolved beside the application's source, so it has to point at the tool
    // before the call.
    application->source = tool;
    QStringList messages;
    const QList<kx::FileItem> items = options.listRelativeFilesForApplication(*application, replacer.get(), messages);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].nativePath(), sandbox().path("bin/libone.dylib"));
    EXPECT_EQ(messages, QStringList{"Relative library path doesn't exist: \"" + sandbox().path("bin/gone.dylib") + "\"."});
}

TEST_F(SingleFileTest, EntriesAndSettingsWrite)
{
    kxdSFOFile file;
    file.setRelativePath(" lib/x.dylib");
    EXPECT_EQ(file.relativePath(), " lib/x.dylib");
    // A path of blanks removes the key and reads back as empty, whereas the leading space above is
    // kept as given.
    file.setRelativePath("   ");
    EXPECT_FALSE(file.hasKey("relativePath"));
    EXPECT_EQ(file.relativePath(), "");

    // Changes through the section's own setters mark the document; the
    // list is written past the events.
    document->setNeedsSaving(0);
    std::shared_ptr<kxdSingleFileOptions> options = document->singleFileOptions();
    options->setAdditionalItemsToCodesign(kx::ns::Array::makeMutable({entry("a")}).get());
    options->setAdditionalItemsToCodesign(nullptr);
    // Setting and clearing the list both leave the mark at 0, so code that changes the list has to
    // mark the document itself.
    EXPECT_EQ(document->needsSaving(), 0);
    // The prefix keeps its leading space, and setting it marks the document as changed. Blanks
    // alone remove the entry again.
    options->setIdentifierPrefix(" com.acme");
    EXPECT_EQ(options->identifierPrefix(), " com.acme");
    EXPECT_NE(document->needsSaving(), 0);
    options->setIdentifierPrefix("   ");
    EXPECT_FALSE(options->hasKey("identifierPrefix"));
    // False is represented by the missing key, so no stored false is left behind.
    options->setShouldShow(false);
    EXPECT_FALSE(options->hasKey("shouldShow"));
}

} // namespace
} // namespace kxtest
