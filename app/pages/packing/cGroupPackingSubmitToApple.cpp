#include "app/pages/packing/cGroupPackingSubmitToApple.h"

#include "app/pages/base/sectionTitle.h"

cGroupPackingSubmitToApple::cGroupPackingSubmitToApple()
{
    sectionTitle::add(*this, QStringLiteral("cGroupPackingSubmitToApple"), QStringLiteral("Submit To Apple"));
}
