// xattr: see XattrTool.h.
#include "platform/tools/xattr/XattrTool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return kx::tools::xattrTool(application.arguments().mid(1));
}
