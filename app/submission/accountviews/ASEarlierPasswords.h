// The accounts of the earlier version are offered for import, showing what
// the import brings; after their import the user is told that its
// preferences file still holds their passwords in the clear and is offered
// their removal from it.
#pragma once

class QWidget;

namespace ASEarlierPasswords {

// Once a run, while the earlier version's accounts are offered
// (ASAccount::earlierAccountsOffered): shows them by name, Apple ID and team
// and imports them only when the user answers Import (a close is no
// answer), then tells the account lists; then offers the removal below.
void offerImport(QWidget* parent = nullptr);

// Once a run, only after an import that left passwords there: says so and,
// when the user agrees, removes only the password values from that file.
void offerRemoval(QWidget* parent = nullptr);

} // namespace ASEarlierPasswords
