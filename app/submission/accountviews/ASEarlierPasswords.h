// After the accounts of the earlier version were imported, the user is told
// that its preferences file still holds their passwords in the clear and is
// offered their removal from it.
#pragma once

class QWidget;

namespace ASEarlierPasswords {

// Once a run, only after an import that left passwords there: says so and,
// when the user agrees, removes only the password values from that file.
void offerRemoval(QWidget* parent = nullptr);

} // namespace ASEarlierPasswords
