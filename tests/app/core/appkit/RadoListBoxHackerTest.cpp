// The list view patch through the real method table: a registered list box
// hears of its view's appearance changes, hiding, showing again and frame
// changes and chooses the focus-ring mask; other list views are not opaque,
// fill their bounds as the mask and ignore the rest; slots are recycled
// oldest first.
#include "app/core/appkit/RadoListBoxHacker.h"

#include "tests/platform/ui/ListBoxTestSupport.h"
#include "tests/support/GuiFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

#include <QApplication>
#include <QStringList>

#include <stdexcept>

namespace {

using namespace kx::ui;
using kxtest::listWindow;

class RadoListBoxHackerTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        RadoListBoxHacker::hack();
    }
};

// Handlers that note each call; the mask handler answers `drawsMask`.
std::shared_ptr<RadoListBoxHacker::Handlers> recording(QStringList& calls, bool drawsMask = true)
{
    auto handlers = std::make_shared<RadoListBoxHacker::Handlers>();
    handlers->drawFocusRingMask = [&calls, drawsMask] {
        calls << QStringLiteral("mask");
        return drawsMask;
    };
    handlers->viewDidChangeEffectiveAppearance = [&calls] { calls << QStringLiteral("appearance"); };
    handlers->viewDidHide = [&calls] { calls << QStringLiteral("hide"); };
    handlers->frameChanged = [&calls] { calls << QStringLiteral("frame"); };
    handlers->viewDidUnhide = [&calls] { calls << QStringLiteral("unhide"); };
    return handlers;
}

// The view's focus-ring mask as drawFocusRingMask draws it into an image of the view's size.
QImage maskOf(kx::ns::Handle view)
{
    const QSizeF size = kx::ns::sendMessage(view, "bounds").toRectF().size();
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        auto context = appkit::NSGraphicsContext::withImage(&image, false);
        appkit::NSGraphicsContext::saveGraphicsState();
        appkit::NSGraphicsContext::setCurrent(context.get());
        appkit::NSGraphicsContext::setFillColor(appkit::NSColor::rgb(0, 0, 0).get());
        kx::ns::sendMessage(view, "drawFocusRingMask");
        context->finish();
        appkit::NSGraphicsContext::restoreGraphicsState();
    }
    return image;
}

bool filled(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 255)
                return false;
    return true;
}

bool empty(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Hides and shows the list, resizes it while it posts frame changes to an
// observer with "frameChanged:", changes the system's and the window's
// appearance and paints it with the focus.
void exercise(kxtest::ListWindow& shown)
{
    ListBox& list = *shown.list;
    const kx::ns::Handle view = list.handle();
    list.setVisible(false);
    list.setVisible(true);
    QApplication::processEvents();

    auto* center = kx::ns::NotificationCenter::defaultCenter();
    kx::ns::sendMessage(view, "setPostsFrameChangedNotifications:", {true});
    kx::ns::sendMessage(center, "addObserver:selector:name:object:",
                        {kx::ns::handleValue(view), QByteArray("frameChanged:"), QStringLiteral("NSViewFrameDidChangeNotification"),
                         kx::ns::handleValue(view)});
    list.setWidth(list.width() - 20);
    QApplication::processEvents();
    kx::ns::sendMessage(center, "removeObserver:", {kx::ns::handleValue(view)});

    Application application;
    application.appearanceChanged();
    shown.window->setAppearanceName(QString::fromLatin1(Theme::kDarkAqua));

    list.view()->setFocus();
    list.view()->viewport()->repaint();
}

TEST_F(RadoListBoxHackerTest, ARegisteredListBoxHearsItsViewsMomentsAndDrawsTheMask)
{
    auto shown = listWindow({10, 10, 300, 100}, [](ListBox& list) { list.AddRow(QStringLiteral("row")); });
    QStringList calls;
    RadoListBoxHacker::registerListbox(*shown.list, recording(calls));
    exercise(shown);
    EXPECT_EQ(calls.count(QStringLiteral("hide")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("unhide")), 1);
    EXPECT_LT(calls.indexOf(QStringLiteral("hide")), calls.indexOf(QStringLiteral("unhide")));
    EXPECT_GE(calls.count(QStringLiteral("frame")), 1) << "a resize while observed";
    EXPECT_EQ(calls.count(QStringLiteral("appearance")), 2) << "the system's and the window's";
    EXPECT_GE(calls.count(QStringLiteral("mask")), 1) << "a paint with the focus";

    // Never opaque, whatever the list box says of itself.
    EXPECT_EQ(kx::ns::sendMessage(shown.list->handle(), "isOpaque"), QVariant(false));

    // A mask handler that drew the mask itself leaves nothing more to fill;
    // one that did not gets the bounds filled.
    calls.clear();
    EXPECT_TRUE(empty(maskOf(shown.list->handle())));
    EXPECT_EQ(calls, QStringList{QStringLiteral("mask")});
    RadoListBoxHacker::unregisterListbox(*shown.list);
    RadoListBoxHacker::registerListbox(*shown.list, recording(calls, false));
    EXPECT_TRUE(filled(maskOf(shown.list->handle())));
    RadoListBoxHacker::unregisterListbox(*shown.list);

    // Gone with the registration: nothing reaches the handlers any more.
    calls.clear();
    exercise(shown);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
}

TEST_F(RadoListBoxHackerTest, AnUnregisteredListViewIsNotOpaqueFillsItsBoundsAndIgnoresTheRest)
{
    auto shown = listWindow({10, 10, 300, 100});
    // The window green behind the list: the list paints no background over it.
    shown.window->widget()->setAutoFillBackground(true);
    QPalette palette = shown.window->widget()->palette();
    palette.setColor(QPalette::Window, Qt::green);
    shown.window->widget()->setPalette(palette);
    shown.list->view()->setPalette(QPalette(shown.list->view()->palette()));
    QApplication::processEvents();
    const QPoint inside = shown.list->view()->viewport()->mapTo(shown.window->widget(), QPoint(50, 50));
    EXPECT_EQ(shown.window->widget()->grab().toImage().pixelColor(inside), QColor(Qt::green));
    screenshot(shown.window->widget(), QStringLiteral("list-view-patch-transparent"));

    EXPECT_EQ(kx::ns::sendMessage(shown.list->handle(), "isOpaque"), QVariant(false));
    EXPECT_TRUE(filled(maskOf(shown.list->handle())));
    exercise(shown);   // nothing to reach, nothing raised

    // Empty handlers count as none.
    RadoListBoxHacker::registerListbox(*shown.list, std::make_shared<RadoListBoxHacker::Handlers>());
    exercise(shown);
    EXPECT_TRUE(filled(maskOf(shown.list->handle())));
    RadoListBoxHacker::unregisterListbox(*shown.list);
}

TEST_F(RadoListBoxHackerTest, SlotsAreRecycledOldestFirst)
{
    auto first = listWindow({10, 10, 100, 60});
    auto second = listWindow({10, 10, 100, 60});
    auto third = listWindow({10, 10, 100, 60});
    const auto slotOf = [](const kxtest::ListWindow& shown) {
        return shown.list->view()->property(RadoListBoxHacker::callbackObjectIndexSelector().constData());
    };
    EXPECT_EQ(RadoListBoxHacker::callbackObjectIndexSelector(), QByteArray("radoListBoxHackerIndex"));
    // Slots freed by earlier tests in this process are taken first.
    while (!RadoListBoxHacker::recycledObjectMapIndexes().isEmpty())
        RadoListBoxHacker::registerListbox(*first.list, nullptr);
    const auto base = std::uint32_t(RadoListBoxHacker::radoObjectMap().size());

    QStringList calls;
    RadoListBoxHacker::registerListbox(*first.list, recording(calls));
    RadoListBoxHacker::registerListbox(*second.list, recording(calls));
    RadoListBoxHacker::registerListbox(*third.list, recording(calls));
    EXPECT_EQ(slotOf(first), QVariant::fromValue(base));
    EXPECT_EQ(slotOf(second), QVariant::fromValue(base + 1));
    EXPECT_EQ(slotOf(third), QVariant::fromValue(base + 2));

    RadoListBoxHacker::unregisterListbox(*third.list);
    RadoListBoxHacker::unregisterListbox(*first.list);
    EXPECT_FALSE(slotOf(third).isValid());
    EXPECT_EQ(RadoListBoxHacker::recycledObjectMapIndexes(), (QList<std::uint32_t>{base + 2, base}));
    EXPECT_EQ(RadoListBoxHacker::radoObjectMap().size(), base + 3) << "the table never shrinks";
    EXPECT_EQ(RadoListBoxHacker::radoObjectMap()[base], nullptr);

    // Unregistering again, or a list that never registered, changes nothing.
    RadoListBoxHacker::unregisterListbox(*first.list);
    auto stranger = listWindow({10, 10, 100, 60});
    RadoListBoxHacker::unregisterListbox(*stranger.list);
    EXPECT_EQ(RadoListBoxHacker::recycledObjectMapIndexes(), (QList<std::uint32_t>{base + 2, base}));

    RadoListBoxHacker::registerListbox(*third.list, recording(calls));
    RadoListBoxHacker::registerListbox(*first.list, recording(calls));
    EXPECT_EQ(slotOf(third), QVariant::fromValue(base + 2));
    EXPECT_EQ(slotOf(first), QVariant::fromValue(base));
    EXPECT_TRUE(RadoListBoxHacker::recycledObjectMapIndexes().isEmpty());

    // Each view reaches its own handlers.
    QStringList own;
    RadoListBoxHacker::unregisterListbox(*second.list);
    RadoListBoxHacker::registerListbox(*second.list, recording(own));
    calls.clear();
    second.list->setVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(own, QStringList{QStringLiteral("hide")});
    EXPECT_TRUE(calls.isEmpty());
    for (auto* list : {first.list, second.list, third.list})
        RadoListBoxHacker::unregisterListbox(*list);
}

TEST_F(RadoListBoxHackerTest, HackingAgainChangesNothingAndHandlerErrorsPassOn)
{
    // A method put into the class after the patch stays: a second hack returns at once.
    const kx::ns::Class* listView = native::listboxViewClass();
    const kx::ns::Implementation patched = listView->instanceMethod("isOpaque")->implementation;
    listView->replaceMethod("isOpaque", [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(true); });
    RadoListBoxHacker::hack();
    EXPECT_TRUE(RadoListBoxHacker::isHacked());
    auto shown = listWindow({10, 10, 100, 60});
    EXPECT_EQ(kx::ns::sendMessage(shown.list->handle(), "isOpaque"), QVariant(true));
    listView->replaceMethod("isOpaque", patched);
    EXPECT_EQ(kx::ns::sendMessage(shown.list->handle(), "isOpaque"), QVariant(false));

    auto handlers = std::make_shared<RadoListBoxHacker::Handlers>();
    handlers->viewDidHide = [] { throw std::runtime_error("handler failed"); };
    RadoListBoxHacker::registerListbox(*shown.list, handlers);
    EXPECT_THROW(kx::ns::sendMessage(shown.list->handle(), "viewDidHide"), std::runtime_error);
    RadoListBoxHacker::unregisterListbox(*shown.list);
}

} // namespace
