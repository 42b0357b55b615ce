// The window's state across launches.
#include "app/document/window/scriptEditorV4RG2.h"

kx::JSONItem scriptEditorV4RG2::storeData()
{
    return {};
}

QString scriptEditorV4RG2::classIdentifier()
{
    return QStringLiteral("scriptEditorv4rewrite2");
}

void scriptEditorV4RG2::restoreData(const kx::JSONItem& contents, bool& declined)
{
    Q_UNUSED(contents)
    Q_UNUSED(declined)
}

bool scriptEditorV4RG2::doNotRestore()
{
    return false;
}
