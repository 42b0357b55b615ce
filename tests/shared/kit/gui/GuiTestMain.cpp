// The main of the kit's GUI tests: a widgets application object (offscreen),
// for the clipboard, the style's icons and painting.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
