// The check of the signed application with spctl or codesign.

#include "helper/App.h"

void App::verifyApp()
{
}
