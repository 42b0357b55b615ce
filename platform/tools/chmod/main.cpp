// chmod: see ChmodTool.h.
#include "platform/tools/chmod/ChmodTool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Drops the program's own name; what the tool returns becomes the exit status.
    return kx::tools::chmodTool(application.arguments().mid(1));
}
