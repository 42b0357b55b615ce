// A code seal's XML written and read straight, in the layout the property
// list writer gives it, for the big lists of files; a seal this cannot
// carry as it is goes through the property list's objects instead.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/security/CodeResources.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kx::codesign::detail {

// The seal's XML, or nothing for a seal whose strings, rules or entries
// the straight writer cannot carry as they are.
std::optional<QByteArray> writePlainSeal(const CodeResources& seal);
// The seal, or nothing for any text but the straight writer's layout.
// With `keepVersion1` false, a seal with a version-2 list comes without its
// version-1 list's entries (read all the same, and let go as they are read).
std::optional<CodeResources> readPlainSeal(QByteArrayView bytes, bool keepVersion1 = true);

// Shared with the reader through the property list's objects.
Expected<QList<CodeResourceRule>> readRules(const ns::Dictionary* dictionary, const QString& section);
QList<CodeResourceRule> sortedRules(QList<CodeResourceRule> rules);

} // namespace kx::codesign::detail
