// One codesign call signs its items several at once: what holds or lies
// inside an earlier item waits for it, messages keep the items' order, and a
// failure stops what comes after it.
#include "platform/tools/codesign/SigningOrder.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using kx::tools::codesign::ItemOutcome;
using kx::tools::codesign::signInOrder;

class SigningOrder : public kxtest::SandboxTest {};

TEST_F(SigningOrder, NestedItemsWaitForEachOtherAndMessagesKeepTheirOrder)
{
    // Inside-out, as the helper lists them: loose libraries, a framework's
    // library then the framework, the application last.
    const QString app = sandbox().path("A.app");
    QStringList paths;
    for (int i = 0; i < 24; ++i)
        paths << app + QStringLiteral("/Contents/Frameworks/lib%1.dylib").arg(i);
    paths << app + "/Contents/Frameworks/F.framework/Versions/A/Libraries/inner.dylib"
          << app + "/Contents/Frameworks/F.framework" << app;
    for (const QString& path : paths)
        QDir().mkpath(path);

    std::mutex lock;
    QStringList running;
    QStringList overlaps;
    QStringList ended;
    std::atomic<int> atOnce{0};
    std::atomic<int> most{0};
    const auto signOne = [&](const QString& path, std::size_t) {
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const QString& other : std::as_const(running))
                if (other.startsWith(path + '/') || path.startsWith(other + '/'))
                    overlaps << path + " with " + other;
            running << path;
        }
        const int now = ++atOnce;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(path.endsWith("inner.dylib") ? 60 : 5));
        --atOnce;
        std::lock_guard<std::mutex> guard(lock);
        running.removeOne(path);
        ended << path;
        return ItemOutcome{{path + ": replacing existing signature"}, false};
    };
    const std::vector<ItemOutcome> outcomes = signInOrder(paths, signOne, true);

    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join('\n').toStdString();
    ASSERT_EQ(outcomes.size(), std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_EQ(outcomes[std::size_t(i)].lines, QStringList{paths[i] + ": replacing existing signature"});
    EXPECT_LT(ended.indexOf(paths[24]), ended.indexOf(paths[25]));
    EXPECT_EQ(ended.last(), app);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(most.load(), 1);
    }
}

// Items are related by where they really are: a link to a folder, a link
// as the item itself, and ".." after a link lead where the links lead, not
// where the text of the path seems to.
TEST_F(SigningOrder, ItemsReachedThroughLinksWaitForWhatReallyHoldsThem)
{
    const QString root = sandbox().scratch();
    const QString app = root + "/A.app";
    for (const char* folder : {"/A.app/Contents/Frameworks", "/A.app/Contents/Resources", "/Resources"})
        ASSERT_TRUE(QDir().mkpath(root + folder));
    for (const char* file : {"/A.app/Contents/Frameworks/lib.dylib", "/A.app/Contents/Resources/r.dylib", "/Resources/r.dylib", "/top.dylib"}) {
        QFile made(root + file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(app + "/Contents/Frameworks", root + "/Outside"));
    ASSERT_TRUE(QFile::link("../../../top.dylib", app + "/Contents/Frameworks/alias.dylib"));

    const QStringList paths = {
        root + "/Outside/lib.dylib",                         // 0: inside the application
        root + "/top.dylib",                                 // 1
        app + "/Contents/Frameworks/alias.dylib",            // 2: is 1
        root + "/Outside/../Resources/r.dylib",              // 3: inside the application, not beside it
        root + "/Resources/r.dylib",                         // 4: is not 3
        app,                                                 // 5
    };
    const std::vector<std::vector<int>> waitsFor = {{}, {}, {1}, {}, {}, {0, 3}};
    const std::vector<int> slow = {0, 1, 3};
    std::mutex lock;
    QStringList ended;
    QStringList early;
    const auto signOne = [&](const QString& path, std::size_t item) {
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const int before : waitsFor[item])
                if (!ended.contains(paths[before]))
                    early << path + " before " + paths[before];
        }
        if (std::find(slow.begin(), slow.end(), int(item)) != slow.end())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> guard(lock);
        ended << path;
        return ItemOutcome{{path}, false};
    };
    const std::vector<ItemOutcome> outcomes = signInOrder(paths, signOne, true);
    EXPECT_TRUE(early.isEmpty()) << early.join('\n').toStdString();
    ASSERT_EQ(outcomes.size(), std::size_t(paths.size()));
    if (std::thread::hardware_concurrency() > 1) {
        // Unrelated items still run at once: 4 need not wait for 3.
        EXPECT_LT(ended.indexOf(paths[4]), ended.indexOf(paths[3]));
    }
}

TEST_F(SigningOrder, AFailureEndsTheCallAfterItsOwnMessages)
{
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << sandbox().path(QStringLiteral("lib%1.dylib").arg(i));
    std::atomic<int> started{0};
    const auto signOne = [&](const QString& path, std::size_t) {
        ++started;
        const bool bad = path.endsWith("lib3.dylib");
        if (!bad)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ItemOutcome{{path + (bad ? ": bad" : ": ok")}, bad};
    };
    const std::vector<ItemOutcome> stopped = signInOrder(paths, signOne, true);
    ASSERT_EQ(stopped.size(), 4u);
    EXPECT_TRUE(stopped.back().failed);
    EXPECT_EQ(stopped.back().lines, QStringList{paths[3] + ": bad"});
    EXPECT_LT(started.load(), 40);

    started = 0;
    const std::vector<ItemOutcome> all = signInOrder(paths, signOne, false);
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(started.load(), 40);
    EXPECT_TRUE(all[3].failed);
    EXPECT_FALSE(all[4].failed);
}

} // namespace
