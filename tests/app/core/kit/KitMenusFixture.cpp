/*
 * Gives each menu test a sandboxed program bundle, an application with a small menu bar, and
 * modifier keys the test can script. SetUp writes the bundle and points the process at it before
 * installing the AppKit runtime and the recent documents store, then builds the menus. During a
 * test, opened files collect in m_opened and shown windows in m_windows. TearDown closes those
 * windows before the application goes and resets the process-wide hooks, so nothing reaches back
 * into a finished fixture.
 */
#include "tests/app/core/kit/KitMenusFixture.h"

#include "app/core/kit/ManagedMenus.h"

#include "app/core/kit/RecentDocumentsStore.h"

#include "shared/bridge/Bundle.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSDocumentController.h"

#include <QDir>
#include <QFile>

namespace kxtest {

namespace {

const kx::ns::Class* documentClass()
{
    // The static's initialiser runs on the first call only, so the class is registered once per
    // process and shared by all documents.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("TestDocument"), kx::ns::Class::NSObject());
        made->addMethod("fileURL", [](kx::ns::Handle self, const QByteArray&, const QVariantList&) -> QVariant {
            // A handle that is not a TestDocument casts to null; like an empty path, it answers
            // with an invalid QVariant.
            const auto* document = dynamic_cast<const TestDocument*>(kx::ns::NativeHandles::objectOf(self));
            if (!document || document->path().isEmpty())
                return {};
            return kx::ns::objectValue(kx::ns::Url::fileURLWithPath(document->path(), false));
        }, "@@:");
        return made;
    }();
    return cls;
}

} // namespace

TestDocument::TestDocument(QString path) : NativeObject(documentClass()), m_path(std::move(path)) {}

// The constructor is private, so tests get their documents here, already held by a Ref.
kx::ns::Ref<TestDocument> TestDocument::make(const QString& path)
{
    return kx::ns::Ref<TestDocument>(new TestDocument(path));
}

void KitMenusTest::SetUp()
{
    GuiTest::SetUp();
    // The program's bundle, whose identifier names its Application Support folder.
    const QString bundle = m_sandbox.path(QStringLiteral("Kestrix.app"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(m_sandbox.home() + QStringLiteral("/Library/Application Support"));
    QDir().mkpath(m_sandbox.home() + QStringLiteral("/Documents"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    // A failed assertion leaves SetUp at once with m_app and the menu pointers still null;
    // TearDown runs even then and must cope with that.
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.kitmenus</string>
<key>CFBundleName</key><string>Kestrix</string>
</dict></plist>
)");
    // Closing flushes the buffered text, so the file is complete before the bundle is read.
    plist.close();
    Foundation::Bundle::setMainExecutablePath(bundle + QStringLiteral("/Contents/MacOS/Kestrix"));
    kx::ui::appkit::install();
    // The stored list (none yet) is loaded before tests set the system's own.
    Tarnkit::RecentDocumentsStore::install();
    // The system's list lives for the whole process: each test starts empty.
    kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths({});

    m_app = std::make_unique<kx::ui::Application>();
    m_app->OpenDocument.attach([this](kx::ui::Application&, const kx::FileItem& file) { m_opened.append(file.nativePath()); });
    // Read at each call, so a test can change m_modifiers at any time.
    kx::ui::MenuItem::setModifierSource([this] { return m_modifiers; });

    m_bar = kx::ui::MenuBar::create();
    m_file = m_bar->append(QStringLiteral("File"));
    m_file->setName(QStringLiteral("FileMenu"));
    m_close = m_file->append(QStringLiteral("Close"));
    m_close->setName(QStringLiteral("FileClose"));
    m_close->setKeyboardShortcut(QStringLiteral("command-W"));
    m_closeAll = m_file->append(QStringLiteral("Close All"));
    m_file->append(QStringLiteral("-"));
    m_openRecent = m_file->append(QStringLiteral("Open Recent"));
    m_openRecent->setName(QStringLiteral("FileOpenRecent"));
    m_windowMenu = m_bar->append(QStringLiteral("Window"));
    m_app->setMenuBar(m_bar);
}

void KitMenusTest::TearDown()
{
    for (const std::shared_ptr<kx::ui::Window>& window : std::as_const(m_windows)) {
        // Detached first, so a test's own handler can't keep the window open.
        window->CancelClose.detach();
        if (window->isOpen())
            window->Close();
    }
    m_windows.clear();
    // The program registers its managed menus once for its whole run; each
    // test builds its own.
    Tarnkit::managedMenuItems().clear();
    // The source captured this fixture and would outlive it.
    kx::ui::MenuItem::setModifierSource({});
    kx::ui::MenuBar::setWindowListProvider({});
    m_app.reset();
    Foundation::Bundle::setMainExecutablePath({});
    GuiTest::TearDown();
}

QString KitMenusTest::makeDocument(const QString& name)
{
    const QString path = m_sandbox.home() + QStringLiteral("/Documents/") + name;
    QFile file(path);
    // ASSERT needs a void function, so a failed open is only recorded and the path is still
    // returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kx");
    return path;
}

std::shared_ptr<kx::ui::Window> KitMenusTest::openWindow(const QString& title, kx::ui::Window::Type type)
{
    auto window = std::make_shared<kx::ui::Window>(type);
    window->setTitle(title);
    window->setBounds(100, 100, 400, 300);
    window->Show();
    // Keeps the window alive until TearDown, even if the test drops its pointer.
    m_windows.append(window);
    return window;
}

QStringList KitMenusTest::shownTexts(QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        // Hidden actions are skipped, and a caption is cut at its first tab: "Close\tCtrl+W" gives
        // "Close".
        if (action->isVisible())
            out.append(action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return out;
}

// Reads the menu items rather than the QActions, so hidden ones are listed too.
QStringList KitMenusTest::childTexts(const kx::ui::MenuItem& menu)
{
    QStringList out;
    for (int i = 0; i < menu.Count(); ++i)
        out.append(menu.Item(i)->Text());
    return out;
}

} // namespace kxtest
