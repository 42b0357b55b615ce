#include "app/submission/accounts/ASKeychain.h"

namespace ASKeychain {

namespace {

class NoKeychain : public Store {
public:
    kx::Expected<Item, Failure> find(const QString&) override { return kx::Unexpected(Failure{kItemNotFound, notFoundMessage()}); }
    kx::Expected<void, Failure> add(const Item&) override { return kx::Unexpected(Failure{kItemNotFound, notFoundMessage()}); }
    kx::Expected<void, Failure> remove(const QString&) override { return kx::Unexpected(Failure{kItemNotFound, notFoundMessage()}); }
};

std::shared_ptr<Store>& current()
{
    static std::shared_ptr<Store> store = std::make_shared<NoKeychain>();
    return store;
}

} // namespace

void setStore(std::shared_ptr<Store> store)
{
    current() = store ? std::move(store) : std::make_shared<NoKeychain>();
}

Store& store()
{
    return *current();
}

QString notFoundMessage()
{
    return QStringLiteral("The specified item could not be found in the keychain.");
}

} // namespace ASKeychain
