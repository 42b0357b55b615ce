// Package tools windows opened one after another do not stand on one another:
// the second steps down and right off the first, as document windows do.
#include "tests/app/tools/packagetools/PackageToolsFixture.h"

#include "app/tools/packagetools/packageTools.h"

#include "platform/ui/windows/Screens.h"

namespace kxtest {
namespace {

class PackageToolsPlacementTest : public PackageToolsTest {};

TEST_F(PackageToolsPlacementTest, ASecondWindowDoesNotHideTheFirst)
{
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0}});
    packageTools* first = packageTools::make();
    packageTools* second = packageTools::make();
    packageTools* third = packageTools::make();
    ASSERT_TRUE(first && second && third);
    const QPointF corner = first->frameRect().topLeft();
    EXPECT_EQ(second->frameRect().topLeft(), corner + QPointF(20, 20));
    EXPECT_EQ(third->frameRect().topLeft(), corner + QPointF(40, 40));
    for (packageTools* window : {first, second, third})
        window->Close();
    kx::ui::Screens::script(std::nullopt);
}

} // namespace
} // namespace kxtest
