// The repair pass over the frameworks the scan found.

#include "helper/App.h"

bool App::checkFrameworks()
{
    return true;
}
