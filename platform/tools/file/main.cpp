// file: see FileTool.h.
#include "platform/tools/file/FileTool.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // mid(1) drops the program name; the tool's result is the exit status.
    return kx::tools::fileTool(application.arguments().mid(1));
}
