// The advanced options sheet: its tabs and controls, loading a document and
// the executable's own versions, Save and its checks, Help, and the
// associations in the data folder's "Aliases" folder.
#include "tests/support/PageFixture.h"
#include "tests/support/Program.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/pages/advanced/advancedOptions.h"
#include "shared/kit/DocumentIndexAlias.h"

#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/AliasHook.h"
#include "platform/core/SystemLog.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/menus/PopupMenu.h"
#include "tests/support/FixtureLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace kxtest {
namespace {

// Each test gets a sandbox with its own "Aliases" folder and a document whose package is a real
// folder there, so that alias files can be written and followed for real. The usual path is to
// prepare the document and the aliases, call sheet(), which loads both, then edit controls or call
// the action methods and look at the document, the folder and the recorded dialogs.
class AdvancedOptionsTest : public PageTest {
protected:
    void SetUp() override
    {
        // The base comes first because the sandbox and the document used below belong to it.
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        // As the program does at start: file items know our alias files.
        kx::system::installPlatformHooks();
        record.emplace(m_sandbox);
        aliases = m_sandbox.path("Data/Aliases");
        QDir().mkpath(aliases);
        auto& shell = DocumentShellServices::instance();
        // The function reads the member when it is called, so the sheet looks into this test's
        // folder.
        shell.dataAliasesFolder = [this] { return kx::FileItem(aliases); };
        // The shell's rule: one path component.
        shell.isIndexableIdentifier = [](const QString& identifier) {
            // The name becomes a file name inside the aliases folder. With a slash or as ".." it
            // would lead out of that folder, and as "." it would be the folder itself.
            return !identifier.isEmpty() && !identifier.contains(QLatin1Char('/')) && identifier != "."
                   && identifier != "..";
        };
        package = m_sandbox.path("Docs/This.kxproj");
        QDir().mkpath(package);
        document->setFile(kx::FileItem(package));
        // None of the sheet's keys (a new document presets generalOptions 32).
        document->codesigning()->setGeneralOptions(0);
        // The sink holds a pointer to this fixture and is installed for the whole process, so
        // TearDown has to take it out again.
        kx::SystemLog::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override
    {
        // The log sink, the shell's functions and showPage refer to this fixture or to a test's
        // local variables. They are reset here, since a call after the test would reach objects
        // that no longer exist.
        kx::SystemLog::setSink(nullptr);
        Tarnkit::removeInteractionDialogs();
        kx::setAliasReader({});
        DocumentShellServices::reset();
        WindowRegistry::instance().helpViewer.showPage = nullptr;
        // Some tests end with their sheet still open. Those are closed before the last references
        // are dropped and before the base takes its own things down.
        for (const auto& sheet : sheets)
            if (sheet->isOpen())
                sheet->Close();
        sheets.clear();
        PageTest::TearDown();
    }

    // A new sheet, opened invisibly, loaded from the document.
    advancedOptions& sheet()
    {
        auto made = std::make_shared<advancedOptions>();
        // The fixture keeps the sheet alive, so the returned reference stays good until TearDown.
        // The vector holds pointers, so a second call may grow it without moving the sheets made
        // earlier.
        sheets.push_back(made);
        made->openWithoutShowing();
        // Loading happens here: controls and associations are filled from what the document and
        // the folder hold now. Tests therefore prepare both before they call sheet().
        made->setDocument(document);
        return *made;
    }

    // The sheet shown on its associations tab, with the list of them.
    TWListboxAquaContentList* associationsShown(advancedOptions& options)
    {
        // Tests that push the buttons of the confirmation popover come through here. Reading rows
        // or calling a handler directly also works on a sheet that was never shown.
        options.Show();
        settle();
        options.TabPanel1()->setValue(2);
        settle();
        return options.associationsList();
    }

    // An executable made by clang and ld64.lld with that minimum and SDK.
    QString executable(const QString& minimum, const QString& sdk)
    {
        const QString dir = m_sandbox.path("exe");
        QDir().mkpath(dir);
        const QString object = dir + "/tool.o";
        const QString source = sourceDir() + "/tests/fixtures/macho/tool.c";
        // The object is compiled without a hosted environment or stack guards, so it needs no
        // system headers and no guard symbols. Its target version is fixed; the versions a test
        // asks for enter at the link step below.
        auto compiled = runProgram("clang-14", {"-target", "x86_64-apple-macos10.11", "-ffreestanding",
                                                "-fno-stack-protector", "-O1", "-c", source, "-o", object});
        // These are EXPECT checks because the method returns a value, and a gtest ASSERT can be
        // used in void functions only.
        EXPECT_EQ(compiled.exitCode, 0) << compiled.err.toStdString();
        // Both versions are part of the name, such as "tool-10.11.6-10.14", so a second call does
        // not overwrite the first executable. The object file is shared and built again each time.
        const QString out = dir + "/tool-" + minimum + "-" + sdk;
        auto linked = runProgram("ld64.lld-14", {"-arch", "x86_64", "-platform_version", "macos", minimum, sdk, "-o",
                                                 out, object, sourceDir() + "/tests/fixtures/macho/libSystem.tbd"});
        EXPECT_EQ(linked.exitCode, 0) << linked.err.toStdString();
        return out;
    }
    // The sample application with that executable as its main one.
    void sourceWithExecutable(const QString& path)
    {
        // A failing ASSERT leaves just this helper, not the test that called it; the test goes on
        // and is reported as failed.
        ASSERT_TRUE(useSourceApp());
        const auto application = std::dynamic_pointer_cast<TWSourceApplication>(document->sourceApp);
        const QString main = application->executableFile().nativePath();
        // QFile::copy refuses to replace an existing file, so the sample's own executable has to
        // go first.
        QFile::remove(main);
        ASSERT_TRUE(QFile::copy(path, main));
    }
    // An alias in "Aliases" named `name` to `target`, sealed as the program's runs write them.
    kx::FileItem alias(const QString& name, const QString& target)
    {
        QString error;
        const kx::FileItem entry(aliases + "/" + name);
        QDir().mkpath(aliases);
        EXPECT_TRUE(DocumentIndexAlias::write(entry, kx::FileItem(target), error)) << error.toStdString();
        return entry;
    }
    // Where the sealed alias `name` leads, as the program follows it.
    QString followed(const QString& name) const
    {
        // The reason for a failure is dropped here; callers compare the path, which is enough to
        // tell whether the alias leads to the right place.
        QString reason;
        return DocumentIndexAlias::follow(kx::FileItem(aliases + "/" + name), reason).nativePath();
    }
    QStringList rows(advancedOptions& options) const
    {
        // The rows are taken in the list's own order, and just the first column, which holds the
        // bundle identifier.
        QStringList found;
        for (int row = 0; row < options.associationsList()->rowCount(); ++row)
            found << options.associationsList()->cell(row, 0);
        return found;
    }
    // A sample application bundle with that identifier (none: no key).
    QString sampleApp(const QString& name, const QString& identifier)
    {
        const QString path = m_sandbox.path("apps/" + name + ".app");
        QDir().mkpath(path + "/Contents/MacOS");
        QFile plist(path + "/Contents/Info.plist");
        EXPECT_TRUE(plist.open(QIODevice::WriteOnly));
        // Name and identifier go into the XML as they are, so callers must not pass characters
        // such as "&" or "<", which would need escaping.
        QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CFBundleExecutable</key><string>"
                          + name.toUtf8() + "</string>";
        if (!identifier.isEmpty())
            body += "<key>CFBundleIdentifier</key><string>" + identifier.toUtf8() + "</string>";
        body += "</dict></plist>\n";
        plist.write(body);
        plist.close();
        // The executable carries the bundle's name because CFBundleExecutable above says so; under
        // another name the bundle would have no main executable.
        QFile::copy(fixture("macho/exe-x86_64-macos10.13"), path + "/Contents/MacOS/" + name);
        return path;
    }
    // A drag of those files, as the list receives it.
    static kx::ui::DragItem filesDrag(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        // Files dragged from a file manager arrive as a list of file URLs, so the paths are turned
        // into that form before the drag is built.
        data.setUrls(urls);
        return kx::ui::DragItem::fromMimeData(data);
    }

    // Optional because it needs the sandbox, which is ready only once the base's SetUp has run.
    std::optional<WorkspaceRecord> record;
    std::vector<std::shared_ptr<advancedOptions>> sheets;
    QString aliases;
    QString package;
    QStringList logLines;
};

TEST_F(AdvancedOptionsTest, TheSheetHasItsTabsControlsAndKeys)
{
    advancedOptions& options = sheet();
    EXPECT_EQ(options.title(), "Advanced");
    EXPECT_EQ(options.width(), 540);
    EXPECT_EQ(options.height(), 554);
    EXPECT_FALSE(options.resizeable());
    ASSERT_EQ(options.TabPanel1()->PanelCount(), 3);
    EXPECT_EQ(options.TabPanel1()->Caption(0), "General");
    EXPECT_EQ(options.TabPanel1()->Caption(1), "Code Signing");
    EXPECT_EQ(options.TabPanel1()->Caption(2), "Associations");
    EXPECT_EQ(options.TabPanel1()->value(), 0);
    // Return saves, Escape cancels.
    EXPECT_TRUE(options.saveButton()->isDefault());
    EXPECT_TRUE(options.cancelButton()->isCancel());
    EXPECT_EQ(options.helpButton()->buttonStyle(), kx::ui::PushButton::Style::Help);

    // An empty version field is stored as 0: its grey hint holds no digit
    // that could be taken for its value; the examples are in the help tags.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    // Each version is split over three fields, counted from 0: "10.15.2" stands in them as 10, 15
    // and 2.
    for (int i = 0; i < 3; ++i) {
        for (kx::ui::TextField* field : {options.SDKValue(i), options.minOSValue(i)}) {
            EXPECT_FALSE(field->hint().isEmpty());
            EXPECT_FALSE(field->hint().contains(digit)) << field->hint().toStdString();
            EXPECT_TRUE(field->helpTag().endsWith("\rAn empty field counts as 0.")) << field->helpTag().toStdString();
        }
        // Two characters limit each part to 99, which is why the test of a refused save can use
        // 9.99.99 as the highest version below 10.
        EXPECT_EQ(options.SDKValue(i)->maximumCharactersAllowed(), 2);
    }
    EXPECT_TRUE(options.SDKValue(0)->helpTag().startsWith("SDK Major version.\r"));

    // The popup's rows carry the stored values; the separator none.
    const qint64 tags[] = {0, -1, 1, 2, 3, 5};
    // Row and stored value are not the same number: row 2 carries 1, row 4 carries 3 and row 5
    // carries 5. The -1 in the table marks the separator and is no stored value. No row carries 4,
    // which the save cases use as an unknown mode.
    ASSERT_EQ(options.nestedEntitlements()->RowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        if (tags[row] >= 0) {
            EXPECT_EQ(options.nestedEntitlements()->RowTagAt(row).toInt64(), tags[row]) << row;
        }
    }
    EXPECT_TRUE(options.nestedEntitlements()->RowTagAt(1).isNil());

    // Both caution wells show the same picture; the IDE is not installed.
    auto* caution0 = dynamic_cast<iconWell*>(options.control("cautionIcon", 0));
    auto* caution1 = dynamic_cast<iconWell*>(options.control("cautionIcon", 1));
    ASSERT_TRUE(caution0 && caution1);
    EXPECT_NE(caution0->NSImage(), nullptr);
    EXPECT_EQ(caution0->NSImage(), caution1->NSImage());
    EXPECT_EQ(dynamic_cast<iconWell*>(options.control("tlabelIcon", 1))->NSImage(), nullptr);
    EXPECT_EQ(dynamic_cast<kx::ui::Label*>(options.control("Label1"))->text(), "Rado");
    EXPECT_EQ(options.showInFinder()->border, Tarnkit::borderless);
    // The list's settings.
    TWListboxAquaContentList* list = options.associationsList();
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->heading(0), "Bundle Identifier");
    EXPECT_EQ(list->removeColumnIndex(), 1);
    EXPECT_EQ(list->rowHeight(), 20);
    // After loading the state is 1, although loading has just set the controls. An edit raises it
    // to 2, and the save tests below show that nothing is written while it is still 1.
    EXPECT_EQ(options.updating, 1);
}

TEST_F(AdvancedOptionsTest, PicturesOfTheThreeTabs)
{
    document->wrappingAdditionalCommands = "--extra one";
    document->codesigning()->setAdditional("--timestamp=none");
    // The alias has to exist before sheet() runs, because the list is filled while the document
    // loads. The texts above are set early for the same reason, so that the pictures show filled
    // controls.
    alias("com.example.one", package);
    advancedOptions& options = sheet();
    options.setLeft(80);
    options.setTop(80);
    options.Show();
    settle();
    const char* const names[] = {"advanced-general", "advanced-codesigning", "advanced-associations"};
    for (int tab = 0; tab < 3; ++tab) {
        options.TabPanel1()->setValue(tab);
        settle();
        EXPECT_TRUE(hasContent(screenshot(options.widget(), names[tab])));
    }
}

TEST_F(AdvancedOptionsTest, AnEmptyDocumentLoadsTheDefaults)
{
    advancedOptions& options = sheet();
    for (const char* name : {"signingUseCertName", "forcesignMacOS", "useAppleDeveloperChannelForDebugging",
                             "replaceMachOVersionShould"})
        EXPECT_FALSE(options.check(name)->value()) << name;
    // These four are stored the other way round: a set bit means switched off. With no bits set
    // they are therefore checked, while the boxes in the loop above are unchecked.
    for (const char* name : {"autoAddEntitlementsRadoScript", "autoAddEntitlementsElectron",
                             "autoAddEntitlementsRadoHTMLViewer", "permissionsReset"})
        EXPECT_TRUE(options.check(name)->value()) << name;
    EXPECT_EQ(options.nestedEntitlements()->selectedRowIndex(), 0);
    for (const char* name : {"addWrapping", "addNotarization", "addCodeSigning"})
        EXPECT_EQ(options.area(name)->text(), "") << name;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(options.SDKValue(i)->text(), "");
}

TEST_F(AdvancedOptionsTest, StoredSettingsLoadIntoTheirControls)
{
    // The bits 1 to 64 are all set, so each box must show the opposite of what it shows for an
    // empty document.
    document->codesigning()->setGeneralOptions(1 | 2 | 4 | 8 | 16 | 32 | 64);
    document->codesigning()->setInheritedEntitlements(3);
    document->codesigning()->setAdditional("--deep");
    document->submission()->setNotarizationAdditional("--wait");
    document->wrappingAdditionalCommands = "-LSC";
    document->contentOptions = 1 | 4;
    // The text has three parts divided by tabs: the box as 1 or 0, the SDK version and the minimum
    // system. "10.12" has no third number, so the last minimum field is expected to stay empty
    // rather than show 0.
    document->replaceSDK = "1\t10.15.2\t10.12";
    advancedOptions& options = sheet();
    for (const char* name : {"signingUseCertName", "forcesignMacOS", "useAppleDeveloperChannelForDebugging",
                             "replaceMachOVersionShould"})
        EXPECT_TRUE(options.check(name)->value()) << name;
    for (const char* name : {"autoAddEntitlementsRadoScript", "autoAddEntitlementsElectron",
                             "autoAddEntitlementsRadoHTMLViewer", "permissionsReset"})
        EXPECT_FALSE(options.check(name)->value()) << name;
    EXPECT_EQ(options.nestedEntitlements()->selectedRowValue(), "Main Entitlements");
    EXPECT_EQ(options.area("addCodeSigning")->text(), "--deep");
    EXPECT_EQ(options.area("addNotarization")->text(), "--wait");
    EXPECT_EQ(options.area("addWrapping")->text(), "-LSC");
    const char* const sdk[] = {"10", "15", "2"};
    const char* const minOS[] = {"10", "12", ""};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(options.SDKValue(i)->text(), sdk[i]);
        EXPECT_EQ(options.minOSValue(i)->text(), minOS[i]);
    }
}

TEST_F(AdvancedOptionsTest, TheExecutablesOwnVersionsShowWhenTheDocumentHasNone)
{
    const QString old = executable("10.11.6", "10.14");
    // ld64.lld writes the version-minimum command below 10.14.
    const auto dump = runProgram("llvm-objdump-14", {"--macho", "--private-headers", old});
    // The linker's output is checked before the sheet is, so that another linker behaviour fails
    // here and is not mistaken for a fault in reading the versions.
    ASSERT_TRUE(dump.out.contains("LC_VERSION_MIN_MACOSX")) << dump.out.toStdString();
    ASSERT_TRUE(dump.out.contains("version 10.11.6"));
    sourceWithExecutable(old);
    {
        advancedOptions& options = sheet();
        EXPECT_EQ(options.binaryMinOSVersion, "10.11.6");
        EXPECT_EQ(options.binarySDKVersion, "10.14");
        // The executable's SDK is "10.14", so the third field stays empty, while the minimum
        // 10.11.6 fills all three.
        const char* const sdk[] = {"10", "14", ""};
        const char* const minOS[] = {"10", "11", "6"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(options.SDKValue(i)->text(), sdk[i]);
            EXPECT_EQ(options.minOSValue(i)->text(), minOS[i]);
        }
        // The document's own versions win.
        document->replaceSDK = "0\t10.15.0\t";
        // The stored text has an SDK but nothing after the last tab. Each version falls back by
        // itself: the SDK field shows 15 from the document, and the last minimum field still shows
        // 6 from the executable.
        advancedOptions& stored = sheet();
        EXPECT_EQ(stored.SDKValue(1)->text(), "15");
        EXPECT_EQ(stored.minOSValue(2)->text(), "6");
        // Cleared so that the last part of the test starts with no stored version; empty fields
        // there can then mean only that nothing was read from the executable.
        document->replaceSDK.clear();
    }

    // A build-version command only: nothing read.
    const QString newer = executable("10.15", "11.0");
    // A minimum of 10.15 makes the linker write the newer command. Both its presence and the
    // absence of the older one are asserted, since a file with both would prove nothing.
    const auto newerDump = runProgram("llvm-objdump-14", {"--macho", "--private-headers", newer});
    ASSERT_TRUE(newerDump.out.contains("LC_BUILD_VERSION"));
    ASSERT_FALSE(newerDump.out.contains("LC_VERSION_MIN_MACOSX"));
    const auto application = std::dynamic_pointer_cast<TWSourceApplication>(document->sourceApp);
    const QString main = application->executableFile().nativePath();
    // The document keeps its source application and just the file behind it is exchanged, so the
    // new sheet must read the executable anew when it loads.
    QFile::remove(main);
    ASSERT_TRUE(QFile::copy(newer, main));
    advancedOptions& options = sheet();
    EXPECT_EQ(options.binarySDKVersion, "");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(options.minOSValue(i)->text(), "");
}

TEST_F(AdvancedOptionsTest, AnUntouchedSaveWritesNothing)
{
    // Setting the file and the options in SetUp may have marked the document as changed, so the
    // mark is cleared before the sheet is opened.
    document->setNeedsSaving(0);
    advancedOptions& options = sheet();
    // Switching tabs is no edit: the Save that follows closes the sheet but leaves the document
    // unmarked and replaceSDK empty, not "0\t0.0.0\t0.0.0".
    options.TabPanel1()->setValue(2);
    options.saveButton_Action();
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_TRUE(document->replaceSDK.isEmpty());
    EXPECT_FALSE(options.isOpen());
}

// One round of the save test: prepare changes the document before the sheet loads it, edit works
// on the loaded sheet, and expect reads the document after Save. The loop tests prepare before
// calling it, so it may be left empty; the other two have to be given.
struct SaveCase {
    const char* name;
    std::function<void(kestrixDocument&)> prepare;
    std::function<void(advancedOptions&)> edit;
    std::function<void(kestrixDocument&)> expect;
};

TEST_F(AdvancedOptionsTest, SaveWritesEverySetting)
{
    const SaveCase cases[] = {
        {"other bits kept",
         [](kestrixDocument& d) {
             // The start value is 193. Unchecking signingUseCertName takes out 1, checking
             // forcesignMacOS adds 2, and unchecking the Electron box adds 8, as that one is
             // stored inverted: 202, which is 64 | 128 | 2 | 8. The bits 64 and 128 must come
             // through untouched.
             d.codesigning()->setGeneralOptions(64 | 1 | 128);
             d.contentOptions = 4 | 8;
         },
         [](advancedOptions& o) {
             o.check("signingUseCertName")->setValue(false);
             o.check("forcesignMacOS")->setValue(true);
             o.check("autoAddEntitlementsElectron")->setValue(false);
             o.check("permissionsReset")->setValue(false);
         },
         [](kestrixDocument& d) {
             EXPECT_EQ(d.codesigning()->generalOptions(), 64 | 128 | 2 | 8);
             // The cleared permissionsReset box adds bit 1 to the 12 that was there, which makes
             // 13.
             EXPECT_EQ(d.contentOptions, 4 | 8 | 1);
         }},
        {"05 is 5, empty is 0",
         {},
         [](advancedOptions& o) {
             // The parts are stored as numbers, so "05" becomes 5 and the empty third field 0,
             // giving 10.5.0. The minimum fields were never filled and give 0.0.0, and the
             // unchecked box gives the leading 0.
             o.SDKValue(0)->setText("10");
             o.SDKValue(1)->setText("05");
         },
         [](kestrixDocument& d) { EXPECT_EQ(d.replaceSDK, "0\t10.5.0\t0.0.0"); }},
        {"blank texts remove their keys, the wrapping text keeps its blanks",
         [](kestrixDocument& d) {
             d.codesigning()->setAdditional("--deep");
             d.submission()->setNotarizationAdditional("--wait");
         },
         [](advancedOptions& o) {
             // The signing and notarization texts count as empty when they hold nothing but white
             // space, line breaks included. The wrapping text is stored just as it was typed.
             o.area("addCodeSigning")->setText("   ");
             o.area("addNotarization")->setText(" \n ");
             o.area("addWrapping")->setText("   ");
         },
         [](kestrixDocument& d) {
             // The key itself is looked up, because an empty text left under it would not show in
             // the value read back.
             EXPECT_FALSE(d.codesigning()->hasKey("additional"));
             EXPECT_FALSE(d.submission()->hasKey("notarizationAdditional"));
             EXPECT_EQ(d.wrappingAdditionalCommands, "   ");
         }},
        {"None stores 5", {},
         [](advancedOptions& o) { o.nestedEntitlements()->setSelectedRowIndex(5); },
         [](kestrixDocument& d) { EXPECT_EQ(d.codesigning()->inheritedEntitlements(), 5); }},
        {"Automatic removes the key", [](kestrixDocument& d) { d.codesigning()->setInheritedEntitlements(2); },
         [](advancedOptions& o) { o.nestedEntitlements()->setSelectedRowIndex(0); },
         [](kestrixDocument& d) { EXPECT_FALSE(d.codesigning()->hasKey("inheritedEntitlements")); }},
        {"an unknown stored mode is kept when the user picked nothing",
         [](kestrixDocument& d) { d.codesigning()->setInheritedEntitlements(4); },
         [](advancedOptions& o) { o.area("addCodeSigning")->setText("x"); },
         [](kestrixDocument& d) { EXPECT_EQ(d.codesigning()->inheritedEntitlements(), 4); }},
        {"a box clicked twice still writes", {},
         [](advancedOptions& o) {
             // The box ends where it began, but the sheet does not compare values: the first
             // change has marked it as edited, so Save writes everything, and replaceSDK goes from
             // empty to a text of zeros.
             o.check("forcesignMacOS")->setValue(true);
             o.check("forcesignMacOS")->setValue(false);
         },
         [](kestrixDocument& d) { EXPECT_EQ(d.replaceSDK, "0\t0.0.0\t0.0.0"); }},
        {"an emptied field is stored as 0",
         [](kestrixDocument& d) { d.replaceSDK = "1\t12.13.6\t10.11.6"; },
         [](advancedOptions& o) {
             // Makes sure that the field really held the stored 6, so that emptying it is a
             // change. The minimum part is written back as it was.
             ASSERT_EQ(o.SDKValue(2)->text(), "6");
             o.SDKValue(2)->setText("");
         },
         [](kestrixDocument& d) { EXPECT_EQ(d.replaceSDK, "1\t12.13.0\t10.11.6"); }},
        {"an unchecked box accepts SDK 9", {},
         [](advancedOptions& o) { o.SDKValue(0)->setText("9"); },
         [](kestrixDocument& d) { EXPECT_EQ(d.replaceSDK, "0\t9.0.0\t0.0.0"); }},
        {"a checked box accepts 10.0.0", {},
         [](advancedOptions& o) {
             // The checked box brings the version checks into play. 10.0.0 itself passes them,
             // whereas the next test has 9.99.99 refused, so the limit lies exactly at 10. The
             // minimum needs just its first field: 10 becomes 10.0.0.
             o.check("replaceMachOVersionShould")->setValue(true);
             o.SDKValue(0)->setText("10");
             o.SDKValue(1)->setText("0");
             o.SDKValue(2)->setText("0");
             o.minOSValue(0)->setText("10");
         },
         [](kestrixDocument& d) { EXPECT_EQ(d.replaceSDK, "1\t10.0.0\t10.0.0"); }},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own document, so that nothing written by one case can satisfy the
        // next. A new document presets an option bit, which is why the options are set to 0 here
        // as in SetUp.
        document = kestrixDocument::create();
        document->setFile(kx::FileItem(package));
        document->codesigning()->setGeneralOptions(0);
        if (c.prepare)
            c.prepare(*document);
        // This comes after prepare, whose changes could mark the document themselves; the 1
        // expected below must come from Save.
        document->setNeedsSaving(0);
        advancedOptions& options = sheet();
        c.edit(options);
        EXPECT_EQ(options.updating, 2);
        options.saveButton_Action();
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_FALSE(options.isOpen());
        c.expect(*document);
    }
    // Checked once after the loop: none of the cases may have raised a message, including the two
    // with an SDK of 9 and of 10.0.0.
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(AdvancedOptionsTest, ARefusedSaveWritesNothingAndKeepsTheSheetOpen)
{
    // A stored text that differs from the one typed below, so that a save which wrote some
    // settings before it was refused would be noticed.
    document->codesigning()->setAdditional("--deep");
    document->setNeedsSaving(0);
    advancedOptions& options = sheet();
    options.area("addCodeSigning")->setText("--other");
    options.check("signingUseCertName")->setValue(true);
    options.check("replaceMachOVersionShould")->setValue(true);
    // With the box checked, 9.99.99 is just below the limit; the high second and third numbers
    // must not make up for a first number below 10.
    options.SDKValue(0)->setText("9");
    options.SDKValue(1)->setText("99");
    options.SDKValue(2)->setText("99");
    options.saveButton_Action();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message,
              "SDK Version Error\n\nPlease set the SDK to be a value greater than \"10.0.0\"");
    EXPECT_TRUE(options.isOpen());
    // The state stays at 2, so the edits still count as unsaved and the next Save tries them
    // again.
    EXPECT_EQ(options.updating, 2);
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(document->codesigning()->additional(), "--deep");
    EXPECT_EQ(document->codesigning()->generalOptions(), 0);
    EXPECT_TRUE(document->replaceSDK.isEmpty());

    // The minimum version is checked next.
    options.SDKValue(0)->setText("10");
    // The SDK is now 10.99.99 and passes, so the check reaches the minimum system, whose fields
    // are still empty and count as 0.0.0. The recorded dialogs add up, hence 2.
    options.saveButton_Action();
    ASSERT_EQ(interaction().dialogs().size(), 2);
    EXPECT_TRUE(interaction().dialogs().last().message.startsWith("Min OS Version Error\n\n"));
    EXPECT_EQ(document->needsSaving(), 0);

    // Corrected, everything is written.
    options.minOSValue(0)->setText("10");
    options.minOSValue(1)->setText("11");
    // The third minimum field stays empty and is stored as 0, giving 10.11.0. The text and the box
    // set before the two refusals are written by this same Save.
    options.saveButton_Action();
    EXPECT_FALSE(options.isOpen());
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_EQ(document->codesigning()->additional(), "--other");
    EXPECT_EQ(document->codesigning()->generalOptions(), 1);
    EXPECT_EQ(document->replaceSDK, "1\t10.99.99\t10.11.0");
}

TEST_F(AdvancedOptionsTest, CancelWritesNothingHelpOpensItsPageAndTheFolderIsRevealed)
{
    QStringList pages;
    // The function refers to the local list, so it must not outlive this test; TearDown clears it.
    WindowRegistry::instance().helpViewer.showPage = [&](const QString& page) { pages << page; };
    advancedOptions& options = sheet();
    options.check("forcesignMacOS")->setValue(true);
    options.helpButton_Action();
    EXPECT_EQ(pages, QStringList{"interface/documentAdvancedOptions.html"});
    EXPECT_TRUE(options.isOpen());
    // Opening the help neither saves nor drops the edit made above.
    EXPECT_EQ(options.updating, 2);
    options.showInFinder_Action();
    // Asserted, because calling last() on an empty list is not allowed.
    ASSERT_FALSE(record->actions().isEmpty());
    EXPECT_TRUE(record->actions().last().arguments.join("|").contains("Aliases"));
    document->setNeedsSaving(0);
    // The forcesignMacOS edit is still pending at this point, so the generalOptions of 0 below
    // shows that it was dropped and not written on closing.
    options.cancelButton_Action();
    EXPECT_FALSE(options.isOpen());
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(document->codesigning()->generalOptions(), 0);
}

TEST_F(AdvancedOptionsTest, TheListShowsTheAliasesThatLeadToThisDocument)
{
    const QString other = m_sandbox.path("Docs/Other.kxproj");
    QDir().mkpath(other);
    alias("com.example.mine", package);
    alias("com.example.theirs", other);
    const QString gone = m_sandbox.path("Docs/Gone.kxproj");
    QDir().mkpath(gone);
    alias("com.example.gone", gone);
    // The target exists while its alias is written and is deleted afterwards, which leaves a
    // properly sealed alias that leads nowhere.
    QDir(gone).removeRecursively();
    QFile plain(aliases + "/com.example.plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Neither a link nor an alias that no run of this user's sealed (an
    // archive's, say) leads anywhere.
    ASSERT_TRUE(QFile::link(package, aliases + "/com.example.link"));
    QString error;
    ASSERT_TRUE(kxtest::createAlias(kx::FileItem(aliases + "/com.example.unsealed"), kx::FileItem(package), 0, error));
    // Six entries now lie in the folder, and one may be listed: the others lead to another
    // document or to a deleted one, are no alias at all, are a symbolic link, or carry no seal.
    advancedOptions& options = sheet();
    QStringList shown = rows(options);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"com.example.mine"}));
    // The row tag is the alias file itself.
    for (int row = 0; row < options.associationsList()->rowCount(); ++row)
        EXPECT_TRUE(options.associationsList()->rowTag(row).toFileItem().nativePath().startsWith(aliases));
}

TEST_F(AdvancedOptionsTest, DroppedApplicationsAreAssociated)
{
    const QString other = m_sandbox.path("Docs/Other.kxproj");
    QDir().mkpath(other);
    alias("com.example.moved", other);
    advancedOptions& options = sheet();
    // The one alias there leads to the other document, so the list starts empty although the
    // folder does not.
    ASSERT_TRUE(rows(options).isEmpty());

    // Two of the four can be associated: First is new and Third takes over an identifier in use
    // elsewhere. Second has no identifier, and Fourth has one that would leave the folder.
    const QStringList apps{sampleApp("First", "com.example.first"), sampleApp("Second", ""),
                           sampleApp("Third", "com.example.moved"), sampleApp("Fourth", "../x")};
    kx::ui::DragItem drag = filesDrag(apps);
    options.associationsList_DropObject(drag, 0);

    EXPECT_EQ(rows(options), (QStringList{"com.example.first", "com.example.moved"}));
    // Written sealed, as the program's other aliases are, so it follows them.
    EXPECT_EQ(QFileInfo(followed("com.example.first")).canonicalFilePath(), QFileInfo(package).canonicalFilePath());
    // Another document's identifier moves here without asking.
    EXPECT_EQ(QFileInfo(followed("com.example.moved")).canonicalFilePath(), QFileInfo(package).canonicalFilePath());
    // "../x" names no entry: nothing written outside.
    EXPECT_FALSE(QFileInfo::exists(m_sandbox.path("Data/x")));
    // The two failures are gathered in a single message, and they do not keep the other two
    // applications from being associated.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const QString explanation = interaction().dialogs().first().explanation;
    EXPECT_EQ(interaction().dialogs().first().message, "There were some problems associating apps to this document");
    EXPECT_TRUE(explanation.startsWith("\u2022 Unable to access \"Second"));
    EXPECT_TRUE(explanation.contains("\n\u2022 The bundle identifier \"../x\" cannot name an index entry."));
    // One bullet for each application that failed, and none for the one that moved here from
    // another document.
    EXPECT_EQ(explanation.count("\u2022 "), 2) << explanation.toStdString();
}

TEST_F(AdvancedOptionsTest, AFileInThePlaceOfTheAliasBlocksTheAssociation)
{
    QFile plain(aliases + "/com.example.first");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The content lets the end of the test tell an untouched file from one that was replaced or
    // emptied. An existing alias may be replaced, as the test above shows; a plain file may not.
    plain.write("keep");
    plain.close();
    advancedOptions& options = sheet();
    kx::ui::DragItem drag = filesDrag({sampleApp("First", "com.example.first")});
    options.associationsList_DropObject(drag, 0);
    EXPECT_TRUE(rows(options).isEmpty());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains(
        "There is a file in the place of the association \"com.example.first\", we can't proceed."));
    QFile kept(aliases + "/com.example.first");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

TEST_F(AdvancedOptionsTest, RemovingAssociationsAsksAndDeletesTheirAliases)
{
    alias("com.example.a", package);
    alias("com.example.b", package);
    alias("com.example.c", package);
    advancedOptions& options = sheet();
    TWListboxAquaContentList* list = associationsShown(options);
    ASSERT_EQ(list->rowCount(), 3);

    // Nothing selected: nothing asked.
    options.associationsList_confirmDelete();
    EXPECT_EQ(options.popover(), nullptr);

    // With one row selected the question names its identifier; with several, further down, it uses
    // a general wording.
    list->setSelected(0, true);
    options.associationsList_confirmDelete();
    ASSERT_NE(options.popover(), nullptr);
    EXPECT_EQ(options.popover()->message(),
              "Are you sure you wish to remove the association to \"" + list->cell(0, 0) + "\"?");
    // Cancelled: nothing deleted.
    options.popover()->cancelButton()->Push();
    settle();
    EXPECT_EQ(list->rowCount(), 3);
    // Cancelling also clears the highlighted row, so a later removal does not start from a row
    // left over from this one.
    EXPECT_EQ(list->highlightRowID(), -1);

    // The first and the last row are chosen, with one between them that has to stay.
    list->setSelected(0, true);
    list->setSelected(2, true);
    options.associationsList_confirmDelete();
    EXPECT_EQ(options.popover()->message(), "Are you sure you wish to remove all of the selected associations?");
    // The names are read before the deletion, since the rows move up afterwards. Taking them from
    // the list also avoids relying on the order in which the aliases are listed.
    const QString first = list->cell(0, 0);
    const QString last = list->cell(2, 0);
    options.popover()->deleteButton()->Push();
    settle();
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(aliases + "/" + first));
    EXPECT_FALSE(QFileInfo::exists(aliases + "/" + last));
    // Removing an association deletes the alias file and not the document it leads to.
    EXPECT_TRUE(QFileInfo::exists(package));
}

TEST_F(AdvancedOptionsTest, RemoveDeletesTheAliasOfTheHighlightedRowBesideASelectedOne)
{
    // A Remove from the context menu of a row that is not selected: the
    // confirmation names that row, and only that row's alias file goes.
    struct Case {
        const char* name;
        int selected;
        int highlighted;
    };
    // Both directions are tried because row numbers shift: when row 0 goes, the row that was 1
    // becomes 0, and a removal that used the selection or an outdated number would hit the wrong
    // alias in one of the two.
    const Case cases[] = {{"the row below the selected one", 0, 1}, {"the row above the selected one", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alias("com.example.a", package);
        alias("com.example.b", package);
        advancedOptions& options = sheet();
        TWListboxAquaContentList* list = associationsShown(options);
        ASSERT_EQ(list->rowCount(), 2);
        const QString named = list->cell(c.highlighted, 0);
        const QString kept = list->cell(c.selected, 0);

        list->setSelected(c.selected, true);
        // The request names its row directly and leaves the selection on the other one, which is
        // the situation the context menu creates.
        list->askToRemoveRow(c.highlighted);
        ASSERT_NE(options.popover(), nullptr);
        EXPECT_EQ(options.popover()->message(), "Are you sure you wish to remove the association to \"" + named + "\"?");
        options.popover()->deleteButton()->Push();
        settle();
        ASSERT_EQ(list->rowCount(), 1);
        EXPECT_EQ(list->cell(0, 0), kept);
        EXPECT_FALSE(QFileInfo::exists(aliases + "/" + named));
        EXPECT_TRUE(QFileInfo::exists(aliases + "/" + kept)) << "the selected row's alias stays on disk";
        EXPECT_EQ(list->highlightRowID(), -1);
        // The fixture keeps the sheet until TearDown, so it is closed here, and the alias left
        // over is deleted so that the next round begins with an empty folder.
        options.Close();
        QFile::remove(aliases + "/" + kept);
    }
}

TEST_F(AdvancedOptionsTest, AFailedDeletionKeepsItsRow)
{
    alias("com.example.a", package);
    advancedOptions& options = sheet();
    TWListboxAquaContentList* list = options.associationsList();
    ASSERT_EQ(list->rowCount(), 1);
    // The alias cannot be removed.
    kx::FileItem::setFaultHook([](const QString& operation, const QString& path) {
        // The hook answers with an error number to make an operation fail, or 0 to let it run.
        // Just the removal of this one alias is refused; other file operations go through.
        return operation == "remove" && path.endsWith("com.example.a") ? EACCES : 0;
    });
    // The handler is called directly with the row number. Its answer of true cancels the removal,
    // so the list keeps a row whose alias is still on disk.
    EXPECT_TRUE(options.associationsList_cancelRemove(0));
    // The hook applies to file items in general, so it is taken out at once and cannot disturb the
    // clean-up. The check above is an EXPECT, so this line is reached even when it fails.
    kx::FileItem::setFaultHook({});
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message,
              "Unable to delete the association to the bundle identifier \"com.example.a\"");
    EXPECT_TRUE(QFileInfo::exists(aliases + "/com.example.a"));
}

} // namespace
} // namespace kxtest
