// spctl: see SpctlTool.cpp.
#include "platform/tools/spctl/SpctlTool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // mid(1) drops the program name, which Qt keeps as first argument.
    return kx::tools::spctlTool(application.arguments().mid(1));
}
