// The drawn title line: centring with and without the icon and a subtitle,
// the icon's strict hit test, the path menu on Command-click, dragging the
// represented file, the window's movability over the icon, and the system
// versions that show or hide it.
#include "app/controls/chrome/TWFakeWindowTitle.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Places the title control at the top of a window and checks where it draws, what counts as its
// icon and what a press there starts. Painting is what fills in the control's geometry, so the
// tests take a screenshot first and read dRect and iconWidth afterwards. Mouse events are then
// sent by direct calls with points derived from dRect. Menu choices and drops are scripted before
// the press that asks for them, and the recorded questions show whether a menu or a drag came up.
class TWFakeWindowTitleTest : public kxtest::ChromeTest {
protected:
    void TearDown() override
    {
        // The scripted key state is static and would outlast the test; left pressed, it would turn
        // presses on the icon in later tests into menu requests.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Command, false);
        ChromeTest::TearDown();
    }
    struct Host {
        std::shared_ptr<kx::ui::Window> window;
        TWFakeWindowTitle* title = nullptr;
    };
    // The control is shown on Big Sur by default because the fixture emulates 14.5, where it would
    // otherwise be hidden.
    Host host(const QString& file = {}, bool showOnBigSur = true)
    {
        Host h;
        h.window = window(480, 200);
        h.window->setTitle(QStringLiteral("Sample.kxproj"));
        // Adds to the existing style instead of replacing it. The content then extends under the
        // title bar, where this title line belongs.
        h.window->setStyleMask(h.window->styleMask() | kx::ui::Window::FullSizeContentViewMask);
        if (!file.isEmpty())
            h.window->setRepresentedFile(file);
        h.title = h.window->addControl(std::make_unique<TWFakeWindowTitle>());
        h.title->setFrame(0, 0, 480, 28);
        // Set before the window shows, so that the choice is known when visibility is settled.
        h.title->showOnBigSur = showOnBigSur;
        h.window->Show();
        return h;
    }
    // A represented file inside two folders of the scratch area.
    QString document()
    {
        const QString folder = m_sandbox.path(QStringLiteral("Projects/Mac"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/Sample.kxproj");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        // One byte is enough, as only the file's existence and path matter. The file closes when
        // it goes out of scope.
        f.write("x");
        return file;
    }
    // The width of a text in the title bar's font, measured apart from the control.
    static double textWidth(const QString& text)
    {
        // The image is never looked at; it only gives the graphics object something to measure on.
        QImage scratch(10, 10, QImage::Format_ARGB32);
        kx::ui::Graphics g(&scratch);
        const QFont font = kx::ui::Theme::font(kx::ui::FontRole::TitleBar);
        g.setTextFont(font.family());
        // Qt reports a point size of -1 for a font that was set in pixels, so the pixel size
        // serves as the fallback.
        g.setTextSize(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize());
        return g.StringWidth(text);
    }
    // The columns with something drawn in them.
    static std::pair<int, int> inkedColumns(const QImage& image)
    {
        // The top left pixel counts as background, and so does anything fully transparent. A blank
        // image gives -1 for both ends.
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != image.pixel(0, 0)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One inked pixel settles the column; going on down would change nothing.
                    break;
                }
        return {first, last};
    }
};

TEST_F(TWFakeWindowTitleTest, TheBlockIsCentredWithTheIconAndTheSubtitle)
{
    struct Case {
        const char* name;
        bool file;
        const char* subtitle;
        int iconWidth;
    };
    // The icon takes 20 of the block, its square of 16 and 4 more. If a text were 100 wide, the
    // block would start at 190 without the icon and at 180 with it.
    const Case cases[] = {
        {"title alone", false, "", 0},
        {"with a subtitle", false, "Edited", 0},
        {"with the icon", true, "", 20},
        {"icon and subtitle", true, "Edited", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h = host(c.file ? document() : QString());
        h.title->Subtitle(QLatin1String(c.subtitle));
        if (c.file && *c.subtitle) {
            EXPECT_TRUE(hasContent(screenshot(h.window->widget(), QStringLiteral("fake-title-window"))));
        }
        // Besides giving the picture, this paints the control, and the values checked below come
        // from that paint.
        const QImage shot = screenshot(h.title->widget(), QStringLiteral("fake-title-%1").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        QString text = QStringLiteral("Sample.kxproj");
        if (*c.subtitle)
            text += QStringLiteral(" - ") + QLatin1String(c.subtitle);
        const double block = textWidth(text) + c.iconWidth;
        EXPECT_EQ(h.title->iconWidth, c.iconWidth);
        EXPECT_DOUBLE_EQ(h.title->dRect.origin.x, (480 - block) / 2);
        EXPECT_DOUBLE_EQ(h.title->dRect.origin.y, (28 - 16) / 2.0);
        // The square keeps its size of 16 even in the cases where no icon is drawn.
        EXPECT_EQ(h.title->dRect.size.width, 16);
        // Ink starts where the block starts (the icon fills its square) and ends within it.
        const auto [first, last] = inkedColumns(shot);
        EXPECT_NEAR(first, h.title->dRect.origin.x, 3);
        EXPECT_LE(last, h.title->dRect.origin.x + block + 1);
        EXPECT_GE(last, h.title->dRect.origin.x + block - 4);
        h.window->Close();
    }
    // A title wider than the control starts at 0.
    Host wide = host();
    // For a block wider than 480 the centring formula turns negative; a block of 1200 would start
    // at -360. The start is held at 0, so the beginning of the title stays readable.
    wide.window->setTitle(QString(120, QLatin1Char('W')));
    wide.title->title(wide.window->title());
    screenshot(wide.title->widget(), QStringLiteral("fake-title-wide"));
    EXPECT_EQ(wide.title->dRect.origin.x, 0);
}

TEST_F(TWFakeWindowTitleTest, TheIconsEdgesAreNotOnTheIconAndTheWindowStopsMovingOverIt)
{
    Host h = host(document());
    // Before any paint nothing is on the icon.
    TWFakeWindowTitle bare;
    // The point lies well inside this rectangle, yet the answer is no: a rectangle set by hand
    // does not stand in for a painted icon.
    bare.dRect = Foundation::NSMakeRect(0, 0, 16, 16);
    EXPECT_FALSE(bare.isOnIcon(8, 8));

    screenshot(h.title->widget(), QStringLiteral("fake-title-hit"));
    const Foundation::NSRect r = h.title->dRect;
    struct Case {
        double x, y;
        bool on;
    };
    // All four edges are excluded. With a left edge at 180, both 180 and 196 miss while 180.5
    // hits.
    const Case cases[] = {
        {r.origin.x + 8, r.origin.y + 8, true},
        {r.origin.x, r.origin.y + 8, false},
        {r.origin.x + 16, r.origin.y + 8, false},
        {r.origin.x + 8, r.origin.y, false},
        {r.origin.x + 8, r.origin.y + 16, false},
        {r.origin.x + 0.5, r.origin.y + 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(h.title->isOnIcon(c.x, c.y), c.on);
    }
    // The cast drops the fraction of the origin, so the point may lie up to one short of the
    // middle, still well within the 16.
    h.title->Event_MouseMove(int(r.origin.x) + 8, int(r.origin.y) + 8);
    // While the pointer is on the icon the window must not move, or a drag meant for the file
    // would drag the window. Leaving the icon gives the movability back.
    EXPECT_FALSE(h.window->movable());
    h.title->Event_MouseMove(2, 2);
    EXPECT_TRUE(h.window->movable());
}

TEST_F(TWFakeWindowTitleTest, CommandClickShowsThePathMenuAndRevealsTheChoice)
{
    // Redirects the record of workspace requests into the scratch area, and has to precede the
    // click that writes it.
    m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_sandbox.path(QStringLiteral("workspace.jsonl")).toUtf8());
    const QString file = document();
    Host h = host(file);
    screenshot(h.title->widget(), QStringLiteral("fake-title-menu"));
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Command, true);
    // Queued ahead of the press, because the menu takes its answer while the mouse event is still
    // being handled.
    interaction().pick(QStringLiteral("Mac"));
    // On the icon all the same: the menu, and no drag.
    EXPECT_FALSE(h.title->Event_MouseDown(int(h.title->dRect.origin.x) + 8, 14));
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& question = interaction().questions().first();
    EXPECT_EQ(question.kind, kxtest::ScriptedInteraction::Question::Kind::Menu);
    QStringList expected;
    // The expected titles start at the file and climb one parent at a time until there is none, so
    // the chosen "Mac" is the folder directly above the file.
    for (kx::FileItem item(file); !item.isNull(); item = item.parent())
        expected << item.name();
    EXPECT_EQ(question.menuTitles, expected);
    EXPECT_EQ(question.menuTitles.first(), QStringLiteral("Sample.kxproj"));
    // The menu opens 20 to the left of the icon's square, rounded to a whole point.
    EXPECT_EQ(question.location, QPoint(qRound(h.title->dRect.origin.x - 20), 4));
    QFile record(m_sandbox.path(QStringLiteral("workspace.jsonl")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // The chosen folder's full path must appear in the record, which ties the reveal to the menu
    // choice.
    EXPECT_TRUE(QString::fromUtf8(record.readAll()).contains(QFileInfo(file).path()));

    // Without a represented file there is no menu.
    h.window->setRepresentedFile(QString());
    // Command is still held here, so the missing represented file alone accounts for the unchanged
    // number of questions.
    EXPECT_FALSE(h.title->Event_MouseDown(5, 5));
    EXPECT_EQ(interaction().questions().size(), 1);
}

TEST_F(TWFakeWindowTitleTest, DraggingTheIconDragsTheFile)
{
    kx::ui::Application app; // runs drags through the interaction service
    Host h = host(document());
    screenshot(h.title->widget(), QStringLiteral("fake-title-drag"));
    // The drop is scripted before the press, since the drag runs to its end inside the mouse
    // event.
    interaction().drop(Qt::CopyAction);
    EXPECT_FALSE(h.title->Event_MouseDown(int(h.title->dRect.origin.x) + 8, 14));
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().kind, kxtest::ScriptedInteraction::Question::Kind::Drag);
    // This is the standard type for a list of file URLs, which other programs need in order to
    // accept the file.
    EXPECT_TRUE(interaction().questions().first().dragFormats.contains(QStringLiteral("text/uri-list")));
    // Beside the icon nothing starts; nor once the represented file has gone.
    EXPECT_FALSE(h.title->Event_MouseDown(2, 2));
    h.window->setRepresentedFile(QString());
    // Nothing has been captured since, so the press uses the same spot that started a drag before;
    // only the represented file has changed.
    EXPECT_FALSE(h.title->Event_MouseDown(int(h.title->dRect.origin.x) + 8, 14));
    EXPECT_EQ(interaction().questions().size(), 1);
}

TEST_F(TWFakeWindowTitleTest, HiddenFromBigSurOnWhereTheWindowTakesTheSubtitle)
{
    struct Case {
        const char* system;
        bool showOnBigSur;
        bool visible;
        QString nativeSubtitle;
    };
    // On 10.15 the control shows even with showOnBigSur off, and the window gets no subtitle. On
    // 14.5 the flag decides the visibility alone: the window receives the subtitle either way.
    const Case cases[] = {
        {"10.15", false, true, QString()},
        {"14.5", false, false, QStringLiteral("Edited")},
        {"14.5", true, true, QStringLiteral("Edited")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system << " showOnBigSur " << c.showOnBigSur);
        system(c.system);
        Host h = host({}, c.showOnBigSur);
        EXPECT_EQ(h.title->visible(), c.visible);
        h.title->Subtitle(QStringLiteral("Edited"));
        // The control returns its own subtitle in every case, even while hidden or when the window
        // has not been given it.
        EXPECT_EQ(h.title->Subtitle(), QStringLiteral("Edited"));
        EXPECT_EQ(h.window->subtitle(), c.nativeSubtitle);
        h.window->Close();
    }
}

} // namespace
