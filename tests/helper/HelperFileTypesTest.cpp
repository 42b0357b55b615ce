// The helper's registry of file types.

#include "helper/HelperFileTypes.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

// Starts the registry of file types and checks that its single entry describes the project
// document, down to its extension and type identifiers.
TEST(HelperFileTypesTest, TheRegistryHoldsTheProjectDocumentOnly)
{
    // Starting twice must not register the type twice, so the count below stays 1.
    FileTypes1::start();
    FileTypes1::start();
    ASSERT_EQ(FileTypes1::allTypes().size(), 1);
    const FileTypes1::FileType* document = FileTypes1::kestrixDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Name, QStringLiteral("Kestrix Document"));
    EXPECT_EQ(document->Extensions, QStringLiteral("kx4"));
    EXPECT_FALSE(document->Imported);
    EXPECT_EQ(document->ConformsTo, QStringLiteral("public.data, public.directory, public.item, com.apple.package"));
    EXPECT_EQ(document->UTI, QStringLiteral("com.tarnwell.kestrix4.document"));
}

} // namespace
} // namespace kxtest
