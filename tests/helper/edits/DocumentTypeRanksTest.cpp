// Handler ranks of document types from the application's exported types.
#include "helper/edits/DocumentTypeRanks.h"

#include "tests/helper/edits/EditTestSupport.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

namespace {

using kxhelper::edits::propertyList_docTypes;
using kxhelper::edits::propertyList_exportedUTIs;

class DocumentTypeRanks : public edittest::EditTest {
protected:
    // Runs both passes over an Info.plist given as a Python literal; the
    // ranks of its document types afterwards, in order.
    QStringList ranks(const QString& pythonDictionary)
    {
        const QString path = sandbox().path("Info.plist");
        writePlist(path, pythonDictionary);
        plist = Foundation::NSMutableDictionary::createWithFile(kx::FileItem(path));
        EXPECT_TRUE(plist);
        table = kx::Dictionary();
        if (plist->hasKey("UTExportedTypeDeclarations"))
            propertyList_exportedUTIs(table, *plist);
        if (plist->hasKey("CFBundleDocumentTypes"))
            propertyList_docTypes(run, table, *plist);
        QStringList found;
        const auto* types = dynamic_cast<kx::ns::Array*>(plist->objectForKey("CFBundleDocumentTypes"));
        for (const auto& type : types ? types->objects() : QList<kx::ns::Ref<kx::ns::Object>>{})
            found << dynamic_cast<kx::ns::Dictionary*>(type.get())->borrowObjectForKey("LSHandlerRank")->description();
        return found;
    }

    std::shared_ptr<Foundation::NSMutableDictionary> plist;
    kx::Dictionary table;
};

TEST_F(DocumentTypeRanks, RankTable)
{
    const QString exported = "'UTExportedTypeDeclarations': ["
                             "{'UTTypeIdentifier': 'com.example.note', "
                             " 'UTTypeTagSpecification': {'public.filename-extension': ['NOTE', '.dotted']}},"
                             "{'UTTypeIdentifier': 'com.example.single', "
                             " 'UTTypeTagSpecification': {'public.filename-extension': 'one'}},"
                             "{'UTTypeIdentifier': '  ', "
                             " 'UTTypeTagSpecification': {'public.filename-extension': ['blank']}}]";
    struct Case {
        const char* type;
        const char* rank;
    };
    const Case cases[] = {
        {"{'LSHandlerRank': 'Default', 'LSItemContentTypes': ['com.example.note']}", "Default"},
        {"{'LSHandlerRank': '  ', 'CFBundleTypeRole': 'Viewer'}", "Alternate"},
        {"{'LSItemContentTypes': ['com.example.note'], 'CFBundleTypeRole': 'None'}", "Owner"},
        {"{'CFBundleTypeExtensions': ['.note']}", "Owner"},
        {"{'CFBundleTypeExtensions': ['note']}", "Owner"},
        {"{'CFBundleTypeExtensions': ['dotted']}", "Alternate"},
        {"{'CFBundleTypeExtensions': ['one']}", "Owner"},
        {"{'CFBundleTypeExtensions': ['blank']}", "Alternate"},
        {"{'CFBundleTypeRole': 'none'}", "None"},
        {"{'CFBundleTypeRole': 'Viewer', 'LSItemContentTypes': ['public.text']}", "Alternate"},
    };
    QString types;
    QStringList expected;
    for (const Case& c : cases) {
        types += QString::fromUtf8(c.type) + ",";
        expected << c.rank;
    }
    EXPECT_EQ(ranks("{" + exported + ", 'CFBundleDocumentTypes': [" + types + "]}"), expected);
    // One line per rank set: nine of the ten types had none.
    EXPECT_EQ(logged("plist").size(), 9);
}

TEST_F(DocumentTypeRanks, WithoutExportsAndNames)
{
    EXPECT_EQ(ranks("{'CFBundleDocumentTypes': [{'CFBundleTypeRole': 'Editor'}, "
                    "{'CFBundleTypeName': 'Note', 'CFBundleTypeRole': 'None'}]}"),
              QStringList({"Alternate", "None"}));
    EXPECT_EQ(logged("plist"), QStringList({"CFBundleDocumentTypes..LSHandlerRank = \"Alternate\".",
                                            "CFBundleDocumentTypes.Note.LSHandlerRank = \"None\"."}));
    EXPECT_EQ(table.count(), 0);
}

} // namespace
