#include "app/submission/start/splashScreen.h"

splashScreen::splashScreen()
{
    setFrame(0, 0, 800, 550);
    setLocks(true, true, false, false);
    setTransparent(true);
    setEraseBackground(true);
    setAllowTabs(true);
}
