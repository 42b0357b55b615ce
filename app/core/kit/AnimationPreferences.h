// May the interface animate, and does the user want full-colour icons: the
// system's reduce-motion setting, two user settings of the program and the
// system version, read afresh at every call so a change applies at the next
// question.
#pragma once

namespace Tarnkit {

// False when the system asks to reduce motion or the user switched animation off.
bool animationUse();
// The system asks to reduce motion (false where it cannot be asked).
bool animationDisabledSystemWise();
// "animationDisabledForThisApplication"; false removes the key.
bool animationDisabledForApplication();
void animationDisabledForApplication(bool disabled);
// "Tarnkit.fullColorIconsUse".
bool fullColorIconsUsersChoice();
// Always before macOS 11; from then on the user's choice.
bool fullColorToolbarIconsShouldUse();

} // namespace Tarnkit
