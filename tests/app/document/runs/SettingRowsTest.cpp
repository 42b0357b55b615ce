// Every row of the table of stored kinds that a section of the settings file
// holds, walked through each layer that handles a setting: a value a page
// stores through Target::of(row) reads back the same through the document's
// value(row), in the width the row gives (the document's own set(row, v)
// stores the very same kind of number), a saved document holds it as
// plistlib reads it, and a packing row reaches the archive jobs' snapshot
// unchanged however the window edits the document afterwards.
#include "tests/app/document/runs/RunsFixture.h"

#include "app/pages/base/pageBinding.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "tests/support/Plistlib.h"

#include "platform/foundation/Number.h"

#include <bit>

namespace kxtest {
namespace {

namespace keys = DocumentSettingsKeys;
using keys::NumberDomain;
using keys::NumberStore;
using keys::StoredKind;
using keys::StoredValue;

constexpr qint64 kAbove32Bits = qint64(1) << 32;

// The rows a page can bind: one value inside a top-level dictionary of the
// document (the signing team is rebuilt by the keychain services instead).
QList<StoredValue> sectionRows()
{
    QList<StoredValue> rows;
    for (const StoredValue& row : keys::kStoredValues) {
        const bool plain = row.kind == StoredKind::Number || row.kind == StoredKind::Switch
                           || row.kind == StoredKind::Text;
        const DocumentSetting* setting = documentSetting(row.container);
        if (plain && setting && setting->dictionary)
            rows << row;
    }
    return rows;
}

// A value the row's domain admits that is none of the "nothing" values a
// setter removes: the highest bit of a bit set (the format bits' disk image,
// so that no zip archive collects additional files), the largest of a small
// range, the last of a list.
kx::Variant sampleOf(const StoredValue& row)
{
    if (row.kind == StoredKind::Switch)
        return true;
    if (row.kind == StoredKind::Text)
        return QStringLiteral("Sample ") + row.key;
    switch (row.domain.rule) {
    case NumberDomain::Rule::Bits: return qint64(std::bit_floor(row.domain.limit));
    case NumberDomain::Rule::UpTo: return qint64(qMin<quint64>(row.domain.limit, 3));
    case NumberDomain::Rule::OneOf: return qint64(row.domain.values.last());
    case NumberDomain::Rule::Finite:
    case NumberDomain::Rule::Whole: break;
    }
    return qint64(3);
}

Foundation::NSMutableDictionary& sectionOf(kestrixDocument& doc, const StoredValue& row)
{
    return *documentSetting(row.container)->dictionary(doc);
}

// The document's own reading of the row: value(row) of a section, the key of
// a dictionary kept as it is.
kx::Variant documentValue(kestrixDocument& doc, const StoredValue& row)
{
    Foundation::NSMutableDictionary& section = sectionOf(doc, row);
    if (auto* settings = dynamic_cast<DocumentDictionary*>(&section))
        return settings->value(row);
    return section.value(row.key);
}

// The stored object's kind of number: 'B' a Boolean, else its type code.
char storedWidth(kestrixDocument& doc, const StoredValue& row)
{
    kx::ns::Object* object = sectionOf(doc, row).objectForKey(row.key);
    if (!object || !object->isKindOfClass(kx::ns::Class::NSNumber()))
        return '-';
    const auto* number = static_cast<const kx::ns::Number*>(object);
    return number->isBoolean() ? 'B' : number->typeCode();
}

char widthCode(NumberStore store)
{
    switch (store) {
    case NumberStore::Boolean: return 'B';
    case NumberStore::Unsigned32: return 'I';
    case NumberStore::Integer64: return 'q';
    }
    return '?';
}

bool sameValue(const StoredValue& row, const kx::Variant& a, const kx::Variant& b)
{
    switch (row.kind) {
    case StoredKind::Switch: return a.toBool() == b.toBool();
    case StoredKind::Text: return a.toString() == b.toString();
    default: return a.toInt64() == b.toInt64();
    }
}

class SettingRowsTest : public RunsTest {
protected:
    // The packing snapshot of a zip and of an installer-package job the
    // document's builders make now.
    QList<std::shared_ptr<DocumentDictionary>> archiveSnapshots(kestrixDocument& doc)
    {
        QList<std::shared_ptr<DocumentDictionary>> snapshots;
        auto source = std::make_shared<kxdProgressItem>();
        source->identifier = "Sample.app";
        source->channel = 1;
        source->setCurrentJob(kxdProgressItem::wrap);
        host->runs->progressAddHeader("Run");
        auto* row = new progressRow();
        host->progressList->insert(1, row, false);
        row->item(source);
        bool startNow = false;
        std::int64_t index = 1;
        QStringList problems;
        std::shared_ptr<kxdProgressItem> tail = source;
        host->runs->addPackingItemZipFile(source, startNow, doc.textReplacer, index, nullptr, problems, tail, true, {});
        host->runs->addPackingItemPKGFile(source, startNow, doc.textReplacer, index, nullptr, tail, {});
        for (auto job = source->nextJob; job; job = job->nextJob)
            if (const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job))
                snapshots << archive->packingSnapshot;
        return snapshots;
    }
};

TEST_F(SettingRowsTest, EveryRowReadsBackThroughPageDocumentAndArchiveJobInItsWidth)
{
    const QList<StoredValue> rows = sectionRows();
    // Every section's values are walked, not only those a page binds today.
    ASSERT_GE(rows.size(), 35);
    auto doc = makeDocument();
    for (const StoredValue& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const kx::Variant sample = sampleOf(row);
        pageBinding::Target::of(row).write(*doc, sample);
        EXPECT_TRUE(sameValue(row, documentValue(*doc, row), sample))
            << documentValue(*doc, row).toString().toStdString();
        if (row.kind != StoredKind::Text) {
            EXPECT_EQ(storedWidth(*doc, row), widthCode(row.store));
        }
    }

    // The section's own setter stores the same kind of number as the page.
    auto other = kestrixDocument::create();
    for (const StoredValue& row : rows) {
        auto* settings = dynamic_cast<DocumentDictionary*>(&sectionOf(*other, row));
        if (!settings)
            continue;
        SCOPED_TRACE(row.path.toStdString());
        settings->set(row, sampleOf(row));
        EXPECT_TRUE(sameValue(row, settings->value(row), sampleOf(row)));
        if (row.kind != StoredKind::Text) {
            EXPECT_EQ(storedWidth(*other, row), storedWidth(*doc, row));
        }
    }

    const QList<std::shared_ptr<DocumentDictionary>> snapshots = archiveSnapshots(*doc);
    ASSERT_EQ(snapshots.size(), 2);
    // The window goes on editing: the jobs keep what they were made with.
    for (const StoredValue& row : rows)
        if (row.container == keys::kPacking)
            doc->packing()->set(row, row.kind == StoredKind::Text ? kx::Variant("edited") : kx::Variant());
    int packingRows = 0;
    for (const StoredValue& row : rows) {
        if (row.container != keys::kPacking)
            continue;
        ++packingRows;
        SCOPED_TRACE(row.path.toStdString());
        for (const auto& snapshot : snapshots) {
            EXPECT_TRUE(sameValue(row, snapshot->value(row), sampleOf(row)))
                << snapshot->value(row).toString().toStdString();
        }
    }
    EXPECT_EQ(packingRows, 14);
}

TEST_F(SettingRowsTest, ASavedDocumentKeepsEachNumberInItsRowsWidth)
{
    auto doc = makeDocument();
    const QString package = m_sandbox.path("Docs/Widths.kx4");
    QDir().mkpath(package);
    doc->setFile(kx::FileItem(package));
    doc->markAsDirty(0);
    const QList<StoredValue> rows = sectionRows();
    // The values documents have always held as 32-bit numbers.
    QStringList narrow;
    for (const StoredValue& row : rows)
        if (row.store == NumberStore::Unsigned32)
            narrow << row.path;
    EXPECT_EQ(narrow, (QStringList{"codesigning.appSandbox", "codesigning.hardenRuntime", "codesigning.generalOptions",
                                   "packing.nameCleaning", "submission.autoSubmit", "submission.options"}));
    // A number past 32 bits keeps only its low 32 bits in a 32-bit row, as
    // documents written before hold it; a wider row keeps it whole.
    for (const StoredValue& row : rows) {
        const kx::Variant sample = sampleOf(row);
        pageBinding::Target::of(row).write(
            *doc, row.kind == StoredKind::Number ? kx::Variant(sample.toInt64() + kAbove32Bits) : sample);
    }
    QString error;
    ASSERT_TRUE(doc->save(error)) << error.toStdString();

    const QJsonObject saved = plistlib::read(package + "/" + keys::kSettingsFile).toObject();
    for (const StoredValue& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const QJsonValue stored = saved.value(row.container).toObject().value(row.key);
        const kx::Variant sample = sampleOf(row);
        switch (row.kind) {
        case StoredKind::Switch:
            EXPECT_TRUE(stored.isBool());
            EXPECT_EQ(stored.toBool(), sample.toBool());
            break;
        case StoredKind::Text:
            EXPECT_EQ(stored.toString(), sample.toString());
            break;
        default:
            ASSERT_TRUE(stored.isDouble());
            EXPECT_EQ(stored.toInteger(),
                      row.store == NumberStore::Unsigned32 ? sample.toInt64() : sample.toInt64() + kAbove32Bits);
            break;
        }
    }
}

} // namespace
} // namespace kxtest
