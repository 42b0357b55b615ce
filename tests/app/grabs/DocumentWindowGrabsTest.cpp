// Every face of the document window, rendered offscreen: on each channel,
// each sidebar page, the window whole and each settings page of its stack at
// its full height, and every page of each panel with pages (tabs) a page
// holds. With KX_SCREENSHOT_DIR set the pictures are kept there, so two
// builds can be compared picture by picture (scripts/grab-windows); on its
// own the test checks that every face opens and draws.
#include "tests/app/document/window/WindowFixture.h"

#include "app/controls/views/TWStackViewItem.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/pages/base/controlsHolder.h"

#include "platform/ui/controls/PagePanel.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using kxtest::SampleAppWindowTest;

// The channels a document can be made for: website, App Store, internal.
constexpr quint64 kChannels[] = {1, 2, 8};

class DocumentWindowGrabsTest : public SampleAppWindowTest {
protected:
    // The application box shows the bundle's date: one fixed date for every
    // file of it, so two runs draw the same.
    static void SetUpTestSuite()
    {
        SampleAppWindowTest::SetUpTestSuite();
        // 1 March 2024, 09:30 UTC.
        const struct timespec times[2] = {{1709285400, 0}, {1709285400, 0}};
        const QString bundle = kxtest::SampleApps::folder()->filePath(QStringLiteral("Sample.app"));
        QDirIterator files(bundle, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        QStringList paths{bundle};
        while (files.hasNext())
            paths << files.next();
        for (const QString& path : paths)
            utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    void SetUp() override
    {
        SampleAppWindowTest::SetUp();
        // As the program does at start: pages with canvases (switches) need it.
        RadoCanvasDelegates::init();
        // A caret that blinks on the real clock would draw in some pictures
        // and not in others.
        QApplication::setCursorFlashTime(0);
    }

    // The window whole, after its animations ran out.
    void grabWindow(const QString& name)
    {
        run(1000);
        LayerOpacityTrack::removeAll();
        settle();
        EXPECT_TRUE(hasContent(screenshot(editor->widget(), name))) << name.toStdString();
        ++m_grabs;
    }

    void grabControl(kx::ui::Control& control, const QString& name)
    {
        if (!control.widget())
            return;
        EXPECT_TRUE(hasContent(screenshot(control.widget(), name))) << name.toStdString();
        ++m_grabs;
    }

    // Each panel with pages below `root` (not the window's own page panel),
    // shown on each of its pages in turn, then back on the page it showed.
    void grabPanels(kx::ui::Control& root, const QString& prefix)
    {
        std::vector<kx::ui::PagePanel*> panels;
        const std::function<void(kx::ui::Control&)> walk = [&](kx::ui::Control& control) {
            if (auto* panel = dynamic_cast<kx::ui::PagePanel*>(&control); panel && panel != &editor->controls().PagePanel1())
                panels.push_back(panel);
            for (kx::ui::Control* child : control.controls())
                walk(*child);
        };
        walk(root);
        for (std::size_t n = 0; n < panels.size(); ++n) {
            kx::ui::PagePanel& panel = *panels[n];
            const int shown = panel.value();
            for (int page = 0; page < panel.PanelCount(); ++page) {
                panel.setValue(page);
                grabWindow(prefix + QStringLiteral("-panel%1-%2").arg(n).arg(page));
            }
            panel.setValue(shown);
        }
    }

    static QString fileNamePart(QString text)
    {
        return text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    }

    int m_grabs = 0;
};

TEST_F(DocumentWindowGrabsTest, EverySidebarPageAndTabOnEachChannel)
{
    for (const quint64 channel : kChannels) {
        SCOPED_TRACE(channel);
        // As the program opens an application: its document in a package.
        const QString package = QDir::home().filePath(QStringLiteral("Sample-%1.kxproj").arg(channel));
        QDir().mkpath(package);
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(package));
        document->setChannel(channel);
        auto& w = open(document);
        QString error;
        auto application = TWSourceApplication::createWithFile(
            kx::FileItem(kxtest::SampleApps::folder()->filePath(QStringLiteral("Sample.app"))), error);
        ASSERT_TRUE(application) << error.toStdString();
        w.setSourceApp(application, false, false);
        finishInventory(w.controls().halvaneLight1());
        settle();

        const int rows = int(w.controls().pageSelector().rowCount());
        ASSERT_GT(rows, 0);
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            w.controls().pageSelector().setListIndex(row);
            const QString prefix = QStringLiteral("channel%1-row%2").arg(channel).arg(row);
            grabWindow(prefix + QStringLiteral("-window"));
            TWStackView& stack = w.controls().mainArea();
            if (w.controls().PagePanel1().value() == 0) {
                for (std::size_t k = 0; k < stack.items.size(); ++k) {
                    TWStackViewItem* item = stack.items[k];
                    const QString what = item->identifier;
                    grabControl(*item, prefix + QStringLiteral("-stack%1-").arg(k) + fileNamePart(what));
                    grabPanels(*item, prefix + QStringLiteral("-stack%1").arg(k));
                }
            } else if (controlsHolder* page = w.pageStack().staticPanel(); page && w.controls().PagePanel1().value() == 1) {
                grabPanels(*page, prefix + QStringLiteral("-page"));
            }
        }
        closeWindow();
    }
    EXPECT_GT(m_grabs, 3 * 8);
}

} // namespace
