#include "app/pages/general/cGroupSingleFileOptions1.h"

#include "app/pages/base/sectionTitle.h"

cGroupSingleFileOptions1::cGroupSingleFileOptions1()
{
    sectionTitle::add(*this, QStringLiteral("singleFileOptions"), QString());
}
