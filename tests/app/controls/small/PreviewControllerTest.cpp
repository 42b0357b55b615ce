// The preview panel driven through its controller: hack() once, the
// data-source control's native answers (and the neutral ones once it has
// gone), the panel-control methods answering NO for unknown receivers, and
// the panel showing real files: pictures (png, tiff, icns from png2icns), a
// PDF from Qt's PDF writer, a binary property list from plistlib as XML, RTF,
// HTML, plain text, and a zip from zip(1) in the generic pane.
#include "app/controls/small/TWQLPreviewController.h"

#include "app/tools/icons/IcnsImageReader.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/preview/PreviewPane.h"
#include "platform/ui/preview/PreviewPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace QL = TWQLPreviewController;
using kx::ui::PreviewPane;
using kx::ui::PreviewPanel;

// The owner of a data source: the files it previews, as the panel asks.
struct Files {
    QStringList paths;
    // Holds a reference to every URL handed out. The panel receives only a handle, so without this
    // list the URL could be released as soon as the handler returned.
    QList<kx::ns::Ref<kx::ns::Url>> urls;
    // The panel handle last passed to the count handler, so a test can check that the argument
    // comes through.
    std::int64_t lastPanel = 0;

    // The handlers capture this object's address, so it must stay in place and outlive the source.
    // The tests ensure that by declaring the files before the source.
    void attachTo(QL::TWQLPreviewPanelDataSource& source)
    {
        source.numberOfItems.attach([this](QL::TWQLPreviewPanelDataSource&, std::int64_t panel) {
            lastPanel = panel;
            return std::int64_t(paths.size());
        });
        source.itemAtIndex.attach([this](QL::TWQLPreviewPanelDataSource&, std::int64_t index, std::int64_t) -> std::int64_t {
            // An index out of range gives an empty path here, because value() returns a default.
            urls.append(kx::ns::Url::fileURLWithPath(paths.value(int(index))));
            return std::int64_t(kx::ns::handleOf(urls.last().get()));
        });
    }
};

// A view that takes control of the panel, once the map knows it.
class ControllingCanvas : public kx::ui::Canvas, public QL::TWQLPreviewControllerDelegate {
public:
    bool Quicklook_acceptsPanelControl(std::int64_t panel) override
    {
        // Records whether the handle passed in is the shared panel's: "accepts 1" if so, "accepts
        // 0" if not.
        calls << QStringLiteral("accepts %1").arg(panel == QL::sharedPreviewPanel());
        return true;
    }
    void Quicklook_beginPanelControl(std::int64_t) override { calls << QStringLiteral("begin"); }
    void Quicklook_endPanelControl(std::int64_t) override { calls << QStringLiteral("end"); }
    // The calls in the order they arrived, which is what the test compares.
    QStringList calls;
};

// Drives the one shared panel through the controller and collects log lines for each test. The
// patching of the native classes lasts for the whole process, so it is done once per suite, while
// the panel and its data source are reset after every test.
class PreviewControllerTest : public kxtest::GuiTest {
protected:
    // The order matters: the classes must exist before a method can be added to one, and that
    // method must be in place before hack() runs, or nothing would show that an existing method is
    // kept.
    static void SetUpTestSuite()
    {
        // Drops what is logged during this set-up. No fixture object exists yet, so there is no
        // m_log to write to.
        kx::SystemLog::setSink([](const QString&) {});
        // A class's own method for a selector stays when the module adds its methods.
        kx::ui::native::registerClasses();
        kx::ui::native::scrollViewClass()->addMethod(
            "endPreviewPanelControl:", [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(); }, "own");
        QL::hack();
        kx::SystemLog::setSink(nullptr);
    }
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        kx::ui::appkit::install();
        IcnsImageReader::registerReader();
        // The sink captures the fixture object, so TearDown has to remove it before that object is
        // destroyed.
        kx::SystemLog::setSink([this](const QString& line) { m_log << line; });
    }
    void TearDown() override
    {
        // The panel is shared between tests. It is hidden and loses its data source, so the next
        // test does not start with a visible panel or a source that has gone.
        QL::visible(false);
        QL::dataSource(nullptr);
        kx::SystemLog::setSink(nullptr);
        GuiTest::TearDown();
    }
    // Goes from the handle back to the program object. The result is null if the handle belongs to
    // something other than a preview panel.
    static PreviewPanel* panel() { return dynamic_cast<PreviewPanel*>(kx::ns::NativeHandles::objectOf(kx::ns::Handle(QL::sharedPreviewPanel()))); }
    // Looks the pane up by its object name on each call. The panel must already have its window.
    static PreviewPane* pane() { return panel()->window()->findChild<PreviewPane*>(QStringLiteral("previewPane")); }
    QString file(const QString& name, const QByteArray& bytes = {}) const
    {
        const QString path = m_sandbox.path(name);
        QFile out(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the path. The file is closed, and its bytes written out, when the local goes out
        // of scope.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    static QImage picture(int size)
    {
        QImage image(size, size, QImage::Format_ARGB32);
        // A new image holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 120, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
        p.setBrush(QColor(250, 200, 40));
        p.drawRect(QRectF(size * 0.35, size * 0.35, size * 0.3, size * 0.3));
        return image;
    }
    // Shows the files through a data source and answers the panel.
    PreviewPanel* preview(QL::TWQLPreviewPanelDataSource& source, Files& files)
    {
        // The handlers go on first, so the panel finds answers from its first question on.
        files.attachTo(source);
        QL::dataSource(&source);
        // A panel that is already up is only told to reload; one that is hidden is shown.
        if (QL::visible())
            QL::reloadData();
        else
            QL::visible(true);
        return panel();
    }

    QStringList m_log;
};

TEST_F(PreviewControllerTest, HackRunsOnceAndPatchesOnlyByAdding)
{
    EXPECT_TRUE(QL::mHacked());
    ASSERT_TRUE(QL::TWQLPreviewPanelDataSourceClass());
    EXPECT_EQ(QL::TWQLPreviewPanelDataSourceClass()->name(), QStringLiteral("TWQLPreviewPanelDataSource"));
    EXPECT_TRUE(QL::TWQLPreviewPanelDataSourceClass()->conformsToProtocol(QStringLiteral("QLPreviewPanelDataSource")));
    // Asks for each class's own selectors, not inherited ones: every one of the five must carry
    // all three methods itself.
    for (const kx::ns::Class* cls : {kx::ui::native::windowClass(), kx::ui::native::textViewClass(), kx::ui::native::canvasViewClass(),
                                     kx::ui::native::scrollViewClass(), kx::ui::native::listboxViewClass()}) {
        for (const char* selector : {"acceptsPreviewPanelControl:", "beginPreviewPanelControl:", "endPreviewPanelControl:"})
            EXPECT_TRUE(cls->ownSelectors().contains(selector)) << cls->name().toStdString() << " " << selector;
    }
    // The type string tells whose method it is. "own" marks the one added in the suite's set-up,
    // which must survive; the window class had none and received the module's.
    EXPECT_EQ(kx::ui::native::scrollViewClass()->instanceMethod("endPreviewPanelControl:")->types, QByteArray("own"));
    EXPECT_EQ(kx::ui::native::windowClass()->instanceMethod("endPreviewPanelControl:")->types, QByteArray("v@:@"));
    // The suite's set-up has already patched the classes, so this call must add no selector and
    // only log one line.
    const auto before = kx::ui::native::windowClass()->ownSelectors();
    QL::hack();
    EXPECT_EQ(m_log, QStringList{QStringLiteral("TWQLPreviewController.hack we're already hacked in")});
    EXPECT_EQ(kx::ui::native::windowClass()->ownSelectors(), before);

    // No window enters the map: a window is asked and answers NO.
    kx::ui::Window window;
    window.Show();
    const kx::ns::Handle panelHandle = kx::ns::Handle(QL::sharedPreviewPanel());
    // The window's class has the method, but this window is not in the forwarding map, so the
    // answer is false.
    EXPECT_EQ(kx::ns::sendMessage(window.handle(), "acceptsPreviewPanelControl:", {kx::ns::handleValue(panelHandle)}), QVariant(false));
    QL::visible(true);
    // Nobody accepted control, so the panel shows without a controller.
    EXPECT_EQ(panel()->controller(), 0u);
    QL::visible(false);

    // A view entered in the map is asked, and told when control begins and ends.
    auto* canvas = window.addControl(std::make_unique<ControllingCanvas>());
    canvas->setFrame(10, 10, 100, 60);
    canvas->widget()->setFocusPolicy(Qt::StrongFocus);
    // The canvas gets the focus in the active window before the panel is shown, since it is the
    // view expected to be asked.
    QApplication::setActiveWindow(window.widget());
    canvas->widget()->setFocus();
    // The map is keyed by the native handle and given a weak reference, which is how a message
    // sent to the native view finds its way to the canvas.
    QL::forwardingMap()->register_(std::int64_t(canvas->handle()), RadoWeakRef::to(canvas->guard()));
    QL::visible(true);
    EXPECT_EQ(panel()->controller(), canvas->handle());
    QL::visible(false);
    // Asked once, begun on showing and ended on hiding, in that order and with no repeats.
    EXPECT_EQ(canvas->calls, (QStringList{"accepts 1", "begin", "end"}));
    // The map outlives this test, so the entry is removed before the window and its canvas are
    // destroyed.
    QL::forwardingMap()->unregister(std::int64_t(canvas->handle()));
}

TEST_F(PreviewControllerTest, DataSourceAnswersAndTheNeutralAnswersOnceItHasGone)
{
    Files files;
    files.paths = {file(QStringLiteral("one.txt"), "one"), file(QStringLiteral("two.txt"), "two")};
    // On the heap so that the test decides when it is destroyed.
    auto source = std::make_unique<QL::TWQLPreviewPanelDataSource>();
    files.attachTo(*source);
    const kx::ns::Handle native = kx::ns::Handle(source->dataSourceHandle());
    ASSERT_NE(native, 0u);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(native), QL::TWQLPreviewPanelDataSourceClass());
    const QVariant panelValue = kx::ns::handleValue(kx::ns::Handle(QL::sharedPreviewPanel()));
    // The message travels from the native instance to the program object and on to the attached
    // handler, which answers the number of paths, 2.
    EXPECT_EQ(kx::ns::sendMessage(native, "numberOfPreviewItemsInPreviewPanel:", {panelValue}).toLongLong(), 2);
    EXPECT_EQ(files.lastPanel, QL::sharedPreviewPanel());
    // Indexes start at 0, so 1 asks for the second file.
    const QVariant item = kx::ns::sendMessage(native, "previewPanel:previewItemAtIndex:", {panelValue, 1});
    auto* url = kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(item));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), files.paths[1]);

    // A control without handlers answers 0 items.
    QL::TWQLPreviewPanelDataSource bare;
    EXPECT_EQ(kx::ns::sendMessage(kx::ns::Handle(bare.dataSourceHandle()), "numberOfPreviewItemsInPreviewPanel:", {panelValue}).toLongLong(), 0);

    // Closed, then destroyed: the second destroy finds nothing to do.
    source->destroy();
    EXPECT_EQ(source->dataSourceHandle(), 0);
    // The saved handle value no longer belongs to any class, so the native instance is gone and
    // not merely detached.
    EXPECT_EQ(kx::ns::NativeHandles::classOf(native), nullptr) << "the instance is released";
    source.reset();
    // Destroying the object after an explicit destroy() must not log anything.
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();

    // A native instance whose program object has gone answers 0 and nil.
    auto gone = std::make_unique<QL::TWQLPreviewPanelDataSource>();
    files.attachTo(*gone);
    const kx::ns::Handle orphan = kx::ns::Handle(gone->dataSourceHandle());
    // The extra reference lets the native instance outlive its program object.
    kx::ns::sendMessage(orphan, "retain");   // as a panel would still hold it
    // The weak reference in this entry does not keep the object alive, so the reset below really
    // destroys it.
    QL::forwardingMap()->register_(std::int64_t(orphan), RadoWeakRef::to(gone->guard()));
    gone.reset();
    EXPECT_EQ(kx::ns::sendMessage(orphan, "numberOfPreviewItemsInPreviewPanel:", {panelValue}).toLongLong(), 0);
    // An invalid variant stands for nil here.
    EXPECT_FALSE(kx::ns::sendMessage(orphan, "previewPanel:previewItemAtIndex:", {panelValue, 0}).isValid());
    QL::forwardingMap()->unregister(std::int64_t(orphan));
    // Balances the retain above, so the instance does not leak into later tests.
    kx::ns::sendMessage(orphan, "release");
}

TEST_F(PreviewControllerTest, AControlWithoutAnInstanceLeavesThePanelWithoutADataSource)
{
    Files files;
    files.paths = {file(QStringLiteral("a.txt"), "a")};
    QL::TWQLPreviewPanelDataSource source;
    QL::dataSource(&source);
    EXPECT_EQ(panel()->dataSource(), kx::ns::Handle(source.dataSourceHandle()));
    // After this the control still exists but its native handle is 0.
    source.destroy();
    QL::dataSource(&source);
    EXPECT_EQ(m_log, QStringList{QStringLiteral("TWQLPreviewController.dataSource datasource is invalid")});
    // The earlier data source is not kept: an invalid one leaves the panel with none.
    EXPECT_EQ(panel()->dataSource(), 0u);

    // Clearing the data source does not hide the panel; only visible(false) does.
    QL::TWQLPreviewPanelDataSource other;
    preview(other, files);
    EXPECT_TRUE(QL::visible());
    QL::dataSource(nullptr);
    EXPECT_TRUE(QL::visible());
    QL::visible(false);
    EXPECT_FALSE(QL::visible());
    // Checks the real window too, not only what the controller reports.
    EXPECT_FALSE(panel()->window()->isVisible());
}

TEST_F(PreviewControllerTest, PanelShowsEachKindOfFileAndTheArrowKeysStepThroughThem)
{
    // Real files from real writers.
    const QString png = m_sandbox.path(QStringLiteral("badge.png"));
    // The three pictures have different sizes, 256, 64 and 128, so each step can be checked by
    // size alone.
    ASSERT_TRUE(picture(256).save(png));
    const QString tiff = m_sandbox.path(QStringLiteral("scan.tiff"));
    ASSERT_TRUE(QImageWriter(tiff, "tiff").write(picture(64))) << "the tiff plugin is missing";
    const QString icns = m_sandbox.path(QStringLiteral("App.icns"));
    ASSERT_TRUE(picture(128).save(m_sandbox.path(QStringLiteral("icon128.png"))));
    // The tool takes the output file first and then the picture to pack.
    const kxtest::ProgramResult packed = kxtest::runProgram(QStringLiteral("png2icns"), {icns, m_sandbox.path(QStringLiteral("icon128.png"))});
    ASSERT_TRUE(packed.ok()) << packed;
    const QString pdf = m_sandbox.path(QStringLiteral("Manual.pdf"));
    {
        // The painter is declared after the writer and so is destroyed first. The end of the block
        // completes the PDF before the panel reads it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter p(&writer);
        QFont font = p.font();
        font.setPointSize(28);
        p.setFont(font);
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, QStringLiteral("Page one"));
        writer.newPage();
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, QStringLiteral("Page two"));
    }
    const QString plist = m_sandbox.path(QStringLiteral("Info.plist"));
    // The content is given as a Python dictionary and written in binary form, so the panel has to
    // convert it before it can show text.
    ASSERT_TRUE(kxtest::plistlib::write(plist, QStringLiteral("{'CFBundleIdentifier': 'com.example.viewer', 'LSMinimumSystemVersion': '11.0'}"),
                                        kxtest::plistlib::Format::Binary));
    const QString rtf = file(QStringLiteral("Credits.rtf"), "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs28 {\\b Credits}\\par Made by the team.}");
    const QString html = file(QStringLiteral("page.html"),
                              "<html><body><h1>Release notes</h1><p>Fixed <b>everything</b>.</p>"
                              "<script>document.write('scripted')</script><img src=\"http://example.invalid/x.png\"></body></html>");
    const QString text = file(QStringLiteral("notes.txt"), "plain words\nsecond line\n");
    const QString zip = m_sandbox.path(QStringLiteral("Archive.zip"));
    // With -j the archive stores bare names without directories, and -q keeps the tool quiet.
    const kxtest::ProgramResult zipped = kxtest::runProgram(QStringLiteral("zip"), {QStringLiteral("-j"), QStringLiteral("-q"), zip, text, png});
    ASSERT_TRUE(zipped.ok()) << zipped;

    Files files;
    // The arrow keys follow this order, and the checks below rely on it.
    files.paths = {png, tiff, icns, pdf, plist, rtf, html, text, zip};
    QL::TWQLPreviewPanelDataSource source;
    PreviewPanel* shown = preview(source, files);
    ASSERT_TRUE(shown->window());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->itemCount(), 9);

    QWidget* window = shown->window();
    window->resize(640, 520);
    // One press of Right moves one file on; it is sent to the window, not to the pane.
    auto step = [&] { QTest::keyClick(window, Qt::Key_Right); };

    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Image);
    EXPECT_EQ(pane()->image().size(), QSize(256, 256));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("badge.png"));
    EXPECT_TRUE(hasContent(screenshot(window, QStringLiteral("preview-image"))));

    step();
    EXPECT_EQ(shown->currentPath(), tiff);
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Image);
    EXPECT_EQ(pane()->image().size(), QSize(64, 64));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Image) << "icns through the registered reader";
    EXPECT_EQ(pane()->image().size(), QSize(128, 128));
    // The yellow square spans 0.35 to 0.65 of the width, for 128 pixels about 45 to 83. The point
    // (64, 64) lies well inside it, away from smoothed edges, so the colour can be compared
    // exactly.
    EXPECT_EQ(pane()->image().pixelColor(64, 64), QColor(250, 200, 40));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Pdf);
    // Matches the single newPage() call: the first page exists from the start.
    EXPECT_EQ(pane()->pageCount(), 2);
    EXPECT_TRUE(hasContent(screenshot(window, QStringLiteral("preview-pdf"))));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Text);
    EXPECT_TRUE(pane()->text().startsWith(QStringLiteral("<?xml"))) << "the binary list shown as XML";
    // Looks for a value from the list itself, so an XML header alone would not pass.
    EXPECT_TRUE(pane()->text().contains(QStringLiteral("<string>com.example.viewer</string>")));
    EXPECT_TRUE(hasContent(screenshot(window, QStringLiteral("preview-plist"))));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::RichText);
    EXPECT_TRUE(pane()->text().contains(QStringLiteral("Made by the team.")));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Html);
    EXPECT_TRUE(pane()->text().contains(QStringLiteral("Release notes")));
    // The word occurs only inside the script, so this fails if the script ran and also if its
    // source were shown as text.
    EXPECT_FALSE(pane()->text().contains(QStringLiteral("scripted")));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Text);
    // An exact match, including the final line break.
    EXPECT_EQ(pane()->text(), QStringLiteral("plain words\nsecond line\n"));

    step();
    EXPECT_EQ(pane()->kind(), PreviewPane::Kind::Generic);
    // The size of the archive depends on the zip tool, so it is read from the file system instead
    // of being written into the test.
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &facts), 0);
    const QStringList lines = pane()->facts();
    // Stops here if a line is missing, because the checks below index 0 to 3.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Archive.zip"));
    EXPECT_EQ(lines[1], QStringLiteral("ZIP Archive"));
    // The byte count follows the default locale, so 1234 would read "1,234" in English. Only the
    // end of the line is compared.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("(") + QLocale().toString(qint64(facts.st_size)) + QStringLiteral(" bytes)"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Modified ")));
    EXPECT_TRUE(hasContent(screenshot(window, QStringLiteral("preview-generic"))));

    // The last item stays the last; Left goes back.
    step();
    EXPECT_EQ(shown->currentPath(), zip);
    QTest::keyClick(window, Qt::Key_Left);
    // From index 8, the last of nine, Left goes to index 7, which is the text file.
    EXPECT_EQ(shown->currentPath(), text);

    // Another set of files while the panel is up: reloaded, not ordered front again.
    Files next;
    next.paths = {text};
    QL::TWQLPreviewPanelDataSource nextSource;
    // The panel is visible at this point, so the helper takes its reload branch.
    preview(nextSource, next);
    // The old position 7 does not exist in a list of one, so the panel has to move to the only
    // item.
    EXPECT_EQ(shown->itemCount(), 1);
    EXPECT_EQ(shown->currentPath(), text);

    // Escape is handled by the panel's window, and the controller must report the change although
    // nobody called visible(false).
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(QL::visible());
}

} // namespace
