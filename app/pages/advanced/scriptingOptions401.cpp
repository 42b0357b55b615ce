#include "app/pages/advanced/scriptingOptions401.h"

scriptingOptions401::scriptingOptions401()
{
    setFrame(0, 0, 600, 522);
    setTransparent(true);
}
