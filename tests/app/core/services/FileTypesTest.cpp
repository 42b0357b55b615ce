// The file-type registry: its records, its filter texts, and how panels and
// drop targets resolve the names through it.

#include "app/core/services/FileTypes1.h"

#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/FilePanel.h"
#include "platform/ui/kernel/TypeNames.h"
#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

class FileTypesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        FileTypes1::start();
    }
    void TearDown() override
    {
        kx::ui::TypeNames::setResolver(nullptr);
        GuiTest::TearDown();
    }
    QString makeFolder(const QString& name)
    {
        const QString path = QDir(m_sandbox.scratch()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    QString makeFile(const QString& name, const QByteArray& bytes = "text\n")
    {
        const QString path = QDir(m_sandbox.scratch()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(FileTypesTest, RecordsAreTheTableInOrder)
{
    const QList<const FileTypes1::FileType*> types = FileTypes1::allTypes();
    ASSERT_EQ(types.size(), 18);
    QStringList names;
    for (const FileTypes1::FileType* type : types)
        names << type->Name;
    EXPECT_EQ(FileTypes1::All(), names.join(';'));
    EXPECT_TRUE(FileTypes1::All().endsWith(";Provisioning Profile;Untitled"));

    // The same object on every call, and the getters name the table's rows.
    EXPECT_EQ(FileTypes1::kestrixDocument(), FileTypes1::kestrixDocument());
    EXPECT_EQ(FileTypes1::kestrixDocument(), types.first());
    EXPECT_EQ(FileTypes1::mobileProvision(), types.last());
    const QList<const FileTypes1::FileType*> getters = {
        FileTypes1::kestrixDocument(), FileTypes1::appBundles(), FileTypes1::PropertyList(), FileTypes1::icns(),
        FileTypes1::Zip(), FileTypes1::PKG(), FileTypes1::iconManifest(), FileTypes1::shellScript(),
        FileTypes1::logFile(), FileTypes1::DMGCanvasTemplate(), FileTypes1::DMG(), FileTypes1::helpBook(),
        FileTypes1::MachOExecutable(), FileTypes1::iconset(), FileTypes1::appIconSet(), FileTypes1::assetsFile(),
        FileTypes1::provisionProfile(), FileTypes1::mobileProvision()};
    EXPECT_EQ(getters, types);

    // Only the project document is exported; only mobile-provision has a MIME type.
    for (const FileTypes1::FileType* type : types) {
        SCOPED_TRACE(type->Name.toStdString());
        EXPECT_EQ(type->Imported, type != FileTypes1::kestrixDocument());
        EXPECT_EQ(type->MimeType.isEmpty(), type != FileTypes1::mobileProvision());
        EXPECT_TRUE(type->MacType.isEmpty());
        EXPECT_TRUE(type->MacCreator.isEmpty());
    }
    EXPECT_EQ(FileTypes1::mobileProvision()->MimeType, "application/x-apple-aspen-mobileprovision");
    EXPECT_EQ(FileTypes1::mobileProvision()->Name, "Untitled");
    EXPECT_EQ(FileTypes1::kestrixDocument()->ConformsTo, "public.directory, public.item");
    EXPECT_EQ(FileTypes1::icns()->ConformsTo, "public.image, public.data, public.item");
    EXPECT_EQ(FileTypes1::DMGCanvasTemplate()->Extensions, "dmgcanvas;dmgCanvas");
    EXPECT_EQ(FileTypes1::DMGCanvasTemplate()->Extensions.section(';', 0, 0), "dmgcanvas");
    EXPECT_EQ(FileTypes1::helpBook()->Extensions, ".help");
    EXPECT_EQ(FileTypes1::iconset()->Extensions, ".iconset");
    EXPECT_TRUE(FileTypes1::MachOExecutable()->Extensions.isEmpty());
    EXPECT_EQ(FileTypes1::MachOExecutable()->UTI, "public.unix-executable");
    for (const FileTypes1::FileType* type : {FileTypes1::helpBook(), FileTypes1::iconset(), FileTypes1::appIconSet(),
                                             FileTypes1::assetsFile()})
        EXPECT_TRUE(type->UTI.isEmpty()) << type->Name.toStdString();

    // Building again changes nothing.
    FileTypes1::start();
    EXPECT_EQ(FileTypes1::allTypes(), types);
}

TEST_F(FileTypesTest, FilterTextsCombine)
{
    using namespace FileTypes1;
    EXPECT_EQ(*icns() + *iconset() + *appIconSet(), "Apple ICNS Image;Xcode Assets Iconset;Xcode Assets Application Icon");
    EXPECT_EQ(*appBundles() + *kestrixDocument(), "macOS Application;Kestrix Document");
    // The icon editor's save panel.
    EXPECT_EQ(*icns() + *iconset() + *appIconSet() + *iconManifest() + *assetsFile(),
              "Apple ICNS Image;Xcode Assets Iconset;Xcode Assets Application Icon;Lumivar Mini Icon Manifest;"
              "Xcode Assets.car and partial plist");
    // Every name of All resolves to its record.
    for (const QString& name : All().split(';'))
        EXPECT_EQ(named(name) ? named(name)->Name : QString(), name);
}

TEST_F(FileTypesTest, PanelsAndDropTargetsResolveTheNames)
{
    using namespace FileTypes1;
    const QString machO = QDir(m_sandbox.scratch()).filePath("signtool");
    ASSERT_TRUE(QFile::copy(fixture("macho/exe-arm64-macos11.0"), machO));
    QFile::setPermissions(machO, QFile::permissions(machO) | QFile::ExeOwner);
    const QString help = makeFolder("Manual.help");
    const QString upperHelp = makeFolder("OTHER.HELP");
    const QString iconSet = makeFolder("App.iconset");
    const QString canvas = makeFile("Layout.dmgCanvas");
    const QString app = makeFolder("Sample.app");
    const QString document = makeFolder("Project.kx4");
    const QString notes = makeFile("notes.txt");
    const QString zip = makeFile("archive.ZIP", "PK\x03\x04");

    struct Row {
        QString filter;
        QString path;
        bool matches;
    };
    const std::vector<Row> rows = {
        {MachOExecutable()->Name, machO, true},
        {MachOExecutable()->Name, notes, false},
        {helpBook()->Name, help, true},
        {helpBook()->Name, upperHelp, true},
        {helpBook()->Name, iconSet, false},
        {iconset()->Name, iconSet, true},
        {DMGCanvasTemplate()->Name, canvas, true},
        {Zip()->Name, zip, true},
        {Zip()->Name, notes, false},
        {*appBundles() + *kestrixDocument(), app, true},
        {*appBundles() + *kestrixDocument(), document, true},
        {*appBundles() + *kestrixDocument(), machO, false},
        {All(), notes, false},
        {All(), help, true},
        {"????", notes, true},
        {"public.plain-text", notes, true},   // not a registered name: an identifier
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.filter + " / " + QFileInfo(row.path).fileName()).toStdString());
        EXPECT_EQ(kx::ui::fileMatchesTypes(row.path, {row.filter}), row.matches);
    }

    // What the registry answers for one name: its identifier and its extensions without the dot.
    const kx::ui::ResolvedType resolved = kx::ui::TypeNames::resolve(helpBook()->Name + ";" + DMGCanvasTemplate()->Name);
    EXPECT_EQ(resolved.identifiers, QStringList({"com.araelium.dmgcanvas.diskimagetemplate"}));
    EXPECT_EQ(resolved.extensions, QStringList({"help", "dmgcanvas"}));
    EXPECT_EQ(kx::ui::TypeNames::resolve(MachOExecutable()->Name).extensions, QStringList());

    // An open panel filtered by the icon editor's types offers their extensions.
    const kx::ui::PanelTypes panel = kx::ui::resolvePanelTypes({*icns() + *iconset()});
    EXPECT_TRUE(panel.extensions.contains("icns"));
    EXPECT_TRUE(panel.extensions.contains("iconset"));
}

} // namespace
} // namespace kxtest
