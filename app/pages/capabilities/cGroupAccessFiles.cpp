#include "app/pages/capabilities/cGroupAccessFiles.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessFiles::cGroupAccessFiles()
{
    sectionTitle::add(*this, QStringLiteral("fileAccessUsage"), QStringLiteral("Files and Folders"));
}
