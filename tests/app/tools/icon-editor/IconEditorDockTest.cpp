// The icon editor's Dock preview: on and off by the command, the image by
// page, refreshed by a well change, ended with the window.
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/tools/icon-editor/IconEditorFixture.h"

#include "app/core/services/MainMenuBar.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/temporaryDockIcon.h"

#include "shared/bridge/Foundation.h"

#include "platform/ui/appkit/ApplicationIcon.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/menus/MenuItem.h"

#include <QCoreApplication>

namespace {

using kx::ui::appkit::applicationIconImage;

// Checks the application icon image that the editor's viewIntheDock command sets and clears. A
// test gives the window an icon through shown, picks a page with editView_Pressed, toggles the
// preview with command and reads applicationIconImage. Pages 1 and 2 build the image from the
// icon's elements, page 0 from the rendering, and page 3 gives none. That image is shared by the
// whole process, so TearDown clears it before the next test starts.
class IconEditorDockTest : public kxtest::IconEditorFixture {
protected:
    void TearDown() override
    {
        // Cleared even when a test stopped at a failed ASSERT with the preview still on.
        kx::ui::appkit::setApplicationIconImage(nullptr);
        IconEditorFixture::TearDown();
    }
    static std::shared_ptr<iconEditor> shown(const QList<QPair<QString, int>>& elements)
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        window->setIcns(kxtest::solidIcon(elements));
        return window;
    }
    static void command(iconEditor& window)
    {
        kx::ui::MenuItem item(QStringLiteral("viewIntheDock"));
        item.setName(QStringLiteral("viewIntheDock"));
        // The handler is found by the item's name and reports the command as handled even on the
        // Compare page, where nothing is shown.
        EXPECT_TRUE(window.menuHandlers().invoke(item));
    }
    static QList<QSize> pixelSizes(const kx::ui::appkit::NSImage* image)
    {
        QList<QSize> out;
        // Keeps the order of the representations, which the tests compare as well as the sizes.
        // The image must not be null.
        for (const auto& representation : image->representations())
            out << representation->image().size();
        return out;
    }
};

TEST_F(IconEditorDockTest, TheCommandShowsTheIconsElementsAndGivingItAgainEndsIt)
{
    // Given out of size order on purpose: the large-to-small result below cannot come from copying
    // the element order.
    auto window = shown({{QStringLiteral("is32"), 16}, {QStringLiteral("ic10"), 1024}, {QStringLiteral("ic12"), 64}});
    window->editView_Pressed(1);
    command(*window);
    const kx::ui::appkit::NSImage* image = applicationIconImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSizeF(128, 128));
    // Large to small, each at its element's point size.
    EXPECT_EQ(pixelSizes(image), (QList<QSize>{{1024, 1024}, {64, 64}, {16, 16}}));
    // The ratio turns pixels into points: 1024 / 2 is 512 points for "ic10", 64 / 2 is 32 for
    // "ic12", and "is32" stays at 16.
    EXPECT_EQ(image->representations()[0]->image().devicePixelRatio(), 2.0);
    EXPECT_EQ(image->representations()[1]->image().devicePixelRatio(), 2.0);
    EXPECT_EQ(image->representations()[2]->image().devicePixelRatio(), 1.0);
    command(*window);
    EXPECT_EQ(applicationIconImage(), nullptr);
    EXPECT_EQ(window->maDockIcon, nullptr);
}

TEST_F(IconEditorDockTest, OnTheComparePageTheCommandShowsNothing)
{
    auto window = shown({{QStringLiteral("ic07"), 128}});
    window->editView_Pressed(3);
    // Twice, because the command toggles: a preview begun unseen by the first call would show up
    // in the state after one of the two.
    for (int i = 0; i < 2; ++i) {
        command(*window);
        EXPECT_EQ(applicationIconImage(), nullptr);
        EXPECT_EQ(window->maDockIcon, nullptr);
    }
}

TEST_F(IconEditorDockTest, AWellChangeRefreshesOnlyWhileThePreviewIsOn)
{
    auto window = shown({{QStringLiteral("ic07"), 128}});
    window->editView_Pressed(1);
    IconContainer* ic08 = nullptr;
    IconContainer* is32 = nullptr;
    for (int i = 0; i < 10; ++i) {
        if (window->iWell(i).identifier == QLatin1String("ic08"))
            ic08 = &window->iWell(i);
        if (window->iWell(i).identifier == QLatin1String("is32"))
            is32 = &window->iWell(i);
    }
    ASSERT_TRUE(ic08 && is32);
    // The element serves to turn a QImage into the image type a well takes. The lambda returns a
    // copy of its image member, which outlives the element.
    const auto pictureOf = [](int pixels) {
        QImage picture(pixels, pixels, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        auto element = std::make_shared<icnsElement>();
        element->setImage(picture);
        return element->image;
    };
    is32->setImage(pictureOf(16));
    EXPECT_EQ(applicationIconImage(), nullptr);

    command(*window);
    // The 16-pixel picture set while the preview was off is included, so the change was kept
    // although nothing was shown then.
    EXPECT_EQ(pixelSizes(applicationIconImage()), (QList<QSize>{{128, 128}, {16, 16}}));
    ic08->setImage(pictureOf(256));
    // The larger picture moves to the front without the command being given again.
    EXPECT_EQ(pixelSizes(applicationIconImage()), (QList<QSize>{{256, 256}, {128, 128}, {16, 16}}));
}

TEST_F(IconEditorDockTest, AnIconWithoutTheListedTypesGivesNoRepresentations)
{
    auto window = shown({{QStringLiteral("icsB"), 36}});
    window->editView_Pressed(2);
    command(*window);
    // The preview is on, with an image that has nothing in it; this differs from the null of a
    // preview that is off.
    ASSERT_NE(applicationIconImage(), nullptr);
    EXPECT_TRUE(applicationIconImage()->representations().isEmpty());
}

TEST_F(IconEditorDockTest, TheMakePageShowsTheRenderingAt512Pixels)
{
    auto window = shown({});
    window->editView_Pressed(0);
    window->Slider1().setValue(100);
    command(*window);
    const kx::ui::appkit::NSImage* image = applicationIconImage();
    ASSERT_NE(image, nullptr);
    // The rendering is 512 points wide, where the element pages give 128, and it comes although
    // the icon has no elements.
    EXPECT_EQ(image->size(), QSizeF(512, 512));
    EXPECT_EQ(pixelSizes(image), (QList<QSize>{{512, 512}}));
}

TEST_F(IconEditorDockTest, ClosingTheWindowGivesTheOwnIconBack)
{
    // A weak pointer, so that the test can see the window destroyed without keeping it alive.
    std::weak_ptr<iconEditor> gone;
    {
        auto window = shown({{QStringLiteral("ic07"), 128}});
        gone = window;
        window->editView_Pressed(1);
        command(*window);
        EXPECT_NE(applicationIconImage(), nullptr);
        window->Close();
    }
    // Deferred deletes are sent explicitly because processEvents alone does not deliver them
    // outside a running event loop. The loop ends as soon as the window is gone, or after 50
    // rounds.
    for (int i = 0; i < 50 && !gone.expired(); ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), QCoreApplication::processEvents();
    EXPECT_TRUE(gone.expired());
    // Checked before TearDown clears the image itself, so the window's end must have done it.
    EXPECT_EQ(applicationIconImage(), nullptr);
}

} // namespace
