#include "app/submission/accounts/ASKeychain.h"

#include "platform/security/GenericPassword.h"
#include "platform/security/KeychainSearchList.h"

#include <optional>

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
    // The keychain itself keeps one item per service and account; the
    // accounts keep one per service, so an item under another account counts
    // as the same item.
    kx::Expected<void, Failure> add(const Item& item) override
    {
        if (existingAccount(item.service))
            return failure(kx::security::errSecDuplicateItem);
        return written(kx::security::GenericPassword::add(path(), attributes(item), item.password.toUtf8()));
    }
    kx::Expected<void, Failure> update(const Item& item) override
    {
        const std::optional<QString> account = existingAccount(item.service);
        if (!account)
            return failure(kx::security::errSecItemNotFound);
        // The same account: the item file is replaced in one rename.
        if (*account == item.account)
            return written(kx::security::GenericPassword::set(path(), attributes(item), item.password.toUtf8()));
        // Another account is another item file: the new one first, then the
        // old one goes; when it cannot, the new one goes again.
        if (const auto added = written(kx::security::GenericPassword::add(path(), attributes(item), item.password.toUtf8()));
            !added)
            return added;
        const auto status = kx::security::GenericPassword::remove(path(), item.service, *account);
        if (status != kx::security::errSecSuccess) {
            (void)kx::security::GenericPassword::remove(path(), item.service, item.account);
            return failure(status);
        }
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
    static kx::security::GenericPasswordItem attributes(const Item& item)
    {
        return {item.service, item.account, item.label, item.comment};
    }
    // The account of the service's item, also when its password cannot be
    // unsealed; none when the service has no item.
    static std::optional<QString> existingAccount(const QString& service)
    {
        kx::security::GenericPasswordItem found;
        QByteArray password;
        const auto status = kx::security::GenericPassword::find(path(), service, QString(), found, password);
        if (status != kx::security::errSecSuccess && status != kx::security::errSecIO)
            return std::nullopt;
        return found.account;
    }
    static kx::Expected<void, Failure> written(kx::security::OSStatus status)
    {
        if (status != kx::security::errSecSuccess)
            return failure(status);
        return {};
    }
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
