// The table of the pre-flight areas as the launch and the run read it: every
// area has a key of its own (the run matches keys whatever their letter
// case), a title, a picture, a help page the program's help book holds and
// lists, and a check no other area shares; the key finds its area.
#include "app/document/preflight/checkAreas.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <vector>

namespace kxtest {
namespace {

// The help paths the program passes, as the book's list names them.
QSet<QString> listedHelpPaths()
{
    QFile file(QStringLiteral(KX_PROGRAM_HELP "/helpPaths.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> paths;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            paths.insert(line.trimmed());
    return paths;
}

TEST(CheckAreasTest, EveryAreaIsWholeAndItsOwn)
{
    const auto areas = checkAreas();
    ASSERT_FALSE(areas.empty());
    const QSet<QString> listed = listedHelpPaths();
    ASSERT_FALSE(listed.isEmpty()) << "the help book's list is read";

    QSet<QString> keys;
    std::vector<void (AreaChecks::*)()> checks;
    for (const CheckArea& area : areas) {
        ASSERT_NE(area.identifier, nullptr);
        const QString key = area.identifierText();
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key.toLower())) << "a second area of this key would never be checked";
        keys.insert(key.toLower());

        EXPECT_NE(area.title == nullptr, area.titleFor == nullptr) << "a fixed title or one from the scene";
        EXPECT_NE(area.picture, nullptr);
        EXPECT_TRUE(area.standInNotice == nullptr || area.shows != nullptr)
            << "only an area that may be left out has a stand-in";

        const QString help = area.helpPage();
        EXPECT_FALSE(help.isEmpty());
        EXPECT_TRUE(QFileInfo(QStringLiteral(KX_PROGRAM_HELP "/en.lproj/") + help).isFile()) << help.toStdString();
        EXPECT_TRUE(listed.contains(help)) << help.toStdString() << " is not in the help path list";

        ASSERT_NE(area.check, nullptr);
        for (const auto& other : checks)
            EXPECT_NE(other, area.check) << "two areas run the same check";
        checks.push_back(area.check);

        EXPECT_EQ(checkAreaNamed(key), &area);
        EXPECT_EQ(checkAreaNamed(key.toUpper()), &area);
    }
    for (const QString& none : {QString(), QStringLiteral("nosuchcheck"), QStringLiteral("packing")})
        EXPECT_EQ(checkAreaNamed(none), nullptr) << none.toStdString();
}

} // namespace
} // namespace kxtest
