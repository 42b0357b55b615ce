// The list view among the native views: once asked, it posts its frame
// changes, and an observer registered with the selector "frameChanged:" (the
// list view itself, as a patch registers it) reaches the class's method table.
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "tests/platform/ui/ListBoxTestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

namespace {

using namespace kx::ui;

class ListBoxAppKitTest : public kxtest::GuiTest {};

TEST_F(ListBoxAppKitTest, FrameChangesReachAFrameChangedMethodOnceTheViewPostsThem)
{
    // A method added to the class stays for the process, and its handler
    // holds this test's locals: run in a process of its own.
    if (kxtest::ranAgainWith({}))
        return;
    appkit::install();
    auto shown = kxtest::listWindow({10, 10, 300, 100});
    ListBox& list = *shown.list;
    const kx::ns::Handle view = list.handle();

    QList<QVariantMap> told;
    ASSERT_TRUE(native::listboxViewClass()->addMethod(
        "frameChanged:", [&](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
            EXPECT_EQ(receiver, view);
            told << arguments.value(0).toMap();
            return QVariant();
        }));
    auto* center = kx::ns::NotificationCenter::defaultCenter();
    kx::ns::sendMessage(center, "addObserver:selector:name:object:",
                        {kx::ns::handleValue(view), QByteArray("frameChanged:"), QStringLiteral("NSViewFrameDidChangeNotification"),
                         kx::ns::handleValue(view)});

    list.setWidth(250);
    QApplication::processEvents();
    EXPECT_TRUE(told.isEmpty()) << "not posted until asked";
    kx::ns::sendMessage(view, "setPostsFrameChangedNotifications:", {true});
    EXPECT_TRUE(kx::ns::sendMessage(view, "postsFrameChangedNotifications").toBool());
    list.setWidth(200);
    QApplication::processEvents();
    ASSERT_FALSE(told.isEmpty()) << "a resize";
    EXPECT_EQ(told.last().value(QStringLiteral("name")).toString(), QStringLiteral("NSViewFrameDidChangeNotification"));
    EXPECT_EQ(kx::ns::handleFromValue(told.last().value(QStringLiteral("object"))), view);
    const qsizetype afterResize = told.size();
    list.setLeft(30);
    QApplication::processEvents();
    EXPECT_GT(told.size(), afterResize) << "a move";
    kx::ns::sendMessage(center, "removeObserver:", {kx::ns::handleValue(view)});
}

} // namespace
