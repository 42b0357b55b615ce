// lipo: see LipoTool.cpp.
#include "platform/tools/lipo/LipoTool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return kx::tools::lipoTool(application.arguments().mid(1));
}
