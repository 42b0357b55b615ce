// The helper's report of a token replacement without a source application.

#include "helper/HelperTextReplacement.h"

#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"

#include "platform/foundation/String.h"

namespace kxtest {
namespace {

// Runs token replacement on a document with and without a source application and collects the
// error lines the helper's hook receives. The hook is shared by the process and refers to a list
// local to the test, so TearDown removes it even when a check ends the test early.
class HelperReplacementTest : public DocumentTest {
protected:
    void TearDown() override
    {
        kxhelper::installTextReplacementHook({});
        DocumentTest::TearDown();
    }
};

TEST_F(HelperReplacementTest, NoSourceApplicationPrintsOneErrorLinePerRun)
{
    QStringList lines;
    kxhelper::installTextReplacementHook([&lines](const QString& line) { lines << line; });
    auto document = kestrixDocument::create();
    document->textReplacer->currentDate = kx::DateTime::fromFields(2026, 3, 1);
    document->infoPlist()->value("LSMinimumSystemVersion", kx::ns::String::make("10.13").get());

    // Year, minimum system and channel come from the document and are filled; the two bundle
    // tokens need an application and stay as written. They still cause one line together, since
    // the report is made per run.
    EXPECT_EQ(document->textReplacer->replace("${year} $(minOS) $(channel) $(bundleName) $(bundleID)", {}),
              "2026 10.13 Website $(bundleName) $(bundleID)");
    // A text without tokens is reported too: the missing application counts, not the need for it.
    EXPECT_EQ(document->textReplacer->replaceWithXMLEncoding("no tokens"), "no tokens");
    EXPECT_EQ(lines, QStringList({"!E:\tDynamic Text Replacement error: No bundle!\t",
                                  "!E:\tDynamic Text Replacement error: No bundle!\t"}));

    auto application = std::make_shared<FakeSourceApplication>();
    application->source = kx::FileItem(sandbox().path("Notes.app"));
    document->sourceApp = application;
    EXPECT_EQ(document->textReplacer->replace("$(bundleName)", {}), "Notes.app");
    EXPECT_EQ(lines.size(), 2);

    // Without the hook the replacement stays silent.
    kxhelper::installTextReplacementHook({});
    document->sourceApp = nullptr;
    // With the hook in place this run would have added a third line.
    document->textReplacer->replace("x", {});
    EXPECT_EQ(lines.size(), 2);
}

} // namespace
} // namespace kxtest
