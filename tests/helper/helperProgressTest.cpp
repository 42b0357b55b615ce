// Progress lines, which only the GUI is sent.

#include "helper/helperProgress.h"

#include "helper/App.h"

#include "tests/helper/HelperTestSupport.h"

namespace kxtest {
namespace {

TEST_F(SessionLogTest, ProgressLinesOnlyForTheGUI)
{
    App::resetInstance();
    {
        helperProgress progress(QStringLiteral("Sample.app"), QStringLiteral("Modify:Sign:Verify"), App::instance().fromIDE);
        progress.startNextTask();
        progress.setPath(QStringLiteral("/Apps/Sample.app"));
        EXPECT_EQ(progress.taskIndex, 0);
        EXPECT_EQ(progress.path(), QStringLiteral("/Apps/Sample.app"));
    }
    EXPECT_TRUE(m_out.isEmpty());

    App::instance().fromIDE = true;
    {
        helperProgress progress(QStringLiteral("Sample\n.app"), QStringLiteral("Modify:Sign:Verify"), App::instance().fromIDE);
        for (int i = 0; i < 4; ++i)
            progress.startNextTask();
        progress.setPath(QStringLiteral("/Apps/a\tb"));
        helperProgress empty(QStringLiteral("none"), QString(), App::instance().fromIDE);
        empty.startNextTask();
        EXPECT_EQ(empty.taskIndex, -1);
    }
    const QStringList expected = {
        QStringLiteral("!p+f\tSample\\n.app\tModify:Sign:Verify"),
        QStringLiteral("!p:s\tSample\\n.app\t0"),
        QStringLiteral("!p:s\tSample\\n.app\t1"),
        QStringLiteral("!p:s\tSample\\n.app\t2"),
        QStringLiteral("!p:s\tSample\\n.app\t3"),
        QStringLiteral("!p:p\tSample\\n.app\t/Apps/a\\tb"),
        QStringLiteral("!p+f\tnone\t"),
        QStringLiteral("!p-f\tnone\t"),
        QStringLiteral("!p-f\tSample\\n.app\t"),
    };
    EXPECT_EQ(m_out, expected);
}


// A progress speaks to the GUI as its own run was told to (-IDE), whatever the
// program's one run says: a run made apart from it (a test's, a second one)
// keeps its own lines.
TEST_F(SessionLogTest, ProgressLinesFollowTheRunThatMadeThem)
{
    App::resetInstance();
    for (const bool toGUI : {true, false}) {
        SCOPED_TRACE(toGUI);
        m_out.clear();
        App::instance().fromIDE = !toGUI;
        {
            helperProgress progress(QStringLiteral("Sample.app"), QStringLiteral("Modify"), toGUI);
            progress.startNextTask();
        }
        EXPECT_EQ(m_out.size(), toGUI ? 3 : 0) << m_out.join(u'\n').toStdString();
    }
    App::resetInstance();
}

} // namespace
} // namespace kxtest
