// The icon editor's restoration record: its keys by the window's file and
// compared files, applying it to a new window through the record's text, and
// the whole round trip through the restoration service's state file (read
// back by python3's json) into windows reopened on their files.
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/tools/icon-editor/IconEditorFixture.h"

#include "app/core/services/FileTypes1.h"
#include "app/core/services/TWWindowRestoration.h"
#include "app/core/services/appKitWindowRestora.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "tests/support/Program.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/NativeApplication.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/JSONItem.h"
#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Adds one helper to the shared fixture, which supplies the sandbox, `m_dir` and `shown()`. The
// round-trip fixture further down derives from this class, so both groups of tests bind their
// windows to files made in the same way.
class IconEditorRestorationTest : public kxtest::IconEditorFixture {
protected:
    // Puts a small valid JSON object on disk under the given name, so the window is bound to a
    // file that exists. The contents are no icon even when the name ends in `.icns`; that is
    // enough where a test needs just the binding. The buffered bytes reach the disk when the local
    // `QFile` is destroyed on return.
    kx::FileItem touched(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        return kx::FileItem(m_dir.filePath(name));
    }
};

// Shows which members a record carries. `manifest` is left out when the window's own file is the
// manifest, `comparePaths` appears when there are paths to store, and `compareIconSize` is there
// in all four rows. The lists are compared in order, so a reordering of the members fails too.
TEST_F(IconEditorRestorationTest, TheRecordsKeysFollowTheFileAndTheComparedFiles)
{
    struct Case {
        const char* file; // nullptr: untitled
        bool compared;
        QStringList keys;
    };
    const Case cases[] = {
        {"a.icns", true, {"manifest", "comparePaths", "compareIconSize"}},
        {"a.icns", false, {"manifest", "compareIconSize"}},
        {nullptr, false, {"manifest", "compareIconSize"}},
        {"b.lumiMini", true, {"comparePaths", "compareIconSize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "untitled");
        auto window = shown();
        if (c.file)
            window->setFile(touched(QString::fromLatin1(c.file)));
        if (c.compared)
            window->comparePaths = {QStringLiteral("/x/one.png"), QStringLiteral("/x/two.icns")};
        // 450 differs from the slider's starting value of 400, so a record that stored the default
        // would be caught. The stored number is the slider's position, not the window's
        // `compareIconSize` field, which holds the size derived from it.
        window->compareSizeSlider().setValue(450);
        const kx::JSONItem record = window->storeData();
        EXPECT_EQ(record.keys(), c.keys);
        EXPECT_EQ(record.value(QStringLiteral("compareIconSize")).toInt(), 450);
        if (c.compared) {
            // The expected text goes through the same parser and writer as the record, so the
            // comparison is about content and order and not about spacing.
            EXPECT_EQ(record.child(QStringLiteral("comparePaths")).toString(),
                      kx::JSONItem::parse(QStringLiteral("[\"/x/one.png\",\"/x/two.icns\"]")).toString());
        }
        EXPECT_EQ(window->classIdentifier(), QStringLiteral("lumivarMini.iconEditor"));
        EXPECT_FALSE(window->doNotRestore());
        window->Close();
    }
}

TEST_F(IconEditorRestorationTest, RestoringAppendsThePathsAndMovesTheSliderBeforeCompareIsShown)
{
    auto from = shown();
    from->comparePaths = {m_dir.filePath(QStringLiteral("gone.png")), QStringLiteral("/x/two.icns")};
    from->compareSizeSlider().setValue(650);
    // The record is turned into text and parsed again below, as happens with the state file, so a
    // value that survives in memory but not in JSON would show up here.
    const QString text = from->storeData().toString();

    auto to = shown();
    // An entry that is already there tells appending from replacing: it has to stay, and in first
    // place.
    to->comparePaths = {QStringLiteral("/kept.png")};
    bool declined = false;
    to->restoreData(kx::JSONItem::parse(text), declined);
    EXPECT_FALSE(declined);
    EXPECT_EQ(to->comparePaths, (QStringList{QStringLiteral("/kept.png"), m_dir.filePath(QStringLiteral("gone.png")),
                                             QStringLiteral("/x/two.icns")}));
    EXPECT_EQ(to->compareSizeSlider().value(), 650);
    // The derived size follows the slider: position 650 gives 768, where the untouched position
    // 400 gives 128. Restoring therefore has to move the slider and let the size be worked out
    // from it, not copy the stored 650 into the field.
    EXPECT_EQ(to->compareIconSize, 768);
    // Page 0 is still in front, so the slider can be restored without the Compare page having been
    // opened first.
    EXPECT_EQ(to->content().value(), 0);
}

TEST_F(IconEditorRestorationTest, NothingOrMembersOfAnotherTypeChangeNothing)
{
    auto window = shown();
    bool declined = false;
    window->restoreData(kx::JSONItem(nullptr), declined);
    // Both members have the wrong type: a string where an array of paths belongs, and an array
    // where the manifest object belongs. The slider's member is missing altogether, so the values
    // 400 and 128 checked below are those of a fresh window.
    window->restoreData(kx::JSONItem::parse(QStringLiteral("{\"comparePaths\":\"/x/one.png\",\"manifest\":[1]}")), declined);
    EXPECT_FALSE(declined);
    EXPECT_TRUE(window->comparePaths.isEmpty());
    EXPECT_EQ(window->compareSizeSlider().value(), 400);
    EXPECT_EQ(window->compareIconSize, 128);
}

// The service saves the open editors into its state file and, at the next
// launch, hands each recorded file to the document opening, which opens an
// editor on it and applies the stored record; an untitled editor comes back
// through its class identifier only, for which no window is made.
class IconEditorRestorationRoundTrip : public IconEditorRestorationTest {
protected:
    using Status = TWWindowRestoration::statusValue;

    void SetUp() override
    {
        IconEditorRestorationTest::SetUp();
        const QString bundle = m_sandbox.path(QStringLiteral("Example.app"));
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        // The parent folder is made here, but not the `com.example.app` folder in which the state
        // file is expected.
        QDir().mkpath(m_sandbox.home() + QStringLiteral("/Library/Application Support"));
        QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // The identifier in this list names the folder of the state file, so it must agree with
        // the path put into `stateFile` below.
        plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.app</string>
<key>CFBundleName</key><string>Example</string>
<key>CFBundleShortVersionString</key><string>4.2.1</string>
</dict></plist>
)");
        plist.close();
        // The executable's path lies in `Contents/MacOS`, which is how the bundle and its property
        // list are found from it. The list has been closed by now, so its text is on disk before
        // anything reads it.
        Foundation::Bundle::setMainExecutablePath(bundle + QStringLiteral("/Contents/MacOS/Example"));
        // Kept before the next line overwrites the process-wide object; `TearDown` puts it back.
        m_application = Tarnkit::application();
        Tarnkit::application() = Tarnkit::ApplicationObject{"4.2.1", 4, 2, 1, 1, kx::FileItem(bundle + "/Contents/MacOS/Example")};
        Tarnkit::installInteractionDialogs();
        AppKit::setSharedApplication(AppKit::Application::sharedApplication());
        // The sink holds `this`, so it must be taken out again before the fixture and its `log`
        // are destroyed.
        kx::SystemLog::setSink([this](const QString& line) { log << line; });
        // The service keeps its status and stored records in static members. Both are reset before
        // and after each test, so that no record is carried from one test into the next.
        TWWindowRestoration::status = Status::idle;
        TWWindowRestoration::storedWindowData.reset();
        stateFile = m_sandbox.home() + QStringLiteral("/Library/Application Support/com.example.app/TWWindowRestoration.json");
    }
    void TearDown() override
    {
        kx::SystemLog::setSink(nullptr);
        Tarnkit::removeInteractionDialogs();
        TWWindowRestoration::status = Status::idle;
        TWWindowRestoration::storedWindowData.reset();
        reopened.clear();
        // The main bundle and the application are the process's: the tests
        // after this one find the program's own again, not this sandbox's.
        Foundation::Bundle::setMainExecutablePath(QString());
        Tarnkit::application() = m_application;
        IconEditorRestorationTest::TearDown();
    }
    // Has the external `png2icns` tool make a real icon with one 32-pixel picture. The tool takes
    // the output path first and the pictures after it. One picture gives one element, which the
    // round trip counts at its end.
    kx::FileItem png2icns(const QString& name)
    {
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(QColor(200, 40, 40));
        const QString in = m_dir.filePath(QStringLiteral("in.png"));
        EXPECT_TRUE(picture.save(in, "PNG"));
        QProcess tool;
        tool.start(QStringLiteral("png2icns"), {m_dir.filePath(name), in});
        EXPECT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return kx::FileItem(m_dir.filePath(name));
    }
    // The shell's opening of a recorded file: an editor on it, given its record.
    void openDocumentsLikeTheShell(kx::ui::Application& app)
    {
        // The handler keeps `this` and adds to `reopened`, so the fixture must outlive the
        // application object it is attached to.
        app.OpenDocument.attach([this](kx::ui::Application&, const kx::FileItem& file) {
            std::shared_ptr<iconEditor> window;
            if (file.name().endsWith(QLatin1String(".icns"))) {
                QString error;
                window = iconEditor::open(file, error);
                ASSERT_TRUE(window) << error.toStdString();
            } else {
                window = iconEditor::make();
                window->setFile(file);
            }
            // The record is applied once the window has its file and before it is shown, so the
            // window appears with its restored state.
            TWWindowRestoration::restoreWindowData(*window, file);
            window->Show();
            // The shared pointer keeps the editor alive after the handler returns; without it
            // there would be nothing left to check.
            reopened.push_back(window);
        });
    }
    // The pointer returned stays owned by `reopened` and is null when no editor has that file
    // name.
    iconEditor* reopenedOn(const QString& name) const
    {
        for (const auto& window : reopened)
            if (window->file().name() == name)
                return window.get();
        return nullptr;
    }

    kx::ManualClock clock;
    QString stateFile;
    QStringList log;
    Tarnkit::ApplicationObject m_application;
    std::vector<std::shared_ptr<iconEditor>> reopened;
};

// Goes through a save, a simulated quit and a new launch. Three editors are saved, the file is
// checked by an outside JSON reader, the windows are closed, and a new restoration object then
// reads the file. Two of the three come back, since the third has no file.
TEST_F(IconEditorRestorationRoundTrip, TheStateFileBringsBackTheRecordOfEveryEditorWithAFile)
{
    // Only this test's windows take part.
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        window->Close();
    // The editors fade out on the clock before they close.
    clock.advanceMilliseconds(2000);
    const kx::FileItem icon = png2icns(QStringLiteral("a.icns"));
    const kx::FileItem manifestFile = touched(QStringLiteral("b.lumiMini"));
    // Neither compared file is created: the paths are stored as text, and a missing file must not
    // cost an entry.
    const QString compared1 = m_dir.filePath(QStringLiteral("one.png"));
    const QString compared2 = m_dir.filePath(QStringLiteral("gone.icns"));

    QString error;
    std::shared_ptr<iconEditor> onIcon = iconEditor::open(icon, error);
    ASSERT_TRUE(onIcon) << error.toStdString();
    onIcon->Show();
    onIcon->comparePaths = {compared1, compared2};
    onIcon->compareSizeSlider().setValue(650);
    onIcon->appTemplateSettings->angle = 42;
    onIcon->appTemplateSettings->setMode(2);
    auto onManifest = shown();
    onManifest->setFile(manifestFile);
    onManifest->compareSizeSlider().setValue(100);
    auto untitled = shown();
    untitled->comparePaths = {compared1};

    TWWindowRestoration::AutoSave();
    ASSERT_TRUE(QFile::exists(stateFile));
    // The keys of the outer object are numbers written as strings, so they are sorted as integers;
    // as text, "10" would come before "2". A missing file address prints as `-`, and missing paths
    // print as `None`.
    const auto read = kxtest::runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
for k in sorted(d, key=int):
    e = d[k]
    c = e["contents"]
    print(e.get("fileURL", "-").rsplit("/", 1)[-1], e["classIdentifier"], list(c.keys()), c.get("comparePaths"), c["compareIconSize"],
          sorted(c["manifest"].keys()) if "manifest" in c else "-")
)"), stateFile});
    ASSERT_TRUE(read.ok()) << read.errText().toStdString();
    // Front to back: the untitled one, the manifest file's, the icon file's.
    const QString expected = QStringLiteral(
        "- lumivarMini.iconEditor ['manifest', 'comparePaths', 'compareIconSize'] ['%1'] 400 ['appTemplateSettings', 'layers']\n"
        "b.lumiMini lumivarMini.iconEditor ['compareIconSize'] None 100 -\n"
        "a.icns lumivarMini.iconEditor ['manifest', 'comparePaths', 'compareIconSize'] ['%1', '%2'] 650 ['appTemplateSettings', 'layers']\n")
        .arg(compared1, compared2);
    EXPECT_EQ(read.outText(), expected);

    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        window->Close();
    // The editors fade out on the clock before they close.
    clock.advanceMilliseconds(2000);
    // With the windows closed, the last references go too, so the editors found later can come
    // from the restoration alone.
    onIcon.reset();
    onManifest.reset();
    untitled.reset();

    kx::ui::Application app;
    // The handler has to be attached before the restoration runs, because the recorded files reach
    // the test through `OpenDocument`.
    openDocumentsLikeTheShell(app);
    appKitWindowRestora restoration;
    // The restoration does its work from the clock, so the result is checked after time has moved
    // by one step.
    clock.advanceMilliseconds(1);
    EXPECT_TRUE(restoration.restored);
    ASSERT_EQ(reopened.size(), 2u);

    iconEditor* icnsWindow = reopenedOn(QStringLiteral("a.icns"));
    ASSERT_TRUE(icnsWindow);
    EXPECT_EQ(icnsWindow->comparePaths, (QStringList{compared1, compared2})) << "a compared file that has gone keeps its entry";
    EXPECT_EQ(icnsWindow->compareSizeSlider().value(), 650);
    EXPECT_EQ(icnsWindow->compareIconSize, 768);
    EXPECT_NE(icnsWindow->content().value(), 3) << "the slider moved without the Compare page";
    EXPECT_DOUBLE_EQ(icnsWindow->appTemplateSettings->angle, 42) << "the stored Make view came back";
    EXPECT_EQ(icnsWindow->appTemplateSettings->mode(), 2);
    EXPECT_EQ(icnsWindow->icns()->elements.size(), 1);

    iconEditor* manifestWindow = reopenedOn(QStringLiteral("b.lumiMini"));
    ASSERT_TRUE(manifestWindow);
    EXPECT_TRUE(manifestWindow->comparePaths.isEmpty());
    EXPECT_EQ(manifestWindow->compareSizeSlider().value(), 100);
    // This editor's record had no `manifest` member, so the angle is the starting value and not
    // the 42 set in the other editor.
    EXPECT_DOUBLE_EQ(manifestWindow->appTemplateSettings->angle, 0) << "no Make view in its record";

    // The untitled editor has only its class identifier, for which the
    // program's window factory makes no window: it stays closed.
    EXPECT_TRUE(log.contains(QStringLiteral("TWWindowRestoration.constructor unable to create new window for class \"lumivarMini.iconEditor\".")))
        << log.join(QLatin1Char('\n')).toStdString();
    int editors = 0;
    // Other kinds of window may be in the list; the cast gives null for them and they count as 0.
    // An editor counts when it is both open and visible.
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        editors += dynamic_cast<iconEditor*>(window) && window->isOpen() && window->visible() ? 1 : 0;
    EXPECT_EQ(editors, 2);
    EXPECT_FALSE(appKitWindowRestora::windowByClassIdentifier(QStringLiteral("lumivarMini.iconEditor")));
}

} // namespace
