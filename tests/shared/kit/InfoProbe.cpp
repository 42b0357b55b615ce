// Prints what the kit reads from the program's own Info.plist, for the test of
// the staged bundle layout.
#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/ApplicationInfo.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString line = Tarnkit::infoBundleIdentifier() + u'|' + Tarnkit::infoVersionString() + u'|'
        + Tarnkit::infoPublisherName() + u'|' + Tarnkit::infoApplicationPath() + u'|'
        + Tarnkit::folderResources().nativePath() + u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
    return 0;
}
