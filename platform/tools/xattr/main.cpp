// xattr: see XattrTool.h.
#include "platform/tools/xattr/XattrTool.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A volume link whose disk is gone is removed before anything is written through it.
    kx::tools::disks::removeStaleVolumeLinks();
    return kx::tools::xattrTool(application.arguments().mid(1));
}
