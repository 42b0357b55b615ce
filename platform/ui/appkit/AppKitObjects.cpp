#include "platform/ui/appkit/AppKitObjects.h"

namespace kx::ui::appkit {

void installObjectMessages()
{
}

} // namespace kx::ui::appkit
