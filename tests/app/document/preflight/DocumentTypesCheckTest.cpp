// The Info.plist's exported types and document types, over property lists
// written by plistlib: what each declaration and each document type reports,
// and the map of exported identifiers and extensions between the two.
#include "tests/app/document/preflight/PlistTables.h"

#include "shared/kit/NSMutableDictionary.h"

namespace kxtest {
namespace {

// Only the effective Info.plist is read: no application is needed.
class DocumentTypesCheckTest : public CheckTest {
protected:
    // The thread's effective Info.plist becomes the dictionary; nothing posted yet.
    void plist(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary)
    {
        records.clear();
        thread->bundlePlist = dictionary;
        ASSERT_TRUE(thread->bundlePlist);
    }

    static QStringList entries(const kx::Dictionary& map)
    {
        QStringList lines;
        for (const kx::Variant& key : map.keys())
            lines << key.toString() + " = " + map.value(key).toString();
        return lines;
    }
};

QString noIdentifier(int index)
{
    return "error: Item " + QString::number(index)
           + " of the UTExportedTypeDeclarations needs a UTTypeIdentifier. @4 [checkInfoPlist_exportedUTIs]";
}

QString noDescription(const QString& identifier)
{
    return "error: Item \"" + identifier
           + "\" of the UTExportedTypeDeclarations needs a UTTypeDescription. @4 [checkInfoPlist_exportedUTIs]";
}

QString imported(const QString& identifier)
{
    return "error: UTI \"" + identifier
           + "\" should be in UTImportedTypeDeclarations and not UTExportedTypeDeclarations @4 "
             "[checkInfoPlist_exportedUTIs]";
}

TEST_F(DocumentTypesCheckTest, ExportedDeclarationsAreReportedAndMapped)
{
    struct Row {
        const char* name;
        QString declarations;   // Python list
        QStringList expected;
        QStringList map;        // key = identifier, in the order first stored
    };
    const QString described = "'UTTypeDescription': 'Document'";
    const QList<Row> rows = {
        {"empty list", "[]", {}, {}},
        {"no identifier, counted from 0", "[{" + described + "}, {'UTTypeIdentifier': ' \\t'}]",
         {noIdentifier(0), noIdentifier(1)}, {}},
        {"other kinds are passed over, still counted",
         "['text', {'UTTypeIdentifier': ''}, {'UTTypeIdentifier': 'com.example.doc', " + described + "}]",
         {noIdentifier(1)}, {"com.example.doc = com.example.doc"}},
        {"white space around an identifier stays",
         "[{'UTTypeIdentifier': ' com.example.doc ', " + described + "}]", {}, {" com.example.doc  =  com.example.doc "}},
        {"blank description, then a reserved name space in any case",
         "[{'UTTypeIdentifier': 'Public.Kestrix', 'UTTypeDescription': '  '}, {'UTTypeIdentifier': 'COM.APPLE.x', "
             + described + "}, {'UTTypeIdentifier': 'com.adobe.pdfx', " + described
             + "}, {'UTTypeIdentifier': 'com.microsoft.w', " + described + "}, {'UTTypeIdentifier': 'com.compuserve.g', "
             + described + "}, {'UTTypeIdentifier': 'com.applesauce.x', " + described + "}]",
         {noDescription("Public.Kestrix"), imported("Public.Kestrix"), imported("COM.APPLE.x"), imported("com.adobe.pdfx"),
          imported("com.microsoft.w"), imported("com.compuserve.g")},
         {"Public.Kestrix = Public.Kestrix", "COM.APPLE.x = COM.APPLE.x", "com.adobe.pdfx = com.adobe.pdfx",
          "com.microsoft.w = com.microsoft.w", "com.compuserve.g = com.compuserve.g",
          "com.applesauce.x = com.applesauce.x"}},
        {"extensions as a list, a single text, with a dot; the later declaration wins",
         "[{'UTTypeIdentifier': 'com.example.a', " + described
             + ", 'UTTypeTagSpecification': {'public.filename-extension': ['kxa', '.kxd', 7]}},"
               " {'UTTypeIdentifier': 'com.example.b', " + described
             + ", 'UTTypeTagSpecification': {'public.filename-extension': 'KXA'}},"
               " {'UTTypeIdentifier': 'com.example.c', " + described
             + ", 'UTTypeTagSpecification': {'public.mime-type': 'x/y'}},"
               " {'UTTypeIdentifier': 'com.example.d', " + described + ", 'UTTypeTagSpecification': 'kxd'}]",
         {},
         {"com.example.a = com.example.a", "kxa = com.example.b", ".kxd = com.example.a",
          "com.example.b = com.example.b", "com.example.c = com.example.c", "com.example.d = com.example.d"}},
    };
    QStringList dictionaries;
    for (const Row& row : rows)
        dictionaries << "{'UTExportedTypeDeclarations': " + row.declarations + "}";
    // Not a list at all: nothing to report, nothing mapped.
    dictionaries << "{'UTExportedTypeDeclarations': {'UTTypeIdentifier': 'com.example.a'}}";
    const auto plists = plistTable(m_sandbox.path("exported"), dictionaries);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        plist(plists[i]);
        kx::Dictionary map;
        check([&](CheckedThread& t) { t.checkInfoPlist_exportedUTIs(map); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(posted(), row.expected);
        EXPECT_EQ(entries(map), row.map);
    }

    plist(plists.last());
    kx::Dictionary map;
    check([&](CheckedThread& t) { t.checkInfoPlist_exportedUTIs(map); });
    EXPECT_EQ(posted(), QStringList());
    EXPECT_EQ(map.count(), 0);
}

TEST_F(DocumentTypesCheckTest, DocumentTypesAreReportedAgainstTheExportedMap)
{
    const auto role = [](const QString& name) {
        return "error: CFBundleDocumentTypes." + name
               + ".CFBundleTypeRole should be \"Editor\", \"Viewer\", \"Shell\", \"QLGenerator\" or \"None\". @4 "
                 "[checkInfoPlist_docTypes]";
    };
    const auto rank = [](const QString& name, const QString& chosen, const QString& current) {
        return "error: Kestrix will set CFBundleDocumentTypes." + name + ".LSHandlerRank to \"" + chosen
               + "\", currently \"" + current + "\". @1 [checkInfoPlist_docTypes]";
    };
    const auto include = [](const QString& name, const QString& identifier) {
        return "error: CFBundleDocumentTypes." + name + ".LSItemContentTypes should include \"" + identifier
               + "\" @1 [checkInfoPlist_docTypes]";
    };
    struct Row {
        const char* name;
        QString types;   // Python list
        QStringList expected;
    };
    const QList<Row> rows = {
        {"empty list", "[]", {}},
        {"an editor of default rank, any case", "[{'CFBundleTypeName': 'A', 'CFBundleTypeRole': 'Editor', "
                                               "'LSHandlerRank': 'Default'}, {'CFBundleTypeName': 'B', "
                                               "'CFBundleTypeRole': 'eDITOR', 'LSHandlerRank': 'default'}]",
         {}},
        {"a viewer of an exported extension written with a dot",
         "[{'CFBundleTypeName': 'Doc', 'CFBundleTypeRole': 'Viewer', 'CFBundleTypeExtensions': ['.kxd']}]",
         {include("Doc", "com.example.doc"), rank("Doc", "Owner", "")}},
        {"the same naming a content type",
         "[{'CFBundleTypeName': 'Doc', 'CFBundleTypeRole': 'Viewer', 'CFBundleTypeExtensions': ['.kxd'],"
         " 'LSItemContentTypes': ['', 'public.data']}]",
         {rank("Doc", "Owner", "")}},
        {"owned through a content type, any case",
         "[{'CFBundleTypeName': 'Doc', 'CFBundleTypeRole': 'Viewer', 'LSItemContentTypes': ['COM.EXAMPLE.DOC']}]",
         {rank("Doc", "Owner", "")}},
        {"two exported extensions, no content types",
         "[{'CFBundleTypeName': 'Doc', 'CFBundleTypeRole': 'Editor', 'LSHandlerRank': 'Owner',"
         " 'CFBundleTypeExtensions': ['kxd', 'txt', 'KXB']}]",
         {include("Doc", "com.example.doc"), include("Doc", "com.example.b")}},
        {"a dotted map key never matches", "[{'CFBundleTypeName': 'D', 'CFBundleTypeRole': 'Editor',"
                                           " 'LSHandlerRank': 'Owner', 'CFBundleTypeExtensions': ['.dotted', 'dotted']}]",
         {}},
        {"role None with an unknown rank",
         "[{'CFBundleTypeName': 'Doc', 'CFBundleTypeRole': 'none', 'LSHandlerRank': 'Primary'}]",
         {rank("Doc", "None", "Primary")}},
        {"no name, role or rank", "[{}]", {role(""), rank("", "Alternate", "")}},
        {"other kinds are passed over", "['text', {'CFBundleTypeName': 7, 'CFBundleTypeRole': 'Shell',"
                                         " 'LSHandlerRank': 'Alternate', 'CFBundleTypeExtensions': 'kxd'}]",
         {}},
    };
    QStringList dictionaries;
    for (const Row& row : rows)
        dictionaries << "{'CFBundleDocumentTypes': " + row.types + "}";
    const auto plists = plistTable(m_sandbox.path("documents"), dictionaries);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        plist(plists[i]);
        kx::Dictionary map;
        map.setValue("com.example.doc", "com.example.doc");
        map.setValue("kxd", "com.example.doc");
        map.setValue("kxb", "com.example.b");
        map.setValue(".dotted", "com.example.dotted");
        check([&](CheckedThread& t) { t.checkInfoPlist_docTypes(map); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(posted(), row.expected);
        EXPECT_EQ(map.count(), 4) << "the map is only read";
    }
}

} // namespace
} // namespace kxtest
