// A keychain of generic-password items in memory, for the tests of the
// accounts and of the jobs that read them.
#pragma once

#include "app/submission/accounts/ASKeychain.h"

#include <QMap>

namespace kxtest {

// Keeps password items in a map keyed by service name and refuses as a real store can: add fails
// on a service already present, while find, update and remove fail on an absent one. The map and
// the count of finds are public, so a test can seed or inspect items without passing those checks.
class MemoryKeychain : public ASKeychain::Store {
public:
    kx::Expected<ASKeychain::Item, ASKeychain::Failure> find(const QString& service) override
    {
        // Counted before the check, so a miss raises it too.
        ++finds;
        if (!items.contains(service))
            return kx::Unexpected(ASKeychain::Failure{ASKeychain::kItemNotFound, ASKeychain::notFoundMessage()});
        return items.value(service);
    }
    kx::Expected<void, ASKeychain::Failure> add(const ASKeychain::Item& item) override
    {
        if (items.contains(item.service))
            return kx::Unexpected(ASKeychain::Failure{ASKeychain::kDuplicateItem, QStringLiteral("duplicate")});
        items.insert(item.service, item);
        return {};
    }
    kx::Expected<void, ASKeychain::Failure> update(const ASKeychain::Item& item) override
    {
        if (!items.contains(item.service))
            return kx::Unexpected(ASKeychain::Failure{ASKeychain::kItemNotFound, ASKeychain::notFoundMessage()});
        // QMap::insert replaces the value under an existing key.
        items.insert(item.service, item);
        return {};
    }
    kx::Expected<void, ASKeychain::Failure> remove(const QString& service) override
    {
        if (!items.remove(service))
            return kx::Unexpected(ASKeychain::Failure{ASKeychain::kItemNotFound, ASKeychain::notFoundMessage()});
        return {};
    }
    QMap<QString, ASKeychain::Item> items;
    int finds = 0;
};

} // namespace kxtest
