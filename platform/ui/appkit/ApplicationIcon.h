// The program's own icon (the shared application's setApplicationIconImage:):
// an image shows as the icon of the program's windows, which task bars show;
// nil gives back the icon the program started with.
#pragma once

namespace kx::ui::appkit {

class NSImage;

void setApplicationIconImage(const NSImage* image);
// The image set last; nil while the program shows its own icon.
const NSImage* applicationIconImage();

} // namespace kx::ui::appkit
