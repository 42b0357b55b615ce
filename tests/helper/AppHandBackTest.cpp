// The hand-back URL: every value encoded, the log carried by the token's
// sealed file, and an overlong log shortened to its end with the whole of it
// in a file.

#include "helper/App.h"
#include "helper/localizedLogging.h"

#include "shared/kit/HandBackTokens.h"

#include "tests/helper/HelperTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

namespace kxtest {
namespace {


// The values of a "kx4://" URL as the GUI decodes them.
QMap<QString, QString> decodedPairs(const QString& url)
{
    QMap<QString, QString> pairs;
    EXPECT_TRUE(url.startsWith(QStringLiteral("kx4://")));
    for (const QString& pair : url.mid(6).split(QLatin1Char('&'))) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        pairs.insert(pair.left(at), QUrl::fromPercentEncoding(pair.mid(at + 1).toLatin1()));
    }
    return pairs;
}

TEST_F(SessionLogTest, HandBackEncodesEveryValue)
{
    App::resetInstance();
    const QString path = QStringLiteral("/Apps/A & B=(1) \"x\"\n.app");
    const QString log = QStringLiteral("l1\nl2\t%&token=0\n");
    const QString url = App::instance().handBackURL({{QStringLiteral("continue"), path},
                                                     {QStringLiteral("channel"), QStringLiteral("1")},
                                                     {QStringLiteral("log"), log},
                                                     {QStringLiteral("packPack"), QStringLiteral("a&b=c")}});
    EXPECT_FALSE(url.contains(QLatin1Char(' ')));
    EXPECT_FALSE(url.contains(QLatin1Char('\n')));
    // The three values and the one-time token after them; the log is not in
    // the URL but in the token's file.
    EXPECT_EQ(url.count(QLatin1Char('&')), 3);
    EXPECT_EQ(url.count(QLatin1Char('=')), 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("&token=[0-9a-f]{32}$")).match(url).hasMatch()) << url.toStdString();
    const QMap<QString, QString> pairs = decodedPairs(url);
    EXPECT_EQ(pairs.value(QStringLiteral("continue")), path);
    EXPECT_FALSE(pairs.contains(QStringLiteral("log")));
    EXPECT_EQ(pairs.value(QStringLiteral("packPack")), QStringLiteral("a&b=c"));
    QString carried;
    EXPECT_TRUE(HandBackTokens::redeem(url.toUtf8(), kx::SystemClock(), &carried));
    EXPECT_EQ(carried, log);
}

TEST_F(SessionLogTest, AnOverlongLogKeepsItsEndAndGoesWholeToAFile)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("%1 entry with blanks & \u00FCmlauts \U0001F600").arg(i, 5, 10, QLatin1Char('0')));
    const QString log = lines.join(QLatin1Char('\n'));
    const qsizetype budget = 128 * 1024;

    for (const bool withLogFile : {true, false}) {
        App::resetInstance();
        App& app = App::instance();
        if (withLogFile)
            app.logFile = kx::FileItem(sandbox().path("whole.log"));
        const QString kept = app.handBackLog(log, budget);
        EXPECT_LE(kept.toUtf8().size(), budget);
        EXPECT_GT(kept.toUtf8().size(), budget - 200);
        ASSERT_TRUE(kept.startsWith(QStringLiteral("[log shortened: "))) << kept.left(80).toStdString();
        const qsizetype markerEnd = kept.indexOf(QLatin1Char('\n'));
        const QString tail = kept.mid(markerEnd + 1);
        EXPECT_TRUE(log.endsWith(tail));
        EXPECT_TRUE(tail.startsWith(QStringLiteral("1")) || tail.startsWith(QStringLiteral("0"))); // a whole line
        const qsizetype cut = log.toUtf8().size() - tail.toUtf8().size();
        EXPECT_EQ(kept.left(markerEnd), QStringLiteral("[log shortened: %1 bytes cut]").arg(cut));

        const QString wholeFile = withLogFile ? sandbox().path("whole.log")
                                              : sandbox().home() + QStringLiteral("/Desktop/kxhelper wrapping errors.log");
        EXPECT_EQ(QString::fromUtf8(readFile(wholeFile)), log + QLatin1Char('\n'));
    }

    // The wrap run writes its log file just before the hand-back: the file
    // keeps one copy of the log, not two.
    App::resetInstance();
    App& app = App::instance();
    app.logFile = kx::FileItem(sandbox().path("written.log"));
    for (const QString& line : lines)
        app.appendToLog(line);
    app.writeToLog();
    const QString written = app.log->allData();
    EXPECT_TRUE(app.handBackLog(written, budget).startsWith(QStringLiteral("[log shortened: ")));
    EXPECT_EQ(QString::fromUtf8(readFile(sandbox().path("written.log"))), written + QLatin1Char('\n'));

    // What fits travels whole.
    EXPECT_EQ(app.handBackLog(log, log.toUtf8().size()), log);
}

// The whole log goes to the Desktop's log only while that name is nothing or
// the user's own file of one name: a link planted there (to a file of the
// user's, or to a name that does not exist yet) is passed over for the next
// free name, and what it leads to stays as it was.
TEST_F(SessionLogTest, TheWholeLogIsNeverWrittenThroughALinkAtItsName)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("%1 entry").arg(i, 5, 10, QLatin1Char('0')));
    const QString log = lines.join(QLatin1Char('\n'));
    const QString desktop = sandbox().home() + QStringLiteral("/Desktop");
    ASSERT_TRUE(QDir().mkpath(desktop));
    const QString victim = sandbox().path("thesis.txt");
    const QString planted = desktop + QStringLiteral("/kxhelper wrapping errors.log");
    for (const bool toMissing : {false, true}) {
        QFile::remove(planted);
        QFile::remove(desktop + QStringLiteral("/kxhelper wrapping errors 2.log"));
        writeFile(victim, "my thesis\n");
        const QString target = toMissing ? sandbox().path("autostart.desktop") : victim;
        ASSERT_TRUE(QFile::link(target, planted));

        App::resetInstance();
        (void)App::instance().handBackLog(log, 64 * 1024);
        EXPECT_EQ(readFile(victim), "my thesis\n") << toMissing;
        EXPECT_FALSE(QFileInfo::exists(sandbox().path("autostart.desktop"))) << toMissing;
        EXPECT_EQ(QFileInfo(planted).symLinkTarget(), target) << toMissing;
        EXPECT_EQ(QString::fromUtf8(readFile(desktop + QStringLiteral("/kxhelper wrapping errors 2.log"))),
                  log + QLatin1Char('\n')) << toMissing;
    }

    // A debug run with an error writes its log there the same way.
    App::resetInstance();
    App& app = App::instance();
    app.logFile = kx::FileItem(planted);
    app.appendToLog(QStringLiteral("an error"));
    app.writeToLog();
    EXPECT_EQ(readFile(victim), "my thesis\n");
    EXPECT_TRUE(QString::fromUtf8(readFile(desktop + QStringLiteral("/kxhelper wrapping errors 2.log"))).endsWith(
        QStringLiteral("an error\n")));
}

} // namespace
} // namespace kxtest
