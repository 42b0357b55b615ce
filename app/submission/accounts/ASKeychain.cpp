#include "app/submission/accounts/ASKeychain.h"

#include "platform/security/GenericPassword.h"
#include "platform/security/KeychainSearchList.h"

namespace ASKeychain {

namespace {

// The user's login keychain of the emulated Mac, where altool also resolves
// its "@keychain:" references.
class LoginKeychain : public Store {
public:
    kx::Expected<Item, Failure> find(const QString& service) override
    {
        kx::security::GenericPasswordItem item;
        QByteArray password;
        const auto status = kx::security::GenericPassword::find(path(), service, QString(), item, password);
        if (status != kx::security::errSecSuccess)
            return failure(status);
        return Item{item.service, item.account, item.label, item.comment, QString::fromUtf8(password)};
    }
    kx::Expected<void, Failure> add(const Item& item) override
    {
        const auto status = kx::security::GenericPassword::add(path(), {item.service, item.account, item.label, item.comment},
                                                               item.password.toUtf8());
        if (status != kx::security::errSecSuccess)
            return failure(status);
        return {};
    }
    kx::Expected<void, Failure> remove(const QString& service) override
    {
        const auto status = kx::security::GenericPassword::remove(path(), service, QString());
        if (status != kx::security::errSecSuccess)
            return failure(status);
        return {};
    }

private:
    static QString path() { return kx::security::KeychainSearchList::loginKeychainPath(); }
    static kx::Unexpected<Failure> failure(kx::security::OSStatus status)
    {
        return kx::Unexpected(Failure{status, status == kItemNotFound ? notFoundMessage()
                                                                      : kx::security::copyErrorMessageString(status)});
    }
};

std::shared_ptr<Store>& current()
{
    static std::shared_ptr<Store> store = std::make_shared<LoginKeychain>();
    return store;
}

} // namespace

void setStore(std::shared_ptr<Store> store)
{
    current() = store ? std::move(store) : std::make_shared<LoginKeychain>();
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
