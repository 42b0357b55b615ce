#include "app/pages/advanced/scriptingOptions401.h"

#include "app/pages/base/sectionTitle.h"

scriptingOptions401::scriptingOptions401()
{
    sectionTitle::add(*this, QStringLiteral("scriptingOptions"), QStringLiteral("Scripting"));
}
