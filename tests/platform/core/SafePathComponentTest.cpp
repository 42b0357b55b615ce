/*
 * Checks safePathComponent against a table of exact results, then by joining hostile names to a
 * folder and testing that each path's parent is still that folder.
 */
#include "platform/core/SafePathComponent.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kx {
namespace {

struct ComponentCase {
    QString name;
    QString replacement;
    QString expected;
};

TEST(SafePathComponentTest, ReplacesSeparatorsAndDotNames)
{
    // Built from a QChar, since the literal "\0" would be read as an empty string.
    const QString nul(QChar(u'\0'));
    // An empty replacement, or one holding a slash or NUL, gives way to "_"; a whole name of "."
    // or ".." becomes "_" whatever the replacement.
    const QList<ComponentCase> cases = {
        {"My App 1.2.zip", "_", "My App 1.2.zip"},
        {".zip", "_", ".zip"},
        {"", "_", ""},
        {"...", "_", "..."},
        {"..zip", "-", "..zip"},
        {".", "-", "_"},
        {"..", "-", "_"},
        {"../../etc/passwd", "_", ".._.._etc_passwd"},
        {"a/b", "-", "a-b"},
        {"a/b", "", "a_b"},
        {"a/b", "//", "a_b"},
        {"a/b", "x" + nul, "a_b"},
        {"a/b", "..", "a..b"},
        {"/", "", "_"},
        {"a" + nul + "b", "+", "a+b"},
        {"Mój 大\uF8FF", "_", "Mój 大\uF8FF"},
    };
    for (const ComponentCase& c : cases)
        EXPECT_EQ(safePathComponent(c.name, c.replacement), c.expected)
            << c.name.toStdString() << " / " << c.replacement.toStdString();
}

TEST(SafePathComponentTest, ResultStaysInsideItsFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir base(root.path());
    const QStringList hostile = {"..", ".", "../x", "x/../../..", "/abs/path", "a/./b"};
    for (const QString& name : hostile) {
        const QString component = safePathComponent(name, "_");
        // cleanPath folds dots textually, so a component left as ".." under /t/r would become /t,
        // whose parent is not /t/r.
        const QString joined = QDir::cleanPath(base.filePath(component));
        EXPECT_EQ(QFileInfo(joined).absolutePath(), QDir::cleanPath(base.absolutePath()))
            << name.toStdString();
        EXPECT_FALSE(component.isEmpty());
    }
}

} // namespace
} // namespace kx
