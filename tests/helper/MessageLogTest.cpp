// The message column of the session log and the console.

#include "helper/run/MessageLog.h"

#include <QList>

#include <gtest/gtest.h>

namespace kxtest {
namespace {

// Checks that the message text starts at index 21 whatever the key's length, with keys on both
// sides of the 20-column limit.
TEST(HelperOutputTest, MessageColumn)
{
    struct Case {
        QString key;
        QString expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("codesign"), QStringLiteral("codesign:            m")},
        {QString(19, QLatin1Char('k')), QString(19, QLatin1Char('k')) + QStringLiteral(": m")},
        {QString(20, QLatin1Char('k')), QString(20, QLatin1Char('k')) + QStringLiteral(" m")},
        {QString(25, QLatin1Char('k')), QString(20, QLatin1Char('k')) + QStringLiteral(" m")},
        {QString(), QString(21, QLatin1Char(' ')) + QStringLiteral("m")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kxhelper::messageLine(c.key, QStringLiteral("m")), c.expected) << c.key.toStdString();
        // The search starts at index 20, past the key, so only the message itself can match.
        EXPECT_EQ(kxhelper::messageLine(c.key, QStringLiteral("m")).indexOf(QLatin1Char('m'), 20), 21);
    }
}

} // namespace
} // namespace kxtest
