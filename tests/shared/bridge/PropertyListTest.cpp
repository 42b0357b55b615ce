#include "shared/kit/NSArray.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace Foundation {
namespace {

const QString kHostileName = QStringLiteral("-n \"x\" $(rm y) `z`;\n\u00DCber\\Settings.plist");

kx::ns::Object* str(const QString& text)
{
    static QList<kx::ns::Ref<kx::ns::String>> kept;
    kept.append(kx::ns::String::make(text));
    return kept.last().get();
}

class PropertyList : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        temporary = sandbox().path("tmp");
        ASSERT_TRUE(QDir().mkpath(temporary));
        sandbox().setEnv("TMPDIR", temporary.toUtf8());
        record.emplace(sandbox());
        file = kx::FileItem(sandbox().path(kHostileName));
    }
    QStringList leftovers() const { return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QString temporary;
    std::optional<kxtest::WorkspaceRecord> record;
    kx::FileItem file;
};

TEST_F(PropertyList, ALoadedTreeChangesInPlaceAtEveryDepthAndSavesForPlistlib)
{
    kxtest::plistlib::write(file.nativePath(),
        "{'Name': 'Example', 'Count': 3, 'On': True, 'Ratio': 0.5, 'Blob': b'\\x00\\x01',"
        " 'When': datetime.datetime(2026, 1, 2, 3, 4, 5), '@count': 'plain key',"
        " 'Section': {'Inner': {'Deep': 'old'}, 'List': ['a', {'k': 'v'}]}}", kxtest::plistlib::Format::Binary);
    const auto settings = NSMutableDictionary::createWithFile(file);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Handle()->retainCount(), 1) << "the wrapper holds the only reference";
    EXPECT_EQ(settings->count(), 8);
    EXPECT_EQ(settings->value("@count").toString(), "plain key");
    EXPECT_EQ(settings->value("Count").toInt(), 3);
    EXPECT_TRUE(settings->value("On").toBool());
    EXPECT_TRUE(settings->value("Absent").isNil());
    EXPECT_EQ(settings->objectForKey("Absent"), nullptr);

    // A section built on the nested object shares it with the tree.
    NSMutableDictionary section(settings->objectForKey("Section"), true);
    EXPECT_EQ(section.Handle(), settings->objectForKey("Section"));
    const auto inner = NSMutableDictionary::fromVariant(section.value("Inner"));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(section.value("Inner").toObject<NSMutableDictionary>()) << "mutable at depth two";
    inner->value("Deep", str("new \u00E9"));
    const auto list = NSMutableArray::fromVariant(section.value("List"));
    ASSERT_TRUE(list && section.value("List").toObject<NSMutableArray>());
    list->addObject(str("c"));
    const auto element = NSMutableDictionary::fromVariant(list->objectAtIndex(1));
    ASSERT_TRUE(element && list->objectAtIndex(1).toObject<NSMutableDictionary>());
    element->value("k", str("w"));
    section.remove("Gone");
    settings->remove("Ratio");

    QString error = QStringLiteral("untouched");
    ASSERT_TRUE(settings->writeToFile(file, 100, error)) << error.toStdString();
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_TRUE(record->actions().isEmpty());
    EXPECT_EQ(kxtest::plistlib::pythonValue(file.nativePath()),
              "{'@count': 'plain key',\n"
              " 'Blob': b'\\x00\\x01',\n"
              " 'Count': 3,\n"
              " 'Name': 'Example',\n"
              " 'On': True,\n"
              " 'Section': {'Inner': {'Deep': 'new \u00E9'}, 'List': ['a', {'k': 'w'}, 'c']},\n"
              " 'When': datetime.datetime(2026, 1, 2, 3, 4, 5)}");

    // Saved and loaded again: equal contents, every container mutable.
    const auto again = NSMutableDictionary::createWithFile(file);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Handle()->isEqual(settings->Handle()));
    EXPECT_TRUE(again->objectForKey("Section")->isMutable());
}

TEST_F(PropertyList, ImmutableLoadsAndTheirFailures)
{
    kxtest::plistlib::write(file.nativePath(), "{'A': {'B': ['x']}}");
    QString error;
    const auto dictionary = NSDictionary::createWithFile(file, error);
    ASSERT_TRUE(dictionary) << error.toStdString();
    EXPECT_FALSE(dictionary->Handle()->isMutable());
    EXPECT_TRUE(dictionary->value("A").toObject<NSDictionary>()) << "an immutable nested dictionary";
    const auto mutableCopy = dictionary->mutableCopy();
    EXPECT_TRUE(mutableCopy->Handle()->isMutable());
    EXPECT_EQ(mutableCopy->Handle()->retainCount(), 1);
    EXPECT_EQ(mutableCopy->objectForKey("A"), dictionary->objectForKey("A")) << "a shallow copy";

    const QString arrayFile = sandbox().path("array.plist");
    kxtest::plistlib::write(arrayFile, "['x', 'y']");
    const QString garbage = sandbox().path("garbage.plist");
    QFile out(garbage);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a property list");
    out.close();
    for (const QString& path : {arrayFile, garbage, sandbox().path("missing.plist")}) {
        error.clear();
        EXPECT_FALSE(NSDictionary::createWithFile(kx::FileItem(path), error));
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
        EXPECT_FALSE(NSMutableDictionary::createWithFile(kx::FileItem(path)));
    }

    error = QStringLiteral("before");
    const auto array = NSArray::createWithFile(kx::FileItem(arrayFile), error);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->count(), 2u);
    EXPECT_FALSE(NSArray::createWithFile(file, error));
    EXPECT_EQ(error, "");
    error = QStringLiteral("before");
    EXPECT_FALSE(NSMutableArray::createWithFile(kx::FileItem(garbage), error));
    EXPECT_EQ(error, "");

    EXPECT_THROW(NSDictionary::createWithFile({}, error), kx::NilObjectException);
    EXPECT_THROW(NSMutableDictionary::createWithFile({}), kx::NilObjectException);
    EXPECT_THROW(NSArray::createWithFile({}, error), kx::NilObjectException);
}

// A section that refuses what a test tells it to, and notes every event.
class GuardedSection : public NSMutableDictionary {
public:
    using NSMutableDictionary::NSMutableDictionary;
    bool refuse = false;
    QStringList events;

protected:
    bool cancelRemove(const QString& key) override { events << "remove " + key; return refuse; }
    bool cancelValueSet(const QString& key, kx::ns::Object* value) override
    {
        events << "set " + key + "=" + value->description();
        return refuse;
    }
    bool cancelMergeIn(const NSDictionary& other) override
    {
        events << "merge " + QString::number(other.count());
        return refuse;
    }
    QStringList implementedEvents() const override { return {"cancelRemove", "cancelValueSet", "cancelMergeIn"}; }
};

TEST_F(PropertyList, DictionaryEventsComeFirstAndCanRefuse)
{
    GuardedSection section(kx::ns::Dictionary::makeMutable({{"Keep", kx::ns::String::make("old")}}).get(), true);
    EXPECT_TRUE(section.IsEventImplemented("cancelValueSet"));
    EXPECT_FALSE(NSMutableDictionary::createWithCapacity(0)->IsEventImplemented("cancelValueSet"));
    const auto other = NSMutableDictionary::createWithCapacity(2);
    other->value("Keep", str("merged"));
    other->value("More", str("m"));

    section.refuse = true;
    section.value("Keep", str("new"));
    section.remove("Keep");
    section.remove("Absent");
    section.removeAll();
    section.mergeIn(other.get());
    EXPECT_EQ(section.events,
              (QStringList{"set Keep=new", "remove Keep", "remove Absent", "remove ", "merge 2"}));
    EXPECT_EQ(section.count(), 1);
    EXPECT_EQ(section.value("Keep").toString(), "old");

    section.events.clear();
    section.refuse = false;
    section.value("Keep", nullptr);   // nothing, not even an event
    EXPECT_TRUE(section.events.isEmpty());
    EXPECT_EQ(section.value("Keep").toString(), "old");
    section.value("Keep", str("new"));
    EXPECT_EQ(section.value("Keep").toString(), "new");
    section.mergeIn(other.get());
    EXPECT_EQ(section.value("Keep").toString(), "merged");
    EXPECT_EQ(section.value("More").toString(), "m");
    section.remove("More");
    EXPECT_FALSE(section.hasKey("More"));
    section.removeAll();
    EXPECT_EQ(section.count(), 0);
    EXPECT_EQ(section.events, (QStringList{"set Keep=new", "merge 2", "remove More", "remove "}));
    EXPECT_THROW(section.mergeIn(nullptr), kx::NilObjectException);
}

class GuardedList : public NSMutableArray {
public:
    using NSMutableArray::NSMutableArray;
    bool refuse = false;
    bool raise = false;
    QStringList events;

protected:
    bool cancelRemove(std::uint64_t index) override { return note("remove " + QString::number(index)); }
    bool cancelAdd(kx::ns::Object* object) override { return note("add " + object->description()); }
    bool cancelReplace(std::uint64_t index, kx::ns::Object* object) override
    {
        return note("replace " + QString::number(index) + "=" + object->description());
    }

private:
    bool note(const QString& event)
    {
        events << event;
        if (raise)
            throw kx::RuntimeException("handler failed");
        return refuse;
    }
};

TEST_F(PropertyList, ArrayEventsComeFirstAndCanRefuse)
{
    GuardedList list(kx::ns::Array::makeMutable({kx::ns::String::make("a")}).get(), true);
    list.refuse = true;
    list.addObject(str("b"));
    list.replaceObjectAtIndex(0, str("z"));
    list.removeObjectAtIndex(0);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.stringAtIndex(0), "a");

    list.refuse = false;
    list.raise = true;
    EXPECT_THROW(list.addObject(str("b")), kx::RuntimeException);
    EXPECT_EQ(list.count(), 1u) << "a failing handler changes nothing";

    list.raise = false;
    list.addObject(str("b"));
    list.replaceObjectAtIndex(0, str("z"));
    EXPECT_EQ(list.stringAtIndex(0), "z");
    list.removeObjectAtIndex(1);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.events, (QStringList{"add b", "replace 0=z", "remove 0", "add b", "add b", "replace 0=z", "remove 1"}));
    EXPECT_THROW(list.stringAtIndex(5), kx::ns::Exception);
}

TEST_F(PropertyList, ValuesConvertToWrappersOfTheSameContainers)
{
    const auto nestedMutable = kx::ns::Dictionary::makeMutable();
    const auto nestedImmutable = kx::ns::Dictionary::make();
    const auto plain = kx::ns::Object::make();
    const auto tree = NSMutableDictionary::createWithCapacity(4);
    tree->value("m", nestedMutable.get());
    tree->value("i", nestedImmutable.get());
    tree->value("o", plain.get());
    tree->value("n", kx::ns::Number::withInteger(0).get());
    tree->value("e", str(""));

    EXPECT_EQ(tree->value("m").toObject<NSMutableDictionary>()->Handle(), nestedMutable.get());
    EXPECT_TRUE(tree->value("i").toObject<NSDictionary>());
    EXPECT_FALSE(tree->value("i").toObject<NSMutableDictionary>());
    EXPECT_EQ(tree->value("o").toObject<OSObject>()->Handle(), plain.get());
    EXPECT_TRUE(NSMutableDictionary::toRadoValue(nullptr).isNil());
    EXPECT_TRUE(tree->hasKey("n"));
    EXPECT_TRUE(tree->hasKey("e"));
    EXPECT_FALSE(tree->hasKey("absent"));

    // Arrays: NSArray reads immutable wrappers even of mutable elements, NSMutableArray mutable ones.
    const auto elements = kx::ns::Array::makeMutable(
        {nestedMutable, kx::ns::Array::makeMutable(), kx::ns::String::make("Text"), kx::ns::String::make("text")});
    NSArray reader(elements.get(), true);
    NSMutableArray writer(elements.get(), true);
    EXPECT_TRUE(reader.objectAtIndex(0).toObject<NSDictionary>());
    EXPECT_TRUE(reader.objectAtIndex(1).toObject<NSArray>());
    EXPECT_TRUE(writer.objectAtIndex(0).toObject<NSMutableDictionary>());
    EXPECT_TRUE(writer.objectAtIndex(1).toObject<NSMutableArray>());
    EXPECT_EQ(reader.objectAtIndex(2).toString(), "Text");
    EXPECT_EQ(reader.indexOfString("TEXT"), 2) << "the first of two that differ in letter case";
    EXPECT_EQ(reader.indexOfString("absent"), -1);
    EXPECT_EQ(NSArray(kx::ns::Array::make().get(), true).indexOfString("x"), -1);
    EXPECT_EQ(reader.indexOfObject(nestedMutable.get()), 0u);
    EXPECT_EQ(reader.indexOfObject(plain.get()), kx::ns::kNotFound);

    const auto copy = writer.copy();
    EXPECT_FALSE(copy->Handle()->isMutable());
    EXPECT_EQ(copy->Handle()->retainCount(), 1);
    const auto keys = tree->allKeys();
    EXPECT_EQ(keys->count(), 5u);
    EXPECT_EQ(keys->stringAtIndex(0), "m");
}

TEST_F(PropertyList, CloneSharesNothing)
{
    kxtest::plistlib::write(file.nativePath(), "{'S': {'T': ['x']}}");
    const auto original = NSMutableDictionary::createWithFile(file);
    ASSERT_TRUE(original);
    QString error;
    const auto clone = original->clone(error);
    ASSERT_TRUE(clone) << error.toStdString();
    EXPECT_TRUE(clone->Handle()->isEqual(original->Handle()));
    EXPECT_NE(clone->objectForKey("S"), original->objectForKey("S"));
    NSMutableDictionary(clone->objectForKey("S"), true).value("T", str("changed"));
    EXPECT_EQ(NSArray::fromVariant(NSDictionary(original->objectForKey("S"), true).value("T"))->stringAtIndex(0), "x");

    original->value("bad", kx::ns::Object::make().get());
    EXPECT_FALSE(original->clone(error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PropertyList, FailedSavesKeepTheOldFileAndTellWhy)
{
    const auto settings = NSMutableDictionary::createWithCapacity(1);
    settings->value("Key", str("value"));

    // Something a property list cannot hold: nothing is made on disk.
    const auto broken = NSMutableDictionary::createWithCapacity(1);
    broken->value("Object", kx::ns::Object::make().get());
    QString error;
    EXPECT_FALSE(broken->writeToFile(file, 100, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(leftovers(), QStringList());

    // The folder cannot be held (the parent is a regular file): the reason,
    // and nothing made.
    const QString blocker = sandbox().path("plain file");
    QFile out(blocker);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("keep me");
    out.close();
    error.clear();
    EXPECT_FALSE(settings->writeToFile(kx::FileItem(blocker + "/Info.plist"), 100, error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_TRUE(record->actions().isEmpty());
    EXPECT_EQ(leftovers(), QStringList());

    // The swap is refused: the complete new file stays in its temporary
    // folder and is shown to the user.
    const kx::FileItem refused(sandbox().path("Info.plist"));
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "write" && path == refused.nativePath() ? EACCES : 0;
    });
    EXPECT_FALSE(settings->writeToFile(refused, 100, error));
    kx::FileItem::setFaultHook({});
    EXPECT_EQ(error, "Permission denied");
    EXPECT_FALSE(refused.exists());
    const auto actions = record->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().action, "reveal");
    const QString kept = actions.first().arguments.value(0);
    EXPECT_TRUE(kept.startsWith(temporary) && kept.endsWith("/Info.plist")) << kept.toStdString();
    EXPECT_EQ(kxtest::plistlib::pythonValue(kept), "{'Key': 'value'}");

    // The temporary file cannot be written: the explanation, and no partial file kept.
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "write" && path.startsWith(temporary) && !path.endsWith("/Info.plist") ? EACCES : 0;
    });
    EXPECT_FALSE(settings->writeToFile(file, 100, error));
    kx::FileItem::setFaultHook({});
    EXPECT_TRUE(error.endsWith(" errorCode: 13")) << error.toStdString();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(leftovers().size(), 1) << "only the kept copy of the refused swap";

    EXPECT_THROW(settings->writeToFile(kx::FileItem(), 100, error), kx::NilObjectException);
}

TEST_F(PropertyList, ASaveAtAHeldPlaceLandsInTheHeldFolderEvenWhenItsNameIsALinkNow)
{
    const QString folder = sandbox().path("Contents");
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(victim));
    const kx::Expected<Tarnkit::SavePlace> place = Tarnkit::SavePlace::of(kx::FileItem(folder + "/Info.plist"));
    ASSERT_TRUE(place) << place.error().toStdString();
    ASSERT_TRUE(QDir().rename(folder, sandbox().path("Contents moved")));
    ASSERT_TRUE(QFile::link(victim, folder));

    const auto settings = NSMutableDictionary::createWithCapacity(1);
    settings->value("Key", str("value"));
    QString error;
    for (const bool opened : {false, true}) {
        ASSERT_TRUE(opened ? settings->writeToOpenedFile(*place, 100, error) : settings->writeToFile(*place, 100, error))
            << error.toStdString();
        EXPECT_EQ(kxtest::plistlib::pythonValue(sandbox().path("Contents moved/Info.plist")), "{'Key': 'value'}");
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(PropertyList, AnotherWriterCanTakeOverTheSaves)
{
    QStringList printed;
    NSDictionary::setWriter([&](const NSDictionary& dictionary, const kx::Expected<Tarnkit::SavePlace>& target,
                                std::int64_t format, QString& error) {
        return NSDictionary::atomicWrite(dictionary, target, format, error,
                                         [&](NSDictionary::SaveStep step, const QString& text) {
                                             printed << QString::number(int(step)) + ": " + text;
                                         });
    });
    const auto settings = NSMutableDictionary::createWithCapacity(1);
    settings->value("Key", str("value"));
    QString error;
    EXPECT_TRUE(settings->writeToFile(file, 200, error));
    EXPECT_EQ(kxtest::plistlib::pythonValue(file.nativePath()), "{'Key': 'value'}");
    EXPECT_TRUE(printed.isEmpty());
    settings->value("Object", kx::ns::Object::make().get());
    EXPECT_FALSE(settings->writeToFile(file, 100, error));
    NSDictionary::setWriter({});
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().startsWith("0: ")) << printed.first().toStdString();
    EXPECT_EQ(printed.first().mid(3), error);
}

} // namespace
} // namespace Foundation
