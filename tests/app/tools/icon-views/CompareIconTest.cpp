// The compare tile in a grid view: its size from setIconSize, the close
// widget's fades on the manual clock, reordering by dragging the image with
// a scripted pointer, hover during another tile's drag, and removeCompare.
#include "app/tools/icon-views/CompareIcon.h"

#include "tests/app/controls/views/GridViewFixture.h"

#include "app/controls/wrappers/TWPushButton.h"

#include "platform/foundation/String.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"

#include <QPainter>

namespace {

// The tests call the image control's event handlers directly. Since a handler can also ask for the
// pointer and the buttons, the scripted InputState has to be set to match before each call.
class CompareIconTest : public kxtest::GridViewTest {
protected:
    std::vector<CompareIcon*> tiles(int count)
    {
        std::vector<CompareIcon*> made;
        for (int i = 0; i < count; ++i) {
            // The tile is handed to the view and not deleted here; the vector holds plain pointers
            // for use while the view exists.
            auto* tile = new CompareIcon();
            tile->setIconSize(128);
            tile->caption()->setText(QStringLiteral("Icon %1").arg(i + 1));
            view->append(tile);
            made.push_back(tile);
        }
        // One layout pass after all tiles are in, so their positions can be read straight away.
        settle();
        return made;
    }
    static double alphaOf(CompareIcon* tile)
    {
        // Asks the native view behind the close widget for its alpha, which gives the value at
        // this moment of a fade and not just its target.
        return kx::ns::sendMessage(tile->closeWdget()->handle(), "alphaValue").toDouble();
    }
    // The pointer at a point of the grid, in screen coordinates.
    void pointerAt(QPoint inGrid) { kx::ui::InputState::scriptPointer(view->widget()->mapToGlobal(inGrid)); }
};

TEST_F(CompareIconTest, SizeDropsFractionsAndKeepsTheCaptionStrip)
{
    makeView(1200, 1200);
    show();
    CompareIcon* tile = tiles(1)[0];
    const struct {
        double size;
        int width, height;
    } rows[] = {{16, 16, 36}, {1024, 1024, 1044}, {40.7, 40, 60}};
    // The height is the whole-number size plus a 20 point caption strip: 40.7 is cut to 40, not
    // rounded to 41, and gives 60.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        tile->setIconSize(row.size);
        settle();
        EXPECT_EQ(tile->width(), row.width);
        EXPECT_EQ(tile->height(), row.height);
        EXPECT_EQ(tile->icon()->width(), row.width);
        // Compared with the width on purpose: the image is square and the caption begins directly
        // below it.
        EXPECT_EQ(tile->icon()->height(), row.width);
        EXPECT_EQ(tile->caption()->top(), row.width);
        // The close widget does not scale with the tile, even where the icon is only 16 points
        // wide.
        EXPECT_EQ(tile->closeWdget()->width(), 20);
    }
}

TEST_F(CompareIconTest, PressAndReleaseFadeTheCloseWidgetAndKeepTheOrder)
{
    makeView(500, 400);
    show();
    auto three = tiles(3);
    int reorders = 0;
    view->itemOrderChanged.attach([&](TWGridView&) { ++reorders; });
    EXPECT_EQ(alphaOf(three[1]), 0.0) << "invisible after opening";

    three[1]->icon()->Event_MouseEnter();
    // Long enough for the fade to finish, so the alpha can be compared with exactly 1.
    run(400);
    EXPECT_EQ(alphaOf(three[1]), 1.0);
    kx::ui::InputState::scriptMouseButtons(Qt::LeftButton);
    EXPECT_TRUE(three[1]->icon()->Event_MouseDown(10, 10));
    // The press records the tile's place in the grid, counted from 0, before a drag can change it.
    EXPECT_EQ(three[1]->originalIndex, 1);
    run(400);
    EXPECT_EQ(alphaOf(three[1]), 0.0) << "faded out from the press";
    kx::ui::InputState::scriptMouseButtons(Qt::NoButton);
    three[1]->icon()->Event_MouseUp(10, 10);
    run(400);
    EXPECT_EQ(alphaOf(three[1]), 1.0) << "and in again after the release";
    // A press and release without a drag in between must not report a new order.
    EXPECT_EQ(reorders, 0);
    EXPECT_EQ(view->itemIndex(three[1]), 1);
}

TEST_F(CompareIconTest, DraggingToTheFirstSlotMovesTheTileThereUnderThePointer)
{
    makeView(500, 400);
    show();
    auto three = tiles(3);
    int reorders = 0;
    view->itemOrderChanged.attach([&](TWGridView&) { ++reorders; });
    // Both slots are noted before the drag, because the tiles' own positions change during it.
    const QPoint firstSlot(three[0]->left(), three[0]->top());
    const QPoint lastSlot(three[2]->left(), three[2]->top());

    kx::ui::InputState::scriptMouseButtons(Qt::LeftButton);
    // The pointer is placed on the same point of the tile that the press reports, (30, 40), so the
    // grip offset is the same whichever of the two it is taken from.
    pointerAt(lastSlot + QPoint(30, 40));
    three[2]->icon()->Event_MouseDown(30, 40);
    // Another tile the drag passes shows no close widget.
    three[1]->icon()->Event_MouseEnter();
    // The tile's corner should be the pointer minus the grip: (35, 43) - (30, 40) leaves it (5, 3)
    // away from the first slot.
    pointerAt(firstSlot + QPoint(30 + 5, 40 + 3));
    // The arguments are zero, yet the tile is expected to follow the scripted pointer, so the drag
    // must take its position from there.
    three[2]->icon()->Event_MouseDrag(0, 0);
    EXPECT_EQ(view->itemIndex(three[2]), 0);
    EXPECT_EQ(view->itemIndex(three[0]), 1) << "the others shift by one place at once";
    // Half the distance from the first to the last slot is one place. The two displaced tiles must
    // stand that far apart without any time passing on the clock.
    EXPECT_EQ(three[0]->left(), three[1]->left() - (lastSlot.x() - firstSlot.x()) / 2);
    // The tile crosses two places in one drag step, but the change is reported once.
    EXPECT_EQ(reorders, 1);
    EXPECT_EQ(QPoint(three[2]->left(), three[2]->top()), firstSlot + QPoint(5, 3)) << "the pressed point stays under the pointer";
    // The stored position is now that of the new slot, the place the tile slides to on release.
    EXPECT_EQ(three[2]->originalPosition, QPointF(firstSlot));
    run(400);
    EXPECT_EQ(alphaOf(three[1]), 0.0);

    kx::ui::InputState::scriptMouseButtons(Qt::NoButton);
    three[2]->icon()->Event_MouseUp(0, 0);
    run(600);
    EXPECT_EQ(QPoint(three[2]->left(), three[2]->top()), firstSlot) << "slides into its slot";
    // The release only ends the movement; the order was already reported during the drag.
    EXPECT_EQ(reorders, 1);
}

TEST_F(CompareIconTest, TheCloseWidgetReportsOnceAndOnlyToAHandler)
{
    makeView(500, 400);
    show();
    auto two = tiles(2);
    // Pushed before any handler is attached, so the event must cope with having none.
    two[0]->closeWdget()->Push();   // no handler: nothing happens
    int removed = 0;
    CompareIcon* reported = nullptr;
    two[1]->removeCompare.attach([&](CompareIcon& tile) {
        ++removed;
        reported = &tile;
    });
    two[1]->closeWdget()->Push();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(reported, two[1]);
    EXPECT_EQ(view->count, 2) << "the tile only reports; the Compare view removes";
}

TEST_F(CompareIconTest, Screenshot)
{
    makeView(420, 170);
    show();
    auto three = tiles(3);
    for (CompareIcon* tile : three) {
        QImage picture(256, 256, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(60, 140, 220));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(24, 24, 208, 208, 46, 46);
        // Painting must have ended before the image is handed on below.
        painter.end();
        // The image is 256 pixels wide, twice the tile's 128 points, and is passed with a factor
        // of 2 to match.
        tile->icon()->setImage(kx::ui::Picture::fromQImage(picture, 2));
    }
    // Hovering brings in the close widget, so the picture shows one tile with it and two without.
    three[0]->icon()->Event_MouseEnter();
    run(400);
    EXPECT_TRUE(hasContent(screenshot(view->widget(), QStringLiteral("compare-tiles-light"))));
    auto globals = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    // The preference is written first, since the refresh after it reads the appearance anew. The
    // colours have their own flag and must be marked as outdated separately.
    globals->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle"));
    kx::ui::Theme::instance().refresh();
    macOSThemeColors::needsUpdating = true;
    three[0]->icon()->Event_MouseEnter();   // shown again in the new appearance
    window->widget()->update();
    run(400);
    EXPECT_TRUE(hasContent(screenshot(view->widget(), QStringLiteral("compare-tiles-dark"))));
    // Removing the key and refreshing once more returns later tests to the light appearance.
    globals->removeObjectForKey(QStringLiteral("AppleInterfaceStyle"));
    kx::ui::Theme::instance().refresh();
}

} // namespace
