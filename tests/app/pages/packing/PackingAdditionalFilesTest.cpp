// The additional-files page: its two format bits, a fill (boxes and the list
// read from the package's folder), drops (alias files, copies, links, taken
// names, items that are no files), failing copies, and its frame.
#include "tests/support/PageFixture.h"

#include "app/pages/packing/cGroupPackingAdditionalFiles.h"
#include "app/pages/rows/cGroupPackingAdditionalFileRow.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWGroupBox.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/AliasHook.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/RuntimeException.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "tests/support/FixtureLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>
#include <functional>
#include <optional>

namespace kxtest {
namespace {

using PackingAdditionalFilesPage = cGroupPackingAdditionalFiles;

class PackingAdditionalFilesTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Alias files are read as the program reads them; error boxes go
        // through the scripted interaction.
        kx::system::installPlatformHooks();
        Tarnkit::installInteractionDialogs();
    }
    void TearDown() override
    {
        kx::FileItem::setFaultHook({});
        Tarnkit::removeInteractionDialogs();
        kx::setAliasReader({});
        PageTest::TearDown();
    }
    QString packagePath() const { return m_sandbox.path("docs/Doc.kestrix"); }
    QString itemsPath() const { return packagePath() + "/packingAdditionalItems"; }
    // A document with a package in the window, prepared, then clean; a new
    // page, filled.
    PackingAdditionalFilesPage* page(const std::function<void(kestrixDocument&)>& prepare = {}, bool withPackage = true)
    {
        return freshPage<PackingAdditionalFilesPage>([&](kestrixDocument& made) {
            if (withPackage) {
                QDir().mkpath(packagePath());
                made.setFile(kx::FileItem(packagePath()));
            }
            if (prepare)
                prepare(made);
        });
    }
    QString makeFile(const QString& relative, const QByteArray& bytes = "data")
    {
        const QString path = m_sandbox.path("x/" + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A drag of these items: a path is a file, any other text an item that
    // is no file.
    static kx::ui::DragItem drag(const QStringList& items)
    {
        kx::ui::DragItem made;
        for (int index = 0; index < items.size(); ++index) {
            if (index > 0)
                made.AddItem({});
            if (items[index].startsWith('/'))
                made.setFolderItem(kx::FileItem(items[index]));
            else
                made.setText(items[index]);
        }
        return made;
    }
    static QStringList rowNames(PackingAdditionalFilesPage& p)
    {
        QStringList names;
        for (std::int64_t index = 0; index < p.fileList()->count; ++index)
            names << static_cast<cGroupPackingAdditionalFileRow*>(p.fileList()->item(index))->file().name();
        names.sort();
        return names;
    }
    QStringList folderEntries() const
    {
        return QDir(itemsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }
};

TEST_F(PackingAdditionalFilesTest, TheBoxesStoreTheirBitsOnly)
{
    struct Case {
        const char* what;
        std::optional<qint64> before;
        bool zip; // which box is clicked
        bool value;
        std::optional<qint64> stored; // none: the key is absent
    };
    const Case cases[] = {
        {"Zip Files on", std::nullopt, true, true, 1},
        {"DropDMG on", std::nullopt, false, true, 4},
        {"Zip Files on keeps bit 2", 2, true, true, 3},
        {"Zip Files off, the last bit: the key goes", 1, true, false, std::nullopt},
        {"DropDMG off, the last bit: the key goes", 4, false, false, std::nullopt},
        {"DropDMG off keeps bit 1, 2 and 8", 1 | 2 | 4 | 8, false, false, 1 | 2 | 8},
        {"Zip Files off keeps bit 2", 1 | 2, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingAdditionalFilesPage* p = page([&](kestrixDocument& d) {
            if (c.before)
                d.packing()->setAdditionalFilesIncludeForFormat(*c.before);
        });
        (c.zip ? p->includeForZip() : p->includeForDropDMG())->setValue(c.value);
        kx::ns::Object* stored = document->packing()->objectForKey("additionalFilesIncludeForFormat");
        if (c.stored) {
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(document->packing()->additionalFilesIncludeForFormat(), *c.stored);
        } else {
            EXPECT_EQ(stored, nullptr);
        }
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

TEST_F(PackingAdditionalFilesTest, AFillShowsTheBitsAndTheFolder)
{
    struct Case {
        std::optional<qint64> bits;
        bool zip;
        bool dropDMG;
    };
    const Case cases[] = {{std::nullopt, false, false}, {1, true, false}, {4 | 2, false, true}, {1 | 4, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits.value_or(-1));
        PackingAdditionalFilesPage* p = page([&](kestrixDocument& d) {
            if (c.bits)
                d.packing()->setAdditionalFilesIncludeForFormat(*c.bits);
        });
        EXPECT_EQ(p->includeForZip()->value(), c.zip);
        EXPECT_EQ(p->includeForDropDMG()->value(), c.dropDMG);
    }

    // No folder: an empty list with the notice, and no folder is made.
    PackingAdditionalFilesPage* p = page();
    EXPECT_EQ(p->fileList()->count, 0);
    EXPECT_TRUE(p->bundleAdditionsNotice()->visible());
    EXPECT_FALSE(QFileInfo::exists(itemsPath()));

    // Items the Finder hides are not listed: a leading dot or the invisible flag.
    QDir().mkpath(itemsPath() + "/Docs");
    for (const char* name : {"ReadMe.txt", ".hidden", "Flagged.txt"}) {
        QFile file(itemsPath() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QByteArray info(32, '\0');
    info[8] = char(0x40);
    ASSERT_TRUE(bool(kx::xattr::set(itemsPath() + "/Flagged.txt", "com.apple.FinderInfo", info)));
    p = page();
    EXPECT_EQ(rowNames(*p), QStringList({"Docs", "ReadMe.txt"}));
    EXPECT_FALSE(p->bundleAdditionsNotice()->visible());
}

TEST_F(PackingAdditionalFilesTest, DropsAddAliasesCopiesAndLinks)
{
    PackingAdditionalFilesPage* p = page();
    ASSERT_FALSE(QFileInfo::exists(itemsPath()));
    const QString file = makeFile("Read Me.txt");
    const QString folder = QFileInfo(makeFile("Extras/sub/inner.txt", "inner")).absolutePath() + "/..";
    const QString extras = QDir::cleanPath(folder);
    const QString link = m_sandbox.path("x/Link");
    ASSERT_TRUE(QFile::link("Read Me.txt", link));
    QString error;
    const QString alias = m_sandbox.path("x/Alias to file");
    ASSERT_TRUE(kxtest::createAlias(kx::FileItem(alias), kx::FileItem(file), 0, error)) << error.toStdString();

    // A refused drag carries no file; one with a file is taken.
    kx::ui::DragItem text = drag({"just text"});
    EXPECT_TRUE(p->fileList_dragEnter(text, 0));
    kx::ui::DragItem mixed = drag({"just text", file});
    EXPECT_FALSE(p->fileList_dragEnter(mixed, 0));

    // Without the copy action: an alias file each (the dropped alias file is
    // taken as itself), the link copied as the link, the text item skipped.
    kx::ui::DragItem first = drag({file, "just text", alias, link});
    p->fileList_dropObject(first, kx::ui::DragItem::ActionMove);
    EXPECT_EQ(rowNames(*p), QStringList({"Alias to file", "Link", "Read Me.txt"}));
    EXPECT_FALSE(p->bundleAdditionsNotice()->visible());
    EXPECT_EQ(kx::readAlias(itemsPath() + "/Read Me.txt").value_or(""), file);
    EXPECT_EQ(kx::readAlias(itemsPath() + "/Alias to file").value_or(""), alias);
    EXPECT_TRUE(QFileInfo(itemsPath() + "/Link").isSymLink());
    char text8[64] = {};
    ASSERT_GT(::readlink(QFile::encodeName(itemsPath() + "/Link").constData(), text8, sizeof text8 - 1), 0);
    EXPECT_STREQ(text8, "Read Me.txt") << "the link's own text";
    EXPECT_TRUE(QFileInfo::exists(file)) << "the dropped item stays where it is";

    // The copy action: a folder with its contents; a taken name is skipped
    // without a word while the others are added.
    kx::ui::DragItem second = drag({file, extras});
    p->fileList_dropObject(second, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(rowNames(*p), QStringList({"Alias to file", "Extras", "Link", "Read Me.txt"}));
    QFile inner(itemsPath() + "/Extras/sub/inner.txt");
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    EXPECT_EQ(inner.readAll(), "inner");
    EXPECT_TRUE(kx::readAlias(itemsPath() + "/Read Me.txt")) << "the taken name was not replaced";
    EXPECT_EQ(interaction().dialogs().size(), 0);
    EXPECT_EQ(document->needsSaving(), 0) << "the folder is no setting";
    EXPECT_FALSE(folderEntries().join(",").contains(".part")) << "no temporary copy left";

    // A new fill reads the same items back.
    p = page();
    EXPECT_EQ(rowNames(*p), QStringList({"Alias to file", "Extras", "Link", "Read Me.txt"}));
}

TEST_F(PackingAdditionalFilesTest, ARowTellsWhereItsItemLeads)
{
    const QString file = makeFile("Docs/Read Me.txt");
    const QString docs = QFileInfo(file).absolutePath();
    QDir().mkpath(itemsPath());
    QString error;
    ASSERT_TRUE(kxtest::createAlias(kx::FileItem(itemsPath() + "/Alias"), kx::FileItem(file), 0, error));
    const QString gone = makeFile("Gone.txt");
    ASSERT_TRUE(kxtest::createAlias(kx::FileItem(itemsPath() + "/Broken"), kx::FileItem(gone), 0, error));
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(QFile::link(file, itemsPath() + "/Link"));
    const QString plain = itemsPath() + "/Plain.txt";
    QFile(plain).open(QIODevice::WriteOnly);

    struct Case {
        const char* name;
        QString location;
    };
    const Case cases[] = {
        {"Alias", docs},
        // A target gone: nothing resolves, so nothing follows the prefix.
        {"Broken", "Not Found: "},
        {"Link", file},
        // A plain item's detail line is its kind, not a path.
        {"Plain.txt", "Plain Text Document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGroupPackingAdditionalFileRow row;
        row.file(kx::FileItem(itemsPath() + "/" + c.name));
        EXPECT_EQ(row.fileName()->text(), c.name);
        EXPECT_EQ(row.fileLocation()->text(), c.location);
    }
}

TEST_F(PackingAdditionalFilesTest, FailingCopiesLeaveNothing)
{
    PackingAdditionalFilesPage* p = page();
    const QString good = makeFile("Good.txt");
    const QString bad = QFileInfo(makeFile("Bad/one.txt")).absolutePath();
    const QString worse = QFileInfo(makeFile("Worse/one.txt")).absolutePath();

    // An input/output error in the middle of a folder's copy: one line, no
    // row, no half folder; the other item goes on.
    kx::FileItem::setFaultHook([](const QString& operation, const QString& path) {
        if (operation == "write" && path.endsWith("/one.txt"))
            return path.contains("/.Bad.") ? EIO : EACCES;
        return 0;
    });
    interaction().pressCaption("Darn It");
    kx::ui::DragItem first = drag({bad, good});
    p->fileList_dropObject(first, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(rowNames(*p), QStringList({"Good.txt"}));
    EXPECT_EQ(folderEntries(), QStringList({"Good.txt"}));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "There were errors while trying to attach additional files for packing");
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        "• Unable to copy \"Bad\" into this document. Error code: 5\ncGroupPackingAdditionalFiles.fileList.dropObject"))
        << interaction().dialogs().first().explanation.toStdString();

    // Any other failure ends the drop and goes on as an error; nothing is left.
    kx::ui::DragItem second = drag({worse});
    EXPECT_THROW(p->fileList_dropObject(second, kx::ui::DragItem::ActionCopy), kx::IOException);
    EXPECT_EQ(folderEntries(), QStringList({"Good.txt"}));
    kx::FileItem::setFaultHook({});

    // The items folder, or the package that holds it, copied into itself:
    // refused with the copy line and error number 22.
    interaction().clear();
    interaction().pressCaption("Darn It");
    kx::ui::DragItem third = drag({packagePath()});
    p->fileList_dropObject(third, kx::ui::DragItem::ActionCopy);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        "• Unable to copy \"Doc.kestrix\" into this document. Error code: 22\n"));
    EXPECT_EQ(folderEntries(), QStringList({"Good.txt"}));
}

// A copy goes only beneath the items folder as it was held when the copy
// began: the folder swapped for a link to another folder part-way, or a name
// taken at the copy's own name meanwhile, is never written through or
// replaced.
TEST_F(PackingAdditionalFilesTest, ACopyActsOnlyBeneathTheFolderItHeld)
{
    const QString victim = m_sandbox.path("victim");
    const QString moved = itemsPath() + ".moved";
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        bool refused;        // the drop ends in an error
        QString copiedInto;  // where the copy stands afterwards
    } rows[] = {
        {"the folder swapped for a link",
         [&] {
             ASSERT_TRUE(QDir().rename(itemsPath(), moved));
             ASSERT_TRUE(QFile::link(victim, itemsPath()));
         },
         false, moved},
        {"an empty folder put at the copy's name", [&] { ASSERT_TRUE(QDir().mkpath(itemsPath() + "/Extras")); }, true,
         QString()},
    };
    const QString extras = QFileInfo(makeFile("Extras/sub/inner.txt", "inner")).absolutePath() + "/..";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(itemsPath());
        QDir(itemsPath()).removeRecursively();
        QDir(moved).removeRecursively();
        QDir(victim).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(victim));
        ASSERT_TRUE(QDir().mkpath(itemsPath()));
        PackingAdditionalFilesPage* p = page();
        bool done = false;
        kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
            if (!done && operation == "write" && path.endsWith("/inner.txt")) {
                done = true;
                row.meanwhile();
            }
            return 0;
        });
        kx::ui::DragItem dropped = drag({QDir::cleanPath(extras)});
        if (row.refused)
            EXPECT_THROW(p->fileList_dropObject(dropped, kx::ui::DragItem::ActionCopy), kx::IOException);
        else
            p->fileList_dropObject(dropped, kx::ui::DragItem::ActionCopy);
        kx::FileItem::setFaultHook({});
        EXPECT_TRUE(done);
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        if (!row.copiedInto.isEmpty()) {
            QFile inner(row.copiedInto + "/Extras/sub/inner.txt");
            ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
            EXPECT_EQ(inner.readAll(), "inner");
        } else {
            EXPECT_EQ(QDir(itemsPath() + "/Extras").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
                << "the folder put there is not replaced";
            EXPECT_EQ(folderEntries(), QStringList{"Extras"}) << "no temporary copy left";
        }
    }
}

TEST_F(PackingAdditionalFilesTest, ADocumentWithoutPackageCannotTakeDrops)
{
    PackingAdditionalFilesPage* p = page({}, false);
    EXPECT_TRUE(p->bundleAdditionsNotice()->visible());
    interaction().pressCaption("Darn It");
    kx::ui::DragItem item = drag({makeFile("Good.txt")});
    p->fileList_dropObject(item, 0);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "The is a problem accessing the additional packing items folder");
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith("IT IS NULLL\n"));
    EXPECT_EQ(p->fileList()->count, 0);
}

TEST_F(PackingAdditionalFilesTest, TheFrameCollapsesAndTheNoticeStaysCentred)
{
    QDir().mkpath(itemsPath());
    PackingAdditionalFilesPage* p = page();
    EXPECT_EQ(p->height(), 44);
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->expandedHeight, 346);
    // Centred over the list, a third down the box's free height: 149, 122
    // at the laid-out 578 points; the stack here is 580 wide.
    const TWGroupBox* box = p->box();
    EXPECT_EQ(box->height(), 300);
    EXPECT_EQ(p->bundleAdditionsNotice()->left(), box->left() + (box->width() - 280) / 2);
    EXPECT_EQ(p->bundleAdditionsNotice()->top(), 122);
    p->setWidth(700);
    settle();
    EXPECT_EQ(p->bundleAdditionsNotice()->left(), 20 + (700 - 40 - 280) / 2);
    EXPECT_EQ(p->bundleAdditionsNotice()->top(), 122);
    p->setWidth(580);
    settle();

    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 346);
    EXPECT_TRUE(stack->collapsed().hasKey("cGroupPackingAdditionalItems"));
    EXPECT_TRUE(p->bundleAdditionsNotice()->visible());
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-packing-additional-files-empty"))));

    // Removing the last row shows the notice again.
    kx::ui::DragItem item = drag({makeFile("Only.txt")});
    p->fileList_dropObject(item, 0);
    EXPECT_FALSE(p->bundleAdditionsNotice()->visible());
    const QImage image = screenshot(host->widget(), QStringLiteral("pages-packing-additional-files"));
    EXPECT_TRUE(hasContent(image));
    p->fileList()->remove(p->fileList()->item(0), true);
    settle();
    EXPECT_TRUE(p->bundleAdditionsNotice()->visible());

    p->setCollapsed(true);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
}

} // namespace
} // namespace kxtest
