// lipo: see LipoTool.cpp.
#include "platform/tools/lipo/LipoTool.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A volume link whose disk is gone is removed before anything is written through it.
    kx::tools::disks::removeStaleVolumeLinks();
    return kx::tools::lipoTool(application.arguments().mid(1));
}
