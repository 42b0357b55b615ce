// Delegates of sharing services: one run-time class,
// "TWSharingServicesDelegateClass", and one native instance of it for every
// program object that registers. The instance's messages (the source window,
// shared, failed) go to the registered object, held weakly; a message for an
// object that has gone writes a line to the system log and answers nil.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/foundation/Class.h"

#include <QVariant>

#include <cstdint>
#include <memory>

namespace kx::ui {
class Window;
}

namespace NSSharingServiceDelegates {

class NSSharingServiceDelegate {
public:
    virtual ~NSSharingServiceDelegate() = default;
    virtual void NSSharingService_didShare(std::int64_t delegate, std::int64_t service, const QVariant& items) = 0;
    virtual void NSSharingService_failedToShare(std::int64_t delegate, std::int64_t service, const QVariant& items,
                                                const QVariant& error) = 0;
    // The window whose sharing interface this is, or nullptr.
    virtual kx::ui::Window* NSSharingService_windowForItems(std::int64_t delegate, std::int64_t service, const QVariant& items,
                                                            std::int64_t scope) = 0;
};

// Makes the class and the map, once per run.
void init();
// Makes a new native delegate instance for the object (held weakly).
void registerDelegate(const std::weak_ptr<NSSharingServiceDelegate>& delegate);
// The instance registered for the object, 0 (and a log line) when none.
std::int64_t delegateHandle(const NSSharingServiceDelegate* object);

// Module state: nil until init().
const kx::ns::Class* maDelegateClass();
NSObjectToRadoMap* forwardingMap();

} // namespace NSSharingServiceDelegates
