#include "app/pages/capabilities/cGroupAppSandboxFiles.h"

#include "app/pages/base/sectionTitle.h"

cGroupAppSandboxFiles::cGroupAppSandboxFiles()
{
    sectionTitle::add(*this, QStringLiteral("appSandboxFilesAccess"), QStringLiteral("App Sandbox Files && Folders"));
}
