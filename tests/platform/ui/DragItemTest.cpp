// Drag items built from drops and by code, and the drop-type matching that
// windows and controls use to accept or refuse them.
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/DropTypes.h"
#include "platform/ui/kernel/TypeNames.h"

#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <vector>

using kx::ui::DragItem;
using kx::ui::DropTypes;

namespace {

class DragItemTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        QDir().mkpath(m_sandbox.path("Plain"));
        QDir().mkpath(m_sandbox.path("My App.app/Contents"));
        // The files hold one byte, so Photo.PNG is an image by name only. Fake.app is a plain file
        // with a bundle's extension, the counterpart to the real folder "My App.app" with its
        // Contents. The capitals in Photo.PNG and Doc.KXD exercise matching without regard to
        // case.
        for (const char* name : {"notes.txt", "Photo.PNG", "Fake.app", "Doc.KXD"}) {
            QFile file(m_sandbox.path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }
    void TearDown() override
    {
        // The resolver and the runner are static and would carry over into the next test. The
        // runner set below also captures that test's local variables by reference, so it must not
        // be called once the test has ended.
        kx::ui::TypeNames::setResolver(nullptr);
        DragItem::setRunner(nullptr);
        GuiTest::TearDown();
    }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(m_sandbox.path(name)); }
};

TEST_F(DragItemTest, ADropOfThreeFilesIsWalkedInOrder)
{
    QMimeData data;
    data.setUrls({url("notes.txt"), url("My App.app"), url("Photo.PNG")});
    data.setText("dragged text");
    DragItem drag = DragItem::fromMimeData(data, Qt::LinkAction);

    EXPECT_EQ(drag.action(), DragItem::ActionLink);
    ASSERT_EQ(drag.itemCount(), 3);
    std::vector<QString> walked;
    // A drag stands on its first item from the start, so the body runs before the first NextItem.
    // That call answers false at the last item, which ends the walk after three rounds.
    do {
        walked.push_back(drag.FolderItem().nativePath());
        // The expected bytes are rebuilt from the item's name in encoded form, so the space in "My
        // App.app" has to arrive as %20.
        EXPECT_EQ(drag.rawData("public.file-url"), drag.FolderItem().isNull() ? QByteArray()
                                                                               : url(qPrintable(drag.FolderItem().name())).toEncoded());
    } while (drag.NextItem());
    EXPECT_EQ(walked, (std::vector<QString>{m_sandbox.path("notes.txt"), m_sandbox.path("My App.app"),
                                            m_sandbox.path("Photo.PNG")}));
    // At the end NextItem stays on the last item.
    EXPECT_FALSE(drag.NextItem());
    EXPECT_EQ(drag.currentIndex(), 2);
    EXPECT_EQ(drag.FolderItem().name(), "Photo.PNG");
    // The text travels with the first item only.
    EXPECT_FALSE(drag.textAvailable());
    DragItem again = DragItem::fromMimeData(data);
    EXPECT_TRUE(again.textAvailable());
    EXPECT_EQ(again.text(), "dragged text");
}

TEST_F(DragItemTest, DropsOfTextPicturesAndWebAddressesCarryNoFile)
{
    QMimeData data;
    data.setUrls({QUrl("https://example.com/x")});
    QImage picture(3, 3, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    data.setImageData(picture);
    // Raw data travels under a MIME type made of the prefix "application/x-kx-uti." and the type
    // identifier. It is read back below by the identifier alone, "com.example.thing".
    data.setData("application/x-kx-uti.com.example.thing", "raw");
    const DragItem drag = DragItem::fromMimeData(data, Qt::MoveAction);

    EXPECT_EQ(drag.action(), DragItem::ActionMove);
    // The address, the picture and the raw data are three forms of one item, not three items.
    EXPECT_EQ(drag.itemCount(), 1);
    EXPECT_TRUE(drag.FolderItem().isNull());
    EXPECT_FALSE(drag.folderItemAvailable());
    EXPECT_FALSE(drag.textAvailable()) << "a web address is not text";
    EXPECT_EQ(drag.rawData("public.url"), QByteArray("https://example.com/x"));
    ASSERT_TRUE(drag.pictureAvailable());
    EXPECT_EQ(drag.picture().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(drag.rawData("com.example.thing"), QByteArray("raw"));

    for (auto [qt, action] : {std::pair{Qt::CopyAction, DragItem::ActionCopy}, std::pair{Qt::MoveAction, DragItem::ActionMove},
                              std::pair{Qt::LinkAction, DragItem::ActionLink}, std::pair{Qt::IgnoreAction, DragItem::ActionDefault}}) {
        EXPECT_EQ(DragItem::actionFromQt(qt), action);
        EXPECT_EQ(DragItem::actionToQt(action), qt);
    }
    // The numbers themselves are pinned, so reordering the enumerators fails here even though the
    // conversions above would still agree.
    EXPECT_EQ(int(DragItem::ActionCopy), 1);
    EXPECT_EQ(int(DragItem::ActionLink), 3);
}

TEST_F(DragItemTest, ADragMadeByCodeGivesItsDataToTheRunner)
{
    QWidget source;
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    DragItem drag(&source, QRect(0, 0, 20, 10), picture);
    drag.setFolderItem(kx::FileItem(m_sandbox.path("notes.txt")));
    drag.setText("two files");
    // The added item becomes the current one, so the setters that follow write to it. The first
    // item keeps notes.txt and the text, the second gets the folder and the raw data.
    drag.AddItem(QRect(0, 10, 20, 10));
    drag.setFolderItem(kx::FileItem(m_sandbox.path("Plain")));
    drag.setRawData("com.example.thing", "raw");
    drag.setAction(DragItem::ActionCopy);

    EXPECT_EQ(drag.currentIndex(), 1);
    EXPECT_EQ(drag.itemRect(), QRect(0, 10, 20, 10));
    EXPECT_EQ(drag.source(), &source);
    EXPECT_EQ(drag.dragPicture(), picture);

    // Without a runner nothing happens.
    EXPECT_EQ(drag.Drag(), DragItem::ActionDefault);

    std::unique_ptr<QMimeData> given;
    // Drag hands the item to the runner and returns the runner's answer. The MIME data is moved
    // out to a variable of the test so that it can be examined after the call.
    DragItem::setRunner([&](DragItem& running) {
        EXPECT_EQ(running.source(), &source);
        given = running.toMimeData();
        return DragItem::ActionCopy;
    });
    EXPECT_EQ(drag.Drag(), DragItem::ActionCopy);
    ASSERT_TRUE(given);
    // All items are merged into one set of data: the URLs keep the item order, the text comes from
    // the first item and the raw data from the second.
    EXPECT_EQ(given->urls(), (QList<QUrl>{url("notes.txt"), url("Plain")}));
    EXPECT_EQ(given->text(), "two files");
    EXPECT_EQ(given->data("application/x-kx-uti.com.example.thing"), QByteArray("raw"));

    // What the target gets back is the same drag.
    DragItem dropped = DragItem::fromMimeData(*given);
    EXPECT_EQ(dropped.FolderItem().name(), "notes.txt");
    EXPECT_EQ(dropped.text(), "two files");
    ASSERT_TRUE(dropped.NextItem());
    EXPECT_EQ(dropped.FolderItem().name(), "Plain");

    // A copy is a drag of its own.
    DragItem copy(drag);
    copy.setText("changed");
    // The original still stands on its second item, which never had a text, as "two files" belongs
    // to the first. If the copy shared its items, "changed" would show up here.
    EXPECT_FALSE(drag.textAvailable());
    EXPECT_EQ(copy.text(), "changed");
}

TEST_F(DragItemTest, DroppedFilesMatchTheAcceptedTypes)
{
    kx::ui::TypeNames::setResolver([](const QString& name) {
        if (name == "appBundles")
            return kx::ui::ResolvedType{{"com.apple.application-bundle"}, {}, false};
        if (name == "kestrixDocuments")
            return kx::ui::ResolvedType{{}, {"kxd"}, false};
        return kx::ui::ResolvedType{{name}, {}, false};
    });
    struct Row {
        QStringList accepted;
        const char* file;
        bool matches;
    };
    const std::vector<Row> rows = {
        {{"????"}, "notes.txt", true},
        {{"????"}, "Plain", true},
        {{"????"}, "My App.app", true},
        {{"public.image"}, "Photo.PNG", true},              // extension in capitals
        {{"public.image"}, "ghost.png", true},              // not on disk: by its extension
        {{"public.image"}, "notes.txt", false},
        {{"public.image"}, "Plain", false},
        {{"public.data"}, "Plain", false},                  // a folder is no data
        {{"public.folder"}, "Plain", true},
        {{"public.folder"}, "notes.txt", false},
        {{"com.apple.application-bundle"}, "My App.app", true},
        {{"com.apple.application-bundle"}, "Fake.app", false},   // a file named like a bundle
        {{"com.apple.application-bundle"}, "Plain", false},
        {{"com.apple.package"}, "My App.app", true},        // conformance
        {{"appBundles"}, "My App.app", true},                // a registered name
        {{"appBundles"}, "notes.txt", false},
        {{"kestrixDocuments"}, "Doc.KXD", true},
        {{"kestrixDocuments"}, "notes.txt", false},
        {{"public.plain-text", "appBundles"}, "notes.txt", true},
        {{"public.plain-text", "appBundles"}, "My App.app", true},
        {{"public.plain-text", "appBundles"}, "Photo.PNG", false},
        {{}, "notes.txt", false},
    };
    for (const Row& row : rows) {
        // A fresh object for each row, since accepted types add up and would otherwise leak into
        // the next row.
        DropTypes types;
        for (const QString& type : row.accepted)
            types.AcceptFileDrop(type);
        // One matching type in the list is enough, and an empty list accepts nothing.
        EXPECT_EQ(types.acceptsFile(m_sandbox.path(row.file)), row.matches)
            << row.accepted.join(",").toStdString() << " / " << row.file;
    }
}

TEST_F(DragItemTest, ADragIsAcceptedWhenAnyItemCarriesWhatIsAccepted)
{
    QMimeData files;
    files.setUrls({url("notes.txt"), url("My App.app")});
    QMimeData text;
    text.setText("line");

    DropTypes bundles;
    bundles.AcceptFileDrop("com.apple.application-bundle");
    EXPECT_TRUE(bundles.accepts(files)) << "the second file matches";
    EXPECT_FALSE(bundles.accepts(text));

    DropTypes images;
    images.AcceptFileDrop("public.image");
    EXPECT_FALSE(images.accepts(files));

    DropTypes textOnly;
    textOnly.acceptTextDrop();
    EXPECT_TRUE(textOnly.accepts(text));
    // Accepting text does not let in a drag that carries only file URLs.
    EXPECT_FALSE(textOnly.accepts(files));

    DropTypes raw;
    EXPECT_TRUE(raw.isEmpty());
    raw.acceptRawDataDrop("com.example.thing");
    QMimeData thing;
    thing.setData("application/x-kx-uti.com.example.thing", "x");
    EXPECT_TRUE(raw.accepts(thing));
    EXPECT_FALSE(raw.accepts(text));
    raw.clear();
    EXPECT_FALSE(raw.accepts(thing));
}

} // namespace

namespace {

TEST_F(DragItemTest, WhatControlsAndWindowsReadOfADrop)
{
    QMimeData data;
    data.setUrls({url("notes.txt"), QUrl("https://example.com/"), url("Plain")});
    data.setData("application/x-custom", "bytes");
    const DragItem drop(&data, QPoint(12, -3));
    // Only local files become paths: of the three URLs the web address is left out, and the order
    // of the others is kept. The MIME data itself still has all three.
    EXPECT_EQ(drop.filePaths(), (QStringList{m_sandbox.path("notes.txt"), m_sandbox.path("Plain")}));
    EXPECT_EQ(drop.dropLeft(), 12);
    // A position above the target's top edge is kept as a negative number, not clamped to 0.
    EXPECT_EQ(drop.dropTop(), -3);
    ASSERT_TRUE(drop.mimeData());
    EXPECT_EQ(drop.mimeData()->urls().size(), 3);
    // Raw data by MIME type as well as by type identifier.
    EXPECT_TRUE(drop.rawDataAvailable("application/x-custom"));
    EXPECT_EQ(drop.rawData("application/x-custom"), QByteArray("bytes"));
    EXPECT_TRUE(kx::ui::fileMatchesTypes(m_sandbox.path("Plain"), {"public.folder"}));

    // A drag that left carries nothing.
    const DragItem gone(nullptr, QPoint());
    EXPECT_FALSE(gone.mimeData());
    EXPECT_TRUE(gone.filePaths().isEmpty());
    EXPECT_FALSE(gone.textAvailable());
    // Even without data there is one item, an empty one, so the getters above have a current item
    // to answer from.
    EXPECT_EQ(gone.itemCount(), 1);
}

} // namespace
