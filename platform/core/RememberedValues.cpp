#include "platform/core/RememberedValues.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace kx::remembered {

namespace {

struct Registry {
    QMutex mutex;
    std::vector<std::function<void()>> forgets;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void onForget(std::function<void()> forget)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.forgets.push_back(std::move(forget));
}

void forgetAll()
{
    Registry& r = registry();
    std::vector<std::function<void()>> forgets;
    {
        QMutexLocker lock(&r.mutex);
        forgets = r.forgets;
    }
    // Outside the lock: a forget function may take its holder's own lock.
    for (const auto& forget : forgets)
        forget();
}

} // namespace kx::remembered
