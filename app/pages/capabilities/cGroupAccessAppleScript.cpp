#include "app/pages/capabilities/cGroupAccessAppleScript.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessAppleScript::cGroupAccessAppleScript()
{
    sectionTitle::add(*this, QStringLiteral("appleScriptAccess"), QStringLiteral("AppleScript"));
}
