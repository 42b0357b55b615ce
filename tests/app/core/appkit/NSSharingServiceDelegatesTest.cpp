// Sharing-service delegates: the run-time class, one instance per
// registration, forwarding to the registered object, the log line when it
// has gone, and the "Mail" service run through a recording xdg-email.
#include "app/core/appkit/MailSharingService.h"
#include "app/core/appkit/NSSharingServiceDelegates.h"

#include "tests/app/core/appkit/LogCapture.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSSharingService.h"
#include "platform/ui/windows/Window.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using NSSharingServiceDelegates::NSSharingServiceDelegate;

// Stands in for the program object that receives forwarded callbacks. Each callback appends one
// line of text holding the delegate handle, so a test can compare the whole history, order and
// repeats included, with a single list.
class Owner : public NSSharingServiceDelegate {
public:
    QStringList calls;
    // Set by the two outcome callbacks; the window question leaves it as it was.
    std::int64_t lastService = 0;
    QString lastError;
    // Null until a test sets it, which makes the window question answer nil. It is a plain
    // pointer, so the test has to keep the window alive itself.
    kx::ui::Window* window = nullptr;

    void NSSharingService_didShare(std::int64_t delegate, std::int64_t service, const QVariant& items) override
    {
        lastService = service;
        calls << QStringLiteral("didShare %1 %2").arg(delegate).arg(items.toList().size());
    }
    void NSSharingService_failedToShare(std::int64_t delegate, std::int64_t service, const QVariant&, const QVariant& error) override
    {
        lastService = service;
        // The error arrives wrapped in a value. Anything that does not unwrap to an Error leaves a
        // null string here, so a message from an earlier failure cannot linger.
        auto* failure = kx::ns::objectCast<kx::ns::Error>(kx::ns::objectFromValue(error));
        lastError = failure ? failure->localizedDescription() : QString();
        calls << QStringLiteral("failedToShare %1").arg(delegate);
    }
    kx::ui::Window* NSSharingService_windowForItems(std::int64_t delegate, std::int64_t, const QVariant&, std::int64_t) override
    {
        calls << QStringLiteral("windowForItems %1").arg(delegate);
        return window;
    }
};

// Wraps a path as a file URL object, the form in which the tests hand over files. A bare string in
// an item list counts as text instead, which is what the Mail refusal test relies on.
QVariant fileItem(const QString& path)
{
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(kx::ns::Url::fileURLWithPath(path)));
}

class NSSharingServiceDelegatesTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
    }
    void TearDown() override
    {
        // The service table belongs to the process and not to the fixture, so the "Mail" entry is
        // overwritten with empty values while the rest of the fixture is still up.
        kx::ui::appkit::NSSharingService::registerService(QStringLiteral("Mail"), QString(), {});
        GuiTest::TearDown();
    }

    // A stand-in xdg-email that writes its arguments, one a line, and exits
    // with the given status.
    QString recordingMail(int status)
    {
        // The path is kept in the fixture because the script and recorded() must agree on it. It
        // ends up between single quotes in the script, so it must contain no single quote.
        m_record = m_sandbox.path(QStringLiteral("mail-arguments.txt"));
        // printf repeats its format for every argument and the quoted "$@" keeps an argument with
        // spaces whole, so "My Report.txt" gives one line and not two. The redirection truncates
        // the file, so a second run replaces the first record instead of adding to it.
        m_sandbox.replaceTool(QStringLiteral("/usr/bin/xdg-email"),
                              QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + m_record.toUtf8() + "'\nexit "
                                  + QByteArray::number(status) + "\n");
        return m_record;
    }
    QStringList recorded() const
    {
        QFile file(m_record);
        // A record that cannot be opened reads as an empty list, which is how a test sees that the
        // tool has not run. An argument that is itself empty would not show up either, as empty
        // lines are skipped below.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The "Mail" entry of the services listed for the items; the list is kept
    // (it holds the service objects) until the next call.
    kx::ns::Handle mailFor(const QVariantList& items)
    {
        // The explicit QVariant makes the whole list a single message argument; without it the
        // braces could be taken as a copy of the list, spreading the items out as separate
        // arguments. The answer goes into the member because the handle returned below does not
        // keep its service alive.
        m_services = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSSharingService")), "sharingServicesForItems:", {QVariant(items)});
        auto* services = kx::ns::objectCast<kx::ns::Array>(kx::ns::objectFromValue(m_services));
        // If the answer does not unwrap to an Array, the loop runs over an empty list and the
        // result is 0, just as when no title matches.
        for (const auto& service : services ? services->objects() : QList<kx::ns::Ref<kx::ns::Object>>()) {
            if (kx::ns::sendMessage(service.get(), "title").toString() == QLatin1String("Mail"))
                return kx::ns::handleOf(service.get());
        }
        return 0;
    }

    QString m_record;
    QVariant m_services;
};

TEST_F(NSSharingServiceDelegatesTest, ClassIsMadeOnceWithItsThreeMethods)
{
    // The class is made once for the process: "not yet made" holds only in a
    // process of its own, whichever tests ran before this one.
    if (kxtest::ranAgainWith({}))
        return;
    EXPECT_EQ(NSSharingServiceDelegates::maDelegateClass(), nullptr);
    auto owner = std::make_shared<Owner>();
    // Nothing has called init() at this point: the first registration makes the class by itself.
    NSSharingServiceDelegates::registerDelegate(owner);
    const kx::ns::Class* cls = NSSharingServiceDelegates::maDelegateClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(kx::ns::Class::named(QStringLiteral("TWSharingServicesDelegateClass")), cls);
    EXPECT_EQ(cls->superclass(), kx::ns::Class::NSObject());
    EXPECT_EQ(cls->ownSelectors(), (QList<QByteArray>{"sharingService:didFailToShareItems:error:", "sharingService:didShareItems:",
                                                       "sharingService:sourceWindowForShareItems:sharingContentScope:"}));
    EXPECT_EQ(cls->instanceMethod("sharingService:sourceWindowForShareItems:sharingContentScope:")->types, QByteArray("@@:@@@@"));
    EXPECT_EQ(cls->instanceMethod("sharingService:didShareItems:")->types, QByteArray("@@:@@@"));
    // A call to init() after the class exists must keep it. A second class would leave instances
    // already handed out belonging to the old one.
    NSSharingServiceDelegates::init();
    EXPECT_EQ(NSSharingServiceDelegates::maDelegateClass(), cls);
}

TEST_F(NSSharingServiceDelegatesTest, TwoRegistrationsMakeTwoInstancesAndTheFirstAnswers)
{
    kxtest::LogCapture log;
    auto owner = std::make_shared<Owner>();
    // The map is the process's: earlier tests may have left entries in it.
    NSSharingServiceDelegates::registerDelegate(owner);
    NSObjectToRadoMap* map = NSSharingServiceDelegates::forwardingMap();
    // Taken after the first registration, so subtracting one gives the index of this test's first
    // entry. With three older entries the size is 4, earlier is 3, and the two new entries sit at
    // 3 and 4, making a size of 5.
    const auto earlier = map->map().size() - 1;
    NSSharingServiceDelegates::registerDelegate(owner);
    ASSERT_EQ(map->map().size(), earlier + 2);
    const std::int64_t first = map->map()[earlier].handle;
    const std::int64_t second = map->map()[earlier + 1].handle;
    EXPECT_NE(first, second);
    // One object with two instances has two possible answers, and before any lookup the earlier
    // registration wins.
    EXPECT_EQ(NSSharingServiceDelegates::delegateHandle(owner.get()), first);
    // Looking up the second handle changes the reverse answer: the same owner now yields second.
    // Code that needs a stable handle has to keep the one it got.
    map->lookup(second);
    EXPECT_EQ(NSSharingServiceDelegates::delegateHandle(owner.get()), second);

    Owner stranger;
    // An object that was not registered yields 0 and a log line. The check below compares the
    // entire log, so it also shows that the registrations and lookups above logged nothing.
    EXPECT_EQ(NSSharingServiceDelegates::delegateHandle(&stranger), 0);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("NSObjectToRadoMap.reverseLookup No NSObject was found for RadoObject")});
}

TEST_F(NSSharingServiceDelegatesTest, CallbacksForwardAnswerNilAndLogOnceTheObjectHasGone)
{
    kxtest::LogCapture log;
    auto window = std::make_shared<kx::ui::Window>();
    window->Show();
    auto owner = std::make_shared<Owner>();
    NSSharingServiceDelegates::registerDelegate(owner);
    // Fetched while the owner is alive, since the search goes by the object. The handle stays in
    // use after the owner has been destroyed.
    const auto instance = static_cast<kx::ns::Handle>(NSSharingServiceDelegates::delegateHandle(owner.get()));
    const QVariantList items{fileItem(QStringLiteral("/tmp/a.txt"))};

    // The owner's window is still null here, so the forwarded answer is nil. Being nil does not
    // mean it was not forwarded: the count of three calls below includes this one.
    EXPECT_EQ(kx::ns::handleFromValue(kx::ns::sendMessage(instance, "sharingService:sourceWindowForShareItems:sharingContentScope:", {0, items, 0})), 0u);
    owner->window = window.get();
    EXPECT_EQ(kx::ns::handleFromValue(kx::ns::sendMessage(instance, "sharingService:sourceWindowForShareItems:sharingContentScope:", {0, items, 0})),
              window->handle());
    EXPECT_EQ(kx::ns::handleFromValue(kx::ns::sendMessage(instance, "sharingService:didShareItems:", {0, items})), 0u);
    EXPECT_EQ(owner->calls.size(), 3);
    // The trailing 1 is the number of items shared, not a status.
    EXPECT_EQ(owner->calls.last(), QStringLiteral("didShare %1 1").arg(instance));
    EXPECT_TRUE(log.lines().isEmpty());

    // The test holds the last strong reference, so this destroys the owner. That works because a
    // registration does not keep its object alive; the instance remains and still has to answer
    // messages.
    owner.reset();
    // The order of the selectors fixes the order of the expected log lines. All three get the same
    // argument list, although didShareItems: names just two arguments.
    for (const char* selector : {"sharingService:didShareItems:", "sharingService:didFailToShareItems:error:",
                                 "sharingService:sourceWindowForShareItems:sharingContentScope:"})
        EXPECT_EQ(kx::ns::handleFromValue(kx::ns::sendMessage(instance, selector, {0, items, 0})), 0u) << selector;
    const QString tail = QStringLiteral("TWSharingServicesDelegateClass ") + QString::number(instance);
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("NSSharingServiceDelegates.didShare failed to forward: ") + tail,
                                        QStringLiteral("NSSharingServiceDelegates.failedToShare failed to forward: ") + tail,
                                        QStringLiteral("NSSharingServiceDelegates.getWindow failed to forward: ") + tail}));
}

TEST_F(NSSharingServiceDelegatesTest, MailIsOfferedOnlyWhenXdgEmailResolvesAndTakesOnlyFiles)
{
    // A registered mail service stays for the process: "none offered" holds
    // only in a process of its own.
    if (kxtest::ranAgainWith({}))
        return;
    // An empty PATH and toolbox: nothing to run, nothing offered.
    m_sandbox.setEnv("PATH", QByteArray(""));
    EXPECT_FALSE(kx::appkit::registerMailSharingService());
    EXPECT_EQ(mailFor({fileItem(QStringLiteral("/tmp/a.txt"))}), 0u);

    recordingMail(0);
    EXPECT_TRUE(kx::appkit::registerMailSharingService());
    auto owner = std::make_shared<Owner>();
    NSSharingServiceDelegates::registerDelegate(owner);
    const std::int64_t instance = NSSharingServiceDelegates::delegateHandle(owner.get());
    const QVariantList text{QStringLiteral("some text")};
    // Text does not keep Mail off the list. The refusal comes when the share is performed, so
    // callers must expect a failure from a service that was offered.
    const kx::ns::Handle mail = mailFor(text);
    ASSERT_NE(mail, 0u);
    // The outcome is checked as soon as performWithItems: returns, so the delegate has to be in
    // place before the share starts.
    kx::ns::sendMessage(mail, "setDelegate:", {kx::ns::handleValue(static_cast<kx::ns::Handle>(instance))});
    kx::ns::sendMessage(mail, "performWithItems:", {QVariant(text)});
    EXPECT_EQ(owner->calls, QStringList{QStringLiteral("failedToShare %1").arg(instance)});
    EXPECT_EQ(owner->lastError, QStringLiteral("Mail can only attach files."));
    EXPECT_TRUE(recorded().isEmpty());   // never run
}

TEST_F(NSSharingServiceDelegatesTest, MailSharingTellsTheDelegateByExitStatus)
{
    // The %1 in each call is filled in with the instance handle inside the loop, because it is not
    // known until the owner has been registered. The 2 in the first row is the number of items.
    const struct {
        int status;
        QString call;
        QString error;
    } rows[] = {
        {0, QStringLiteral("didShare %1 2"), QString()},
        {3, QStringLiteral("failedToShare %1"), QStringLiteral("xdg-email exited with status 3")},
    };
    for (const auto& row : rows) {
        recordingMail(row.status);
        ASSERT_TRUE(kx::appkit::registerMailSharingService());
        auto owner = std::make_shared<Owner>();
        NSSharingServiceDelegates::registerDelegate(owner);
        const std::int64_t instance = NSSharingServiceDelegates::delegateHandle(owner.get());

        // The name holds spaces, a semicolon and a command substitution. Had a shell parsed it, it
        // would arrive split or altered, so finding it whole in the record shows the arguments
        // were passed on directly.
        const QString spaced = m_sandbox.path(QStringLiteral("My Report; $(rm -rf x).txt"));
        const QVariantList items{fileItem(spaced), fileItem(QStringLiteral("/tmp/b.zip"))};
        const kx::ns::Handle mail = mailFor(items);
        ASSERT_NE(mail, 0u);
        kx::ns::sendMessage(mail, "setDelegate:", {kx::ns::handleValue(static_cast<kx::ns::Handle>(instance))});
        kx::ns::sendMessage(mail, "setSubject:", {QStringLiteral("Build \"7\" notarized")});
        kx::ns::sendMessage(mail, "performWithItems:", {QVariant(items)});

        // Each value arrives as one argument, as given.
        EXPECT_EQ(recorded(), (QStringList{QStringLiteral("--subject"), QStringLiteral("Build \"7\" notarized"), QStringLiteral("--attach"),
                                           spaced, QStringLiteral("--attach"), QStringLiteral("/tmp/b.zip")}));
        EXPECT_EQ(owner->calls, QStringList{row.call.arg(instance)});
        // The service passed to the callback is the very object that was told to perform, so a
        // delegate serving several services can tell them apart.
        EXPECT_EQ(owner->lastService, static_cast<std::int64_t>(mail));
        EXPECT_EQ(owner->lastError, row.error);
    }
}

} // namespace
