// The icon well's behaviour: the owner's veto and events, the Edit menu's
// enabling and the contextual menu as tables, the Delete key and the
// confirmation popover, copying from a "@2x" well, and what a paint draws.
#include "app/tools/icon-views/IconContainer.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/services/MainMenuBar.h"

#include "tests/app/tools/AppearanceSwitch.h"
#include "tests/app/controls/wrappers/HostedFixture.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CoreGraphics.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/menus/MenuItem.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {

using kxtest::setDarkAppearance;

// leak() makes the local reference give up its hold, so its destructor does not release the
// picture that the returned wrapper now points to.
IconContainer::ImageRef imageOf(const QImage& picture)
{
    kx::ns::Ref<CoreGraphics::Image> made = CoreGraphics::copyCGImageInstance(picture);
    return IconContainer::ImageRef(Foundation::CGImage::fromPtr(made.leak(), false));
}

// A colour with alpha 0 gives an image that exists for the well but leaves no mark when painted;
// the paint test needs both.
IconContainer::ImageRef solid(int side, QColor colour = Qt::red)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return imageOf(picture);
}

// Neighbouring pixels are pure black and pure white, (0, 0) black and (1, 0) white, so any
// smoothing between them shows up as grey.
IconContainer::ImageRef checkerboard(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
    return imageOf(picture);
}

// Zero puts text on the clipboard, which then has content but no picture: the case in which
// pasting must stay disabled.
void putPictureOnClipboard(int side)
{
    kx::ui::Clipboard clipboard;
    if (side > 0) {
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        clipboard.setPicture(picture);
    } else {
        clipboard.setText(QStringLiteral("no picture"));
    }
    clipboard.close();
}

// One 128-point well in a shown window, with its change events counted. The tests alter the size,
// the multiplier and the veto on this well as they need.
class IconWellTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        Foundation::init();
        RadoCanvasDelegates::init();
        // The menu bar is shared by the whole program, so it is reset here and again at the end;
        // otherwise the enabling done in one test would be seen by the next.
        MainMenuBar::resetForTesting();
        win = window(400, 300);
        well = win->addControl(std::make_unique<IconContainer>());
        well->setFrame(20, 20, 128, 128);
        well->imageSize = 128;
        well->identifier = QStringLiteral("ic07");
        well->changed.attach([this](IconContainer&) { ++changes; });
        win->Show();
    }
    void TearDown() override
    {
        // Destroys the well along with its window, so the well pointer must not be used from here
        // on. The menu bar is reset after that.
        win.reset();
        MainMenuBar::resetForTesting();
        HostedTest::TearDown();
    }

    // Lists the entries by name, or by text where an entry has no name; that is how "-" and
    // "Export..." come to stand beside "EditCut". The event returns false even when it has added
    // entries.
    QStringList contextualMenu()
    {
        auto base = kx::ui::MenuItem::create();
        EXPECT_FALSE(static_cast<kx::ui::Control*>(well)->Event_ConstructContextualMenu(*base, 5, 5));
        QStringList entries;
        for (int i = 0; i < base->Count(); ++i)
            entries.append(base->Item(i)->Name().isEmpty() ? base->Item(i)->Text() : base->Item(i)->Name());
        return entries;
    }

    // The four items are switched off first, so what is on afterwards was switched on by the well
    // and not left over from an earlier row.
    QStringList enabledEditItems()
    {
        const auto bar = MainMenuBar::instance();
        const char* names[] = {"EditCut", "EditCopy", "EditPaste", "EditClear"};
        for (const char* name : names)
            bar->findByName(QLatin1String(name))->setEnabled(false);
        well->enableMenuItems();
        QStringList enabled;
        for (const char* name : names)
            if (bar->findByName(QLatin1String(name))->Enabled())
                enabled.append(QLatin1String(name));
        return enabled;
    }

    std::shared_ptr<kx::ui::Window> win;
    IconContainer* well = nullptr;
    int changes = 0;
};

TEST_F(IconWellTest, MenusFollowTheImageAndTheClipboard)
{
    // The two menus differ over pasting: the contextual menu offers it when the picture is large
    // enough for the well, the Edit menu as soon as there is a picture. With 100 pixels both offer
    // it at 32 points, but at 128 points the Edit menu alone does.
    struct Row {
        const char* what;
        bool image;
        int clipboardPicture;   // 0: text only
        int wellPoints;
        QStringList contextual;
        QStringList edit;
    };
    const QStringList withImage{"EditCut", "EditCopy", "-", "EditClear", "-", "Export..."};
    const Row rows[] = {
        {"empty, no picture", false, 0, 128, {}, {}},
        {"image, no picture", true, 0, 128, withImage, {"EditCut", "EditCopy", "EditClear"}},
        {"empty, 100 px picture, 32 points", false, 100, 32, {"EditPaste"}, {"EditPaste"}},
        {"empty, 100 px picture, 128 points", false, 100, 128, {}, {"EditPaste"}},
        {"image, 100 px picture, 32 points", true, 100, 32, {"EditCut", "EditCopy", "EditPaste", "-", "EditClear", "-", "Export..."},
         {"EditCut", "EditCopy", "EditPaste", "EditClear"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one well, so each sets the image, the size and the clipboard anew. A null
        // image empties the well.
        well->setImage(row.image ? solid(128) : nullptr);
        well->imageSize = row.wellPoints;
        putPictureOnClipboard(row.clipboardPicture);
        EXPECT_EQ(contextualMenu(), row.contextual);
        EXPECT_EQ(enabledEditItems(), row.edit);
    }
}

TEST_F(IconWellTest, TheOwnerCanVetoEveryChange)
{
    bool veto = false;
    IconContainer::ImageRef offered;
    // The handler refers to local variables of this test, so no image may be set after the body
    // has ended. It returns true to refuse.
    well->preventChange.attach([&](IconContainer&, const IconContainer::ImageRef& image) {
        offered = image;
        return veto;
    });
    const auto first = solid(128);
    well->setImage(first);
    // The well hands back the very reference it was given, not a copy of the picture.
    EXPECT_EQ(well->image(), first);
    EXPECT_EQ(offered, first);
    EXPECT_EQ(changes, 1);
    well->setImage(first);
    EXPECT_EQ(changes, 2) << "the same image raises changed too";

    veto = true;
    // Starting from text makes sure that a picture found on the clipboard afterwards was put there
    // by the cut.
    putPictureOnClipboard(0);
    // Cutting copies first and removes second, and the veto stops just the removal.
    well->_EditCut_Action();
    EXPECT_EQ(well->image(), first) << "a vetoed cut keeps the image";
    EXPECT_TRUE(kx::ui::Clipboard().pictureAvailable()) << "but has put the picture on the clipboard";
    EXPECT_EQ(changes, 2);
}

TEST_F(IconWellTest, DeleteKeyAsksFirstAndRemoveEmptiesTheWell)
{
    // Character 8 is backspace, the key that asks for deletion; 127 below is forward delete, which
    // is left to others.
    const QString backspace(QChar(8));
    EXPECT_FALSE(static_cast<kx::ui::Control*>(well)->Event_KeyDown(backspace)) << "empty: the key passes on";
    EXPECT_EQ(well->deletePopover(), nullptr);

    well->setImage(solid(128));
    // Setting the image raised changed as well, so the count starts again before the keys are
    // tried.
    changes = 0;
    EXPECT_FALSE(static_cast<kx::ui::Control*>(well)->Event_KeyDown(QString(QChar(127)))) << "forward delete is not handled";
    EXPECT_TRUE(static_cast<kx::ui::Control*>(well)->Event_KeyDown(backspace));
    // The popover is null until something asks for a deletion, and the lines below go through it.
    ASSERT_NE(well->deletePopover(), nullptr);
    EXPECT_EQ(well->deletePopover()->message(), QStringLiteral("Are you sure you wish to remove this icon?"));
    EXPECT_EQ(well->deletePopover()->explaination(), QStringLiteral("This operation cannot be undone."));
    EXPECT_EQ(well->deletePopover()->deleteButton()->caption(), QStringLiteral("Remove"));
    // Cancelling must leave the image and raise no event.
    well->deletePopover()->cancelButton()->Push();
    EXPECT_TRUE(well->image());
    EXPECT_EQ(changes, 0);

    // The menu's Clear takes the same way through the popover as the key; the image goes when the
    // Remove button is pushed, not before.
    well->_EditClear_Action();
    ASSERT_NE(well->deletePopover(), nullptr);
    well->deletePopover()->deleteButton()->Push();
    EXPECT_FALSE(well->image());
    EXPECT_EQ(changes, 1);

    // An owner that refuses keeps the image after a confirmed delete.
    well->setImage(solid(128));
    // Refuses an empty image and nothing else, so the owner lets pictures in but does not let the
    // well be emptied.
    well->preventChange.attach([](IconContainer&, const IconContainer::ImageRef& image) { return !image; });
    well->confirmDelete();
    well->deletePopover()->deleteButton()->Push();
    EXPECT_TRUE(well->image());
}

TEST_F(IconWellTest, CopyScalesA2xImageDownToThePointSizeAndPasteFillsTheWell)
{
    well->imageSize = 16;
    well->multiplier = 2;
    // 16 points times 2 are 32 pixels, so the image fills the well exactly; the copy is then
    // expected at 16 x 16, the size in points.
    well->setImage(solid(32, Qt::blue));
    well->copyAsPicture();
    const QImage copied = kx::ui::Clipboard().picture();
    EXPECT_EQ(copied.size(), QSize(16, 16));
    EXPECT_EQ(copied.pixelColor(8, 8), QColor(Qt::blue));

    putPictureOnClipboard(10);
    well->imageData = kx::MemoryBlock::fromBytes("old");
    well->_EditPaste_Action();
    ASSERT_TRUE(well->image());
    // The 10-pixel picture is scaled up to 16 x 2 = 32, and the bytes set above are dropped
    // because they do not belong to it.
    EXPECT_EQ(well->image()->width(), 32u) << "no minimum size: the small picture is enlarged";
    EXPECT_FALSE(well->imageData.has_value());
}

// The well painted into a 2× surface of its own size.
QImage paintAt2x(IconContainer& shown)
{
    // The surface counts pixels and the well counts points, so the tests look up a point at twice
    // its coordinates: (50, 50) is pixel (100, 100).
    QImage surface(shown.width() * 2, shown.height() * 2, QImage::Format_ARGB32_Premultiplied);
    // From a transparent start, alpha 0 after painting means that nothing was drawn there.
    surface.fill(Qt::transparent);
    {
        // The inner block ends the drawing object before the surface it draws on is returned.
        kx::ui::Graphics g(&surface, 2.0);
        static_cast<kx::ui::Canvas&>(shown).Event_Paint(g, {});
    }
    return surface;
}

// Looks for a fully opaque pixel whose red lies between 20 and 235. Near black and near white do
// not count, nor do half-transparent edges, so a sharp black and white pattern gives false.
bool hasGrey(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() > 20 && c.red() < 235)
                return true;
        }
    return false;
}

TEST_F(IconWellTest, PaintsFrameCrossHintAndCrispOneTimesImages)
{
    well->setFrame(20, 20, 16, 16);
    well->imageSize = 16;
    // 16 image pixels land on 32 surface pixels, so each becomes a 2 x 2 block without grey. The
    // 8-pixel image differs from the well's 16 and is smoothed.
    well->setImage(checkerboard(16));
    EXPECT_FALSE(hasGrey(paintAt2x(*well))) << "a 1× icon magnified: each pixel a solid block";
    well->setImage(checkerboard(8));
    EXPECT_TRUE(hasGrey(paintAt2x(*well))) << "any other width: smoothed";

    // Empty: the frame and the cross only.
    well->setFrame(20, 20, 200, 200);
    // On a 200-point square the cross runs through (50, 50) and the centre (100, 100), while (100,
    // 50) lies between its arms.
    well->setImage(nullptr);
    const QImage empty = paintAt2x(*well);
    EXPECT_GT(empty.pixelColor(2 * 50, 2 * 50).alpha(), 0) << "on the cross";
    EXPECT_EQ(empty.pixelColor(2 * 100, 2 * 50).alpha(), 0) << "off the cross";
    EXPECT_GT(empty.pixelColor(2 * 100, 0).alpha(), 0) << "on the frame";

    // A hint clears a box 20 wider and 12 higher than its text, cutting the
    // cross out behind it (blanks: no glyph covers the centre).
    well->setLabel(QStringLiteral("    "));
    const QImage hinted = paintAt2x(*well);
    EXPECT_GT(empty.pixelColor(2 * 100, 2 * 100).alpha(), 0);
    EXPECT_EQ(hinted.pixelColor(2 * 100, 2 * 100).alpha(), 0) << "the cross is cut out under the hint";
    EXPECT_GT(hinted.pixelColor(2 * 50, 2 * 50).alpha(), 0) << "the cross outside the box stays";

    // With an image the placeholder shows only while the pointer is inside.
    well->setImage(solid(200, QColor(255, 0, 0, 0)));
    EXPECT_EQ(paintAt2x(*well).pixelColor(2 * 50, 2 * 50).alpha(), 0);
    well->setMouseIn(true);
    EXPECT_GT(paintAt2x(*well).pixelColor(2 * 50, 2 * 50).alpha(), 0);
}

TEST_F(IconWellTest, Screenshots)
{
    auto shots = window(820, 220);
    // Four looks side by side: empty with a hint, with an image, highlighted, and with the pointer
    // inside.
    const struct {
        const char* label;
        bool image;
        bool highlight;
        bool mouseIn;
    } looks[] = {{"Drag & drop image here", false, false, false}, {"", true, false, false}, {"", true, true, false}, {"", true, false, true}};
    int left = 10;
    std::vector<IconContainer*> wells;
    for (const auto& look : looks) {
        auto* shown = shots->addControl(std::make_unique<IconContainer>());
        shown->setFrame(left, 10, 190, 190);
        shown->imageSize = 128;
        shown->setLabel(QString::fromUtf8(look.label));
        if (look.image) {
            QImage picture(128, 128, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setBrush(QColor(40, 120, 220));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(16, 16, 96, 96);
            // Painting has to be finished before the picture is turned into an image.
            painter.end();
            shown->setImage(imageOf(picture));
        }
        shown->setHighlight(look.highlight);
        shown->setMouseIn(look.mouseIn);
        // Each well is 190 wide with a gap of 10, so they start at 10, 210, 410 and 610 and the
        // last ends at 800 within the 820-point window.
        left += 200;
    }
    shots->Show();
    EXPECT_TRUE(hasContent(screenshot(shots->widget(), QStringLiteral("icon-wells-light"))));
    setDarkAppearance(true);
    shots->widget()->update();
    // update() merely asks for a repaint; the events have to run before the dark picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(shots->widget(), QStringLiteral("icon-wells-dark"))));
    // The appearance is shared by the program and has to be light again for the tests that follow.
    setDarkAppearance(false);
}

} // namespace
