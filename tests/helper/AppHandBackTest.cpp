// The hand-back URL: every value encoded, and an overlong log shortened to
// its end with the whole of it in a file.

#include "helper/App.h"
#include "helper/localizedLogging.h"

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
    const QString url = App::instance().handBackURL({{QStringLiteral("continue"), path},
                                                     {QStringLiteral("channel"), QStringLiteral("1")},
                                                     {QStringLiteral("log"), QStringLiteral("l1\nl2\t%")},
                                                     {QStringLiteral("packPack"), QStringLiteral("a&b=c")}});
    EXPECT_FALSE(url.contains(QLatin1Char(' ')));
    EXPECT_FALSE(url.contains(QLatin1Char('\n')));
    // The four values and the one-time token after them.
    EXPECT_EQ(url.count(QLatin1Char('&')), 4);
    EXPECT_EQ(url.count(QLatin1Char('=')), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("&token=[0-9a-f]{32}$")).match(url).hasMatch()) << url.toStdString();
    const QMap<QString, QString> pairs = decodedPairs(url);
    EXPECT_EQ(pairs.value(QStringLiteral("continue")), path);
    EXPECT_EQ(pairs.value(QStringLiteral("log")), QStringLiteral("l1\nl2\t%"));
    EXPECT_EQ(pairs.value(QStringLiteral("packPack")), QStringLiteral("a&b=c"));
}

TEST_F(SessionLogTest, AnOverlongLogKeepsItsEndAndGoesWholeToAFile)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("%1 entry with blanks & ümlauts").arg(i, 5, 10, QLatin1Char('0')));
    const QString log = lines.join(QLatin1Char('\n'));

    for (const bool withLogFile : {true, false}) {
        App::resetInstance();
        App& app = App::instance();
        if (withLogFile)
            app.logFile = kx::FileItem(sandbox().path("whole.log"));
        const QString url = app.handBackURL({{QStringLiteral("continue"), QStringLiteral("/Apps/Sample.app")},
                                             {QStringLiteral("channel"), QStringLiteral("2")},
                                             {QStringLiteral("log"), log},
                                             {QStringLiteral("packPack"), QStringLiteral("only")}});
        EXPECT_LE(url.toUtf8().size(), App::kMaximumURLLength);
        EXPECT_GT(url.toUtf8().size(), App::kMaximumURLLength - 200);
        const QString kept = decodedPairs(url).value(QStringLiteral("log"));
        ASSERT_TRUE(kept.startsWith(QStringLiteral("[log shortened: "))) << kept.left(80).toStdString();
        const qsizetype markerEnd = kept.indexOf(QLatin1Char('\n'));
        const QString tail = kept.mid(markerEnd + 1);
        EXPECT_TRUE(log.endsWith(tail));
        EXPECT_TRUE(tail.startsWith(QStringLiteral("1")) || tail.startsWith(QStringLiteral("0"))); // a whole line
        const qsizetype cut = log.toUtf8().size() - tail.toUtf8().size();
        EXPECT_EQ(kept.left(markerEnd), QStringLiteral("[log shortened: %1 bytes cut]").arg(cut));
        EXPECT_EQ(decodedPairs(url).value(QStringLiteral("packPack")), QStringLiteral("only"));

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
    const QString url = app.handBackURL({{QStringLiteral("continue"), QStringLiteral("/Apps/Sample.app")},
                                         {QStringLiteral("log"), written}});
    EXPECT_TRUE(decodedPairs(url).value(QStringLiteral("log")).startsWith(QStringLiteral("[log shortened: ")));
    EXPECT_EQ(QString::fromUtf8(readFile(sandbox().path("written.log"))), written + QLatin1Char('\n'));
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
        (void)App::instance().handBackURL({{QStringLiteral("continue"), QStringLiteral("/Apps/Sample.app")},
                                            {QStringLiteral("log"), log}});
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
