// codesign: see CodesignTool.cpp.
#include "platform/tools/codesign/CodesignTool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return kx::tools::codesignTool(application.arguments().mid(1));
}
