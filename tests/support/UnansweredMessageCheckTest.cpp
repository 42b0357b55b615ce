// The GUI test main's check: a message no class answers fails the running
// test once per method, from any thread; nil and gone receivers do not, and
// the allow-list covers its class's subclasses but not its class object.

#include "tests/support/UnansweredMessageCheck.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "tests/support/NativeFakes.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

using namespace kx::ns;

using kxtest::FakeView;
using kxtest::makeClass;

TEST(UnansweredMessageCheck, FailsTheTestOncePerMethodFromAnyThread)
{
    const Class* cls = makeClass(Class::NSObject(), "Sheet");
    FakeView view(cls);
    EXPECT_NONFATAL_FAILURE(
        {
            sendMessage(view.handle, "beginSheetModal");
            sendMessage(view.handle, "beginSheetModal");
        },
        "no method answers -[" + cls->name().toStdString() + " beginSheetModal]");
    // Already reported in this test: a second send is quiet.
    sendMessage(view.handle, "beginSheetModal");
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([&] { sendMessage(cls, "sheetClass"); }).join(),
                                           "+[" + cls->name().toStdString() + " sheetClass]");
    // Nil and gone receivers are silent.
    sendMessage(Handle{0}, "beginSheetModal");
    sendMessage(Handle{0x1234}, "beginSheetModal");
}

TEST(UnansweredMessageCheck, AllowListCoversTheNamedClassAndItsSubclassesOnly)
{
    using kxtest::UnansweredMessageCheck;
    const QStringList allowList = {"-[RDOListboxView setCornerRadius:]"};
    const Class* list = kx::ui::native::listboxViewClass();
    const Class* subclass = makeClass(list, "AquaList");
    const struct {
        const Class* cls;
        const char* selector;
        bool allowed;
    } rows[] = {
        {list, "setCornerRadius:", true},
        {subclass, "setCornerRadius:", true},
        {list, "setCornerRadius", false},
        {list->metaclass(), "setCornerRadius:", false},
        {kx::ui::native::canvasViewClass(), "setCornerRadius:", false},
        {Class::NSObject(), "setCornerRadius:", false},
    };
    for (const auto& row : rows) {
        const UnansweredMessage message{row.cls, row.selector};
        EXPECT_EQ(UnansweredMessageCheck::allowed(message, allowList), row.allowed) << message.methodName().toStdString();
    }
}
