#include "platform/ui/appkit/AppKitObjects.h"

#include "platform/ui/appkit/NSBox.h"

namespace kx::ui::appkit {

void installObjectMessages()
{
    installBoxMessages();
}

} // namespace kx::ui::appkit
