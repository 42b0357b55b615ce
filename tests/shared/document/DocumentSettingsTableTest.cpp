// The table of settings gives the settings pages the very dictionaries that
// saving writes and opening reads: a key put into a setting's dictionary as a
// page puts it is in what the writer stores and in a copy read back from it.
#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>

namespace {

using namespace DocumentSettingsKeys;

TEST(DocumentSettingsTable, EachDictionarySettingIsTheDictionaryThatIsSavedAndReadBack)
{
    const auto document = kestrixDocument::create();
    // The one dictionary a new document goes without.
    document->scriptGeneratorSettings = Foundation::NSMutableDictionary::createWithCapacity(1);
    QStringList dictionaries;
    for (const DocumentSetting& setting : documentSettings()) {
        if (!setting.dictionary)
            continue;
        SCOPED_TRACE(setting.key.toStdString());
        dictionaries << setting.key;
        Foundation::NSMutableDictionary* edited = setting.dictionary(*document);
        ASSERT_NE(edited, nullptr) << "a new document has it";
        edited->value(QStringLiteral("probe"), kx::ns::String::make(setting.key).get());
        const kx::ns::Ref<kx::ns::Object> written = setting.write(*document);
        ASSERT_TRUE(written);
        EXPECT_EQ(written.get(), edited->Handle()) << "the writer stores the edited dictionary itself";
    }
    EXPECT_EQ(dictionaries, (QStringList{kCleaning, kInfoPlist, kEntitlements, kEntitlementsInherited, kPacking,
                                         kSubmission, kCodesigning, kSingleFileOptions, kScriptGeneratorSettings,
                                         kEntitlementsDebugging, kDebuggingOptions, kDestination}));

    QString error;
    const std::shared_ptr<kestrixDocument> copy = document->snapshot(error);
    ASSERT_TRUE(copy) << error.toStdString();
    for (const QString& key : dictionaries) {
        SCOPED_TRACE(key.toStdString());
        Foundation::NSMutableDictionary* read = documentSetting(key)->dictionary(*copy);
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read, documentSetting(key)->dictionary(*document)) << "a copy shares no dictionary";
        EXPECT_EQ(read->value(QStringLiteral("probe")).toString(), key);
    }
    // Settings that are no dictionary have none to edit.
    for (const QString& key : {kUUID, kBundleContents, kChannel, kAppInfo})
        EXPECT_FALSE(documentSetting(key)->dictionary) << key.toStdString();
}

} // namespace
