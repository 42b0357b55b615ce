// The native run-time: method lookup through superclasses, adding and
// replacing methods (and calling the replaced one), respondsToSelector: for
// instances and class objects, protocols, classes made at run time, messages
// to nil and to handles that have gone, associated values, and the table used
// from several threads at once.

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "tests/support/NativeFakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRectF>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace kx::ns;

namespace {

using kxtest::FakeView;
using kxtest::makeClass;
using kxtest::uniqueName;

// A method that answers a fixed text, so a test can tell which one ran.
Implementation answering(const QString& text)
{
    return [text](Handle, const QByteArray&, const QVariantList&) -> QVariant { return text; };
}

} // namespace

TEST(NativeRuntime, LookupSearchesOwnClassThenSuperclasses)
{
    const Class* base = makeClass(Class::NSObject(), "Base");
    const Class* middle = makeClass(base, "Middle");
    const Class* leaf = makeClass(middle, "Leaf");
    base->addMethod("greet", answering("base greet"), "@@:");
    base->addMethod("farewell", answering("base farewell"));
    middle->addMethod("greet", answering("middle greet"));
    leaf->addMethod("only", answering("leaf only"));

    struct Row {
        const Class* cls;
        QByteArray selector;
        QVariant answer;       // invalid: no method
        const Class* owner;
    };
    const Row rows[] = {
        {leaf, "greet", QStringLiteral("middle greet"), middle},
        {leaf, "farewell", QStringLiteral("base farewell"), base},
        {leaf, "only", QStringLiteral("leaf only"), leaf},
        {middle, "only", {}, nullptr},
        {base, "greet", QStringLiteral("base greet"), base},
        {leaf, "missing", {}, nullptr},
        // NSObject's own methods reach every class.
        {leaf, "respondsToSelector:", {}, Class::NSObject()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.cls->name() + QLatin1Char(' ') + QString::fromLatin1(row.selector)).toStdString());
        const auto method = row.cls->instanceMethod(row.selector);
        EXPECT_EQ(method.has_value(), row.owner != nullptr);
        EXPECT_EQ(row.cls->instancesRespondToSelector(row.selector), row.owner != nullptr);
        if (method) {
            EXPECT_EQ(method->owner, row.owner);
            EXPECT_EQ(method->selector, row.selector);
        }
        if (row.answer.isValid()) {
            FakeView view(row.cls);
            EXPECT_EQ(sendMessage(view.handle, row.selector), row.answer);
            EXPECT_EQ(row.cls->methodImplementation(row.selector)(view.handle, row.selector, {}), row.answer);
        }
    }
    EXPECT_EQ(base->instanceMethod("greet")->types, QByteArray("@@:"));
    EXPECT_EQ(middle->ownSelectors(), (QList<QByteArray>{"greet"}));
}

TEST(NativeRuntime, AddRefusesOwnMethodAndReplaceAnswersThePreviousForCallThrough)
{
    const Class* base = makeClass(Class::NSObject(), "Scroller");
    const Class* sub = makeClass(base, "SubScroller");
    QStringList drawn;
    // The framework's own behaviour is the first implementation.
    ASSERT_TRUE(base->addMethod("drawKnobSlotInRect:highlight:",
                                [&](Handle, const QByteArray&, const QVariantList& args) -> QVariant {
                                    drawn << QStringLiteral("groove %1").arg(args.value(1).toBool());
                                    return {};
                                }, "v@:{NSRect}c"));
    EXPECT_FALSE(base->addMethod("drawKnobSlotInRect:highlight:", answering("second")));
    EXPECT_FALSE(base->addMethod("empty", Implementation{}));
    EXPECT_FALSE(base->instancesRespondToSelector("empty"));

    // A patch replaces it and calls the default when it wants it.
    Implementation previous;
    previous = base->replaceMethod("drawKnobSlotInRect:highlight:",
                                   [&](Handle receiver, const QByteArray& selector, const QVariantList& args) -> QVariant {
                                       drawn << QStringLiteral("patched");
                                       if (args.value(1).toBool())
                                           return previous(receiver, selector, args);
                                       return {};
                                   }, {});
    ASSERT_TRUE(previous);
    // An empty encoding keeps the one given first.
    EXPECT_EQ(base->instanceMethod("drawKnobSlotInRect:highlight:")->types, QByteArray("v@:{NSRect}c"));

    FakeView view(sub);
    sendMessage(view.handle, "drawKnobSlotInRect:highlight:", {QRectF(0, 0, 10, 100), false});
    sendMessage(view.handle, "drawKnobSlotInRect:highlight:", {QRectF(0, 0, 10, 100), true});
    EXPECT_EQ(drawn, (QStringList{"patched", "patched", "groove 1"}));

    // Replacing in a subclass that only inherits the method adds its own and
    // answers nothing: the superclass keeps its method.
    EXPECT_FALSE(sub->replaceMethod("drawKnobSlotInRect:highlight:", answering("sub")));
    EXPECT_EQ(sub->instanceMethod("drawKnobSlotInRect:highlight:")->owner, sub);
    EXPECT_EQ(base->instanceMethod("drawKnobSlotInRect:highlight:")->owner, base);

    // The toolbar patch's form: the framework's method kept under a new
    // selector, then replaced; the kept one still reaches the default.
    const Class* delegate = makeClass(Class::NSObject(), "ToolbarDelegate");
    delegate->addMethod("itemFor:", answering("framework item"), "@@:@");
    const auto method = delegate->instanceMethod("itemFor:");
    ASSERT_TRUE(method);
    EXPECT_TRUE(delegate->addMethod("olditemFor:", method->implementation, "@@:@"));
    EXPECT_TRUE(delegate->replaceMethod("itemFor:", answering("patched item"), "@@:@"));
    FakeView toolbarDelegate(delegate);
    EXPECT_EQ(sendMessage(toolbarDelegate.handle, "itemFor:"), QVariant("patched item"));
    EXPECT_EQ(sendMessage(toolbarDelegate.handle, "olditemFor:"), QVariant("framework item"));
}

TEST(NativeRuntime, RespondsToSelectorForInstancesAndClassObjects)
{
    const Class* window = makeClass(Class::NSObject(), "Window");
    const Class* subWindow = makeClass(window, "SubWindow");
    window->addMethod("setSubtitle:", answering("subtitle"));
    // A class method: the class object answers it, its instances do not.
    window->metaclass()->addMethod("setAllowsAutomaticWindowTabbing:", answering("tabbing"));
    FakeView view(subWindow);

    struct Row {
        const char* what;
        bool answer;
    };
    const Row rows[] = {
        {"instance setSubtitle:", respondsToSelector(view.handle, "setSubtitle:")},
        {"instance tabbing", !respondsToSelector(view.handle, "setAllowsAutomaticWindowTabbing:")},
        {"class tabbing", respondsToSelector(subWindow, "setAllowsAutomaticWindowTabbing:")},
        {"class setSubtitle:", !respondsToSelector(subWindow, "setSubtitle:")},
        {"class answers root instance methods", respondsToSelector(subWindow, "respondsToSelector:")},
        {"class alloc", subWindow->respondsToSelector("alloc")},
        {"instance alloc", !subWindow->instancesRespondToSelector("alloc")},
        {"instancesRespondToSelector:", sendMessage(subWindow, "instancesRespondToSelector:", {QByteArray("setSubtitle:")}).toBool()},
        {"selector as text", sendMessage(view.handle, "respondsToSelector:", {QStringLiteral("setSubtitle:")}).toBool()},
        {"metaclass chain", subWindow->metaclass()->superclass() == window->metaclass()},
        {"root metaclass inherits the root", Class::NSObject()->metaclass()->superclass() == Class::NSObject()},
        {"nil handle", !respondsToSelector(Handle{0}, "setSubtitle:")},
        {"nil object", !respondsToSelector(static_cast<const Object*>(nullptr), "self")},
        {"nil class", !respondsToSelector(static_cast<const Class*>(nullptr), "alloc")},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(row.answer) << row.what;
    EXPECT_EQ(sendMessage(subWindow, "setAllowsAutomaticWindowTabbing:"), QVariant("tabbing"));
    EXPECT_FALSE(sendMessage(view.handle, "setAllowsAutomaticWindowTabbing:").isValid());

    // Foundation objects answer through their class's table too.
    const auto text = String::make(QStringLiteral("x"));
    EXPECT_TRUE(respondsToSelector(text.get(), "className"));
    EXPECT_EQ(sendMessage(text.get(), "className"), QVariant(QStringLiteral("NSString")));
    EXPECT_TRUE(sendMessage(text.get(), "isKindOfClass:", {classValue(Class::NSObject())}).toBool());
    EXPECT_FALSE(sendMessage(text.get(), "isMemberOfClass:", {classValue(Class::NSObject())}).toBool());
}

TEST(NativeRuntime, ProtocolsAreAdoptedByNameAndInherited)
{
    const Class* delegate = makeClass(Class::NSObject(), "PopoverDelegate");
    const Class* sub = makeClass(delegate, "SubDelegate");
    EXPECT_TRUE(delegate->addProtocol(QStringLiteral("NSPopoverDelegate")));
    EXPECT_FALSE(delegate->addProtocol(QStringLiteral("NSPopoverDelegate")));
    EXPECT_FALSE(delegate->addProtocol(QString()));

    struct Row {
        const Class* cls;
        const char* protocol;
        bool conforms;
    };
    const Row rows[] = {
        {delegate, "NSPopoverDelegate", true},
        {sub, "NSPopoverDelegate", true},
        {delegate, "NSSearchFieldDelegate", false},
        {Class::NSObject(), "NSPopoverDelegate", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.cls->name() + QLatin1Char(' ') + QLatin1String(row.protocol)).toStdString());
        EXPECT_EQ(row.cls->conformsToProtocol(QLatin1String(row.protocol)), row.conforms);
        FakeView view(row.cls);
        EXPECT_EQ(sendMessage(view.handle, "conformsToProtocol:", {QLatin1String(row.protocol)}).toBool(), row.conforms);
        EXPECT_EQ(sendMessage(row.cls, "conformsToProtocol:", {QLatin1String(row.protocol)}).toBool(), row.conforms);
    }
}

TEST(NativeRuntime, ClassPairsAreFoundOnlyOnceRegisteredAndMakeLiveInstances)
{
    const QString name = uniqueName("TWSharingServicesDelegateClass");
    const Class* cls = Class::allocateClassPair(Class::named(QStringLiteral("NSObject")), name);
    ASSERT_TRUE(cls);
    EXPECT_EQ(Class::named(name), nullptr);
    EXPECT_EQ(Class::allocateClassPair(Class::NSObject(), name), nullptr); // being made
    EXPECT_TRUE(Class::registerClassPair(cls));
    EXPECT_FALSE(Class::registerClassPair(cls));
    EXPECT_EQ(Class::named(name), cls);
    EXPECT_EQ(Class::allocateClassPair(Class::NSObject(), name), nullptr); // taken
    EXPECT_EQ(Class::allocateClassPair(Class::NSObject(), QString()), nullptr);
    EXPECT_EQ(Class::allocateClassPair(Class::NSObject(), QStringLiteral("NSString")), nullptr);
    EXPECT_FALSE(Class::registerClassPair(Class::NSString()));
    EXPECT_EQ(cls->superclass(), Class::NSObject());

    // Methods added after registration are answered by instances made with
    // alloc and init; the receiver reaches the method as its handle.
    Handle seenReceiver = 0;
    EXPECT_TRUE(cls->addMethod("sharingService:didShareItems:",
                               [&](Handle receiver, const QByteArray&, const QVariantList& args) -> QVariant {
                                   seenReceiver = receiver;
                                   return args.value(1);
                               }, "@@:@@@"));
    const Handle instance = handleFromValue(sendMessage(sendMessage(cls, "alloc").toULongLong(), "init"));
    ASSERT_NE(instance, 0u);
    EXPECT_EQ(NativeHandles::classOf(instance), cls);
    EXPECT_EQ(sendMessage(instance, "className"), QVariant(name));
    EXPECT_EQ(sendMessage(instance, "sharingService:didShareItems:", {1, QStringLiteral("items")}), QVariant("items"));
    EXPECT_EQ(seenReceiver, instance);
    // performSelector: goes through the same table.
    EXPECT_EQ(sendMessage(instance, "performSelector:withObject:withObject:",
                          {QByteArray("sharingService:didShareItems:"), 1, QStringLiteral("via perform")}),
              QVariant("via perform"));

    // release gives back alloc's reference: the instance goes and its handle reads as none.
    Object* object = NativeHandles::objectOf(instance);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->retainCount(), 1);
    sendMessage(instance, "retain");
    EXPECT_EQ(object->retainCount(), 2);
    sendMessage(instance, "release");
    sendMessage(instance, "release");
    EXPECT_EQ(NativeHandles::classOf(instance), nullptr);
    EXPECT_FALSE(sendMessage(instance, "sharingService:didShareItems:", {1, 2}).isValid());

    // "new" is alloc and init; C++ owners hold instances by reference.
    const Handle made = handleFromValue(sendMessage(cls, "new"));
    EXPECT_EQ(NativeHandles::classOf(made), cls);
    sendMessage(made, "release");
    {
        const auto held = NativeObject::make(cls);
        EXPECT_EQ(NativeHandles::classOf(held->handle()), cls);
        EXPECT_EQ(objectFromValue(handleValue(held->handle())), held.get());
        EXPECT_EQ(handleFromValue(objectValue(held)), held->handle());
    }
    EXPECT_EQ(NativeObject::make(nullptr), nullptr);
}

TEST(NativeRuntime, MessagesToNilGoneOrUnansweredDoNothing)
{
    const Class* view = makeClass(Class::NSObject(), "CanvasView");
    int calls = 0;
    view->addMethod("viewDidHide", [&](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        ++calls;
        return true;
    });
    auto fake = std::make_unique<FakeView>(view);
    const Handle handle = fake->handle;
    EXPECT_EQ(sendMessage(handle, "viewDidHide"), QVariant(true));

    struct Row {
        const char* what;
        QVariant answer;
    };
    const Row unanswered[] = {
        {"unknown selector", sendMessage(handle, "noSuchMessage:", {1})},
        {"empty selector", sendMessage(handle, QByteArray())},
        {"performSelector: without a selector", sendMessage(handle, "performSelector:")},
        {"performSelector: of an unknown one", sendMessage(handle, "performSelector:", {QByteArray("nothing")})},
        {"nil handle", sendMessage(Handle{0}, "viewDidHide")},
        {"unregistered handle", sendMessage(Handle{0x1234}, "viewDidHide")},
        {"nil object", sendMessage(static_cast<const Object*>(nullptr), "viewDidHide")},
        {"nil class", sendMessage(static_cast<const Class*>(nullptr), "alloc")},
    };
    for (const Row& row : unanswered)
        EXPECT_FALSE(row.answer.isValid()) << row.what;
    // release to a view's handle is the framework's business: nothing happens.
    EXPECT_FALSE(sendMessage(handle, "release").isValid());
    EXPECT_EQ(NativeHandles::classOf(handle), view);

    fake.reset(); // the view is destroyed
    EXPECT_EQ(NativeHandles::classOf(handle), nullptr);
    EXPECT_FALSE(sendMessage(handle, "viewDidHide").isValid());
    EXPECT_FALSE(respondsToSelector(handle, "viewDidHide"));
    EXPECT_EQ(calls, 1);
}

TEST(NativeRuntime, AssociatedValuesLiveWithTheHandle)
{
    const Class* listView = makeClass(Class::NSObject(), "ListboxView");
    const Class* number = makeClass(Class::NSObject(), "Boxed");
    auto fake = std::make_unique<FakeView>(listView);
    const Handle handle = fake->handle;
    EXPECT_TRUE(setAssociatedObject(handle, "radoListBoxHackerIndex", 3u));
    EXPECT_EQ(associatedObject(handle, "radoListBoxHackerIndex").toUInt(), 3u);
    EXPECT_FALSE(associatedObject(handle, "other").isValid());
    EXPECT_TRUE(setAssociatedObject(handle, "radoListBoxHackerIndex", QVariant()));
    EXPECT_FALSE(associatedObject(handle, "radoListBoxHackerIndex").isValid());

    // A retained object stays alive while associated and is released with the handle.
    Ref<NativeObject> boxed = NativeObject::make(number);
    const Handle boxedHandle = boxed->handle();
    EXPECT_TRUE(setAssociatedObject(handle, "box", objectValue(boxed)));
    boxed = nullptr;
    EXPECT_EQ(NativeHandles::classOf(boxedHandle), number);
    fake.reset();
    EXPECT_EQ(NativeHandles::classOf(boxedHandle), nullptr);
    EXPECT_FALSE(associatedObject(handle, "box").isValid());
    EXPECT_FALSE(setAssociatedObject(handle, "box", 1));
}

TEST(NativeRuntime, TableIsSafeToChangeWhileMessagesAreSent)
{
    const Class* cls = makeClass(Class::NSObject(), "Busy");
    cls->addMethod("count", [](Handle, const QByteArray&, const QVariantList&) -> QVariant { return 1; });
    FakeView view(cls);
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const QByteArray selector = QByteArray("m") + QByteArray::number(t) + '_' + QByteArray::number(i);
                cls->addMethod(selector, answering(QStringLiteral("x")));
                cls->replaceMethod("count", [](Handle, const QByteArray&, const QVariantList&) -> QVariant { return 1; });
                answered += sendMessage(view.handle, "count").toInt();
                NativeHandles::add(view.handle + 1 + t, cls);
                NativeHandles::remove(view.handle + 1 + t);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 2000);
    EXPECT_EQ(cls->ownSelectors().size(), 2001);
}

TEST(NativeRuntime, AutoreleaseGivesUpAReferenceWhenTheLoopComesRound)
{
    const Class* cls = makeClass(Class::NSObject(), "Item");
    const Handle instance = handleFromValue(sendMessage(cls, "new"));
    // Handed to someone who keeps it: retain, then the maker's autorelease.
    sendMessage(instance, "retain");
    EXPECT_EQ(sendMessage(instance, "autorelease"), handleValue(instance));
    EXPECT_EQ(NativeHandles::objectOf(instance)->retainCount(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(NativeHandles::classOf(instance), cls);
    EXPECT_EQ(NativeHandles::objectOf(instance)->retainCount(), 1);
    // The keeper lets go: the instance goes.
    sendMessage(instance, "release");
    EXPECT_EQ(NativeHandles::classOf(instance), nullptr);
}

// A worker's autoreleased object is given up on the worker, never by the main
// loop while the worker may still be about to take its own reference.
TEST(NativeRuntime, AWorkersAutoreleaseIsGivenUpOnThatThread)
{
    const Ref<Object> kept = Object::make();
    const Object* object = kept.get();

    // A thread without an event loop: at its end.
    std::promise<void> made;
    std::promise<void> looked;
    std::thread plain([&] {
        object->retain();
        autorelease(object);
        made.set_value();
        looked.get_future().wait();
    });
    made.get_future().wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(object->retainCount(), 2) << "the main loop gave up the worker's reference";
    looked.set_value();
    plain.join();
    EXPECT_EQ(object->retainCount(), 1);

    // A thread with one: when its loop comes round.
    QThread looping;
    looping.start();
    auto* context = new QObject;
    context->moveToThread(&looping);
    QMetaObject::invokeMethod(context, [object] {
        object->retain();
        autorelease(object);
        EXPECT_EQ(object->retainCount(), 2);
    }, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    // The pool's drain was posted before this call, so it has run when this returns.
    QMetaObject::invokeMethod(context, [] {}, Qt::BlockingQueuedConnection);
    EXPECT_EQ(object->retainCount(), 1);
    context->deleteLater();
    looping.quit();
    looping.wait();
}
