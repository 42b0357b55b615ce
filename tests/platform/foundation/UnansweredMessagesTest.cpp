// Messages no class answers: which sends reach the hook (live receivers,
// class objects, Foundation objects, performSelector:) and which stay silent
// (nil, gone, empty selectors, answered ones, respondsToSelector:), a hook
// that sends messages itself, and the program's log of the first of each
// pair from several threads.

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UnansweredMessages.h"
#include "tests/support/NativeFakes.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

using namespace kx::ns;

namespace {

using kxtest::FakeView;
using kxtest::makeClass;

// Installs a hook for the test and puts the previous one back.
class HookScope {
public:
    explicit HookScope(UnansweredMessageHook hook) : m_previous(setUnansweredMessageHook(std::move(hook))) {}
    ~HookScope() { setUnansweredMessageHook(std::move(m_previous)); }

private:
    UnansweredMessageHook m_previous;
};

// Records the method names the hook is handed, from any thread.
struct Recorder {
    QMutex lock;
    QStringList methods;
    UnansweredMessageHook hook()
    {
        return [this](const UnansweredMessage& message) {
            QMutexLocker locker(&lock);
            methods << message.methodName();
        };
    }
};

} // namespace

TEST(UnansweredMessages, LiveReceiversReportAndNilOrGoneStaySilent)
{
    const Class* base = makeClass(Class::NSObject(), "Panel");
    const Class* leaf = makeClass(base, "SavePanel");
    base->addMethod("title", [](Handle, const QByteArray&, const QVariantList&) -> QVariant { return QStringLiteral("t"); });
    base->metaclass()->addMethod("shared", [](Handle, const QByteArray&, const QVariantList&) -> QVariant { return 1; });
    Recorder recorder;
    HookScope scope(recorder.hook());

    auto view = std::make_unique<FakeView>(leaf);
    const Handle handle = view->handle;
    Ref<NativeObject> object = NativeObject::make(leaf);
    const Ref<String> text = String::make(QStringLiteral("x"));

    struct Row {
        const char* what;
        std::function<QVariant()> send;
        QString reported; // empty: nothing reported
    };
    const QString leafName = leaf->name();
    const Row rows[] = {
        {"unknown selector to a live handle", [&] { return sendMessage(handle, "frameSize"); },
         QStringLiteral("-[%1 frameSize]").arg(leafName)},
        {"unknown class method", [&] { return sendMessage(leaf, "sharedPanel"); },
         QStringLiteral("+[%1 sharedPanel]").arg(leafName)},
        {"unknown selector to a Foundation object", [&] { return sendMessage(object.get(), "setDirectoryURL:", {1}); },
         QStringLiteral("-[%1 setDirectoryURL:]").arg(leafName)},
        {"unknown selector to a string", [&] { return sendMessage(text.get(), "frameSize"); },
         QStringLiteral("-[%1 frameSize]").arg(text->objectClass()->name())},
        {"performSelector: of an unknown one", [&] { return sendMessage(handle, "performSelector:", {QByteArray("nothing")}); },
         QStringLiteral("-[%1 nothing]").arg(leafName)},
        {"inherited method", [&] { return sendMessage(handle, "title"); }, {}},
        {"inherited class method", [&] { return sendMessage(leaf, "shared"); }, {}},
        {"NSObject's own", [&] { return sendMessage(handle, "className"); }, {}},
        {"respondsToSelector: of an unknown one", [&] { return sendMessage(handle, "respondsToSelector:", {QByteArray("nothing")}); }, {}},
        {"empty selector", [&] { return sendMessage(handle, QByteArray()); }, {}},
        {"performSelector: without a selector", [&] { return sendMessage(handle, "performSelector:"); }, {}},
        {"nil handle", [&] { return sendMessage(Handle{0}, "frameSize"); }, {}},
        {"unregistered handle", [&] { return sendMessage(Handle{0x1234}, "frameSize"); }, {}},
        {"nil object", [&] { return sendMessage(static_cast<const Object*>(nullptr), "frameSize"); }, {}},
        {"nil class", [&] { return sendMessage(static_cast<const Class*>(nullptr), "frameSize"); }, {}},
    };
    for (const Row& row : rows) {
        recorder.methods.clear();
        const QVariant answer = row.send();
        if (row.reported.isEmpty()) {
            EXPECT_TRUE(recorder.methods.isEmpty()) << row.what << ": " << recorder.methods.join(u' ').toStdString();
        } else {
            EXPECT_FALSE(answer.isValid()) << row.what;
            EXPECT_EQ(recorder.methods, QStringList{row.reported}) << row.what;
        }
    }

    // A destroyed view's handle is silent, like nil.
    view.reset();
    recorder.methods.clear();
    EXPECT_FALSE(sendMessage(handle, "frameSize").isValid());
    EXPECT_TRUE(recorder.methods.isEmpty());

    // With no hook, nothing is reported and the answer is still empty.
    setUnansweredMessageHook({});
    EXPECT_FALSE(sendMessage(object.get(), "frameSize").isValid());
    EXPECT_TRUE(recorder.methods.isEmpty());
}

TEST(UnansweredMessages, HookThatSendsUnansweredMessagesDoesNotReportIntoItself)
{
    const Class* cls = makeClass(Class::NSObject(), "Noisy");
    FakeView view(cls);
    int calls = 0;
    HookScope scope([&](const UnansweredMessage&) {
        ++calls;
        sendMessage(view.handle, "alsoMissing");
    });
    EXPECT_FALSE(sendMessage(view.handle, "missing").isValid());
    EXPECT_EQ(calls, 1);
    // The guard is per report: the next send reports again.
    sendMessage(view.handle, "missing");
    EXPECT_EQ(calls, 2);
}

TEST(UnansweredMessages, ProgramLogWritesTheFirstOfEachPairOnceFromAnyThread)
{
    const Class* first = makeClass(Class::NSObject(), "Scroller");
    const Class* second = makeClass(Class::NSObject(), "Stepper");
    FakeView firstView(first);
    FakeView secondView(second);
    QMutex lock;
    QStringList lines;
    HookScope scope(logFirstOfEach([&](const QString& line) {
        QMutexLocker locker(&lock);
        lines << line;
    }));

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                sendMessage(firstView.handle, "knobProportion");
                sendMessage(secondView.handle, "knobProportion");
                sendMessage(first, "isCompatibleWithOverlayScrollers");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    lines.sort();
    const QString prefix = QStringLiteral("Runtime.sendMessage no method answers ");
    QStringList expected{
        prefix + QStringLiteral("+[%1 isCompatibleWithOverlayScrollers]").arg(first->name()),
        prefix + QStringLiteral("-[%1 knobProportion]").arg(first->name()),
        prefix + QStringLiteral("-[%1 knobProportion]").arg(second->name()),
    };
    expected.sort();
    EXPECT_EQ(lines, expected);
}
