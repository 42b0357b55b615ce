// The generic-password items of the user's default keychain as the accounts
// use them: one item per service name, with its account name, label, comment
// and password. The items live in the emulated Mac's login keychain, whose
// folder's permissions protect them (the passwords are sealed at rest); tests
// may put a store of their own in its place.
#pragma once

#include "platform/core/Expected.h"

#include <QString>

#include <memory>

namespace ASKeychain {

inline constexpr qint64 kDuplicateItem = -25299;
inline constexpr qint64 kItemNotFound = -25300;

struct Item {
    QString service;
    QString account;
    QString label;
    QString comment;
    QString password;
};

// A keychain failure: the status code and the keychain's own words.
struct Failure {
    qint64 status = 0;
    QString message;
};

class Store {
public:
    virtual ~Store() = default;
    // The item with this service name.
    virtual kx::Expected<Item, Failure> find(const QString& service) = 0;
    // Adds a new item; kDuplicateItem when one with its service exists.
    virtual kx::Expected<void, Failure> add(const Item& item) = 0;
    // Gives the item with this service the item's account, label, comment
    // and password in one step: on failure the item stays as it was.
    virtual kx::Expected<void, Failure> update(const Item& item) = 0;
    // Deletes the item with this service name.
    virtual kx::Expected<void, Failure> remove(const QString& service) = 0;
};

void setStore(std::shared_ptr<Store> store);
Store& store();

QString notFoundMessage();

} // namespace ASKeychain
