// Runs the items of one codesign call several at once while keeping what
// signing them in turn gives: an item starts only after every earlier item
// that holds it or lies inside it has ended (a bundle's seal covers what it
// holds, so the inner one must be signed first and the outer one must not be
// re-sealed under it), and the messages come out in the order of the items.
#pragma once

#include <QStringList>

#include <functional>
#include <vector>

namespace kx::tools::codesign {

struct ItemOutcome {
    QStringList lines;   // messages for stderr, in order
    bool failed = false;
};

// Signs `paths` with `signOne` (called from several threads at once, with
// each path and its place among them) and
// returns each item's outcome, in order. With `stopAtFailure`, once an item
// has failed no later item is started, and only the outcomes up to the first
// failure are returned (later items already under way still end).
std::vector<ItemOutcome> signInOrder(const QStringList& paths, const std::function<ItemOutcome(const QString&, std::size_t)>& signOne,
                                     bool stopAtFailure);

} // namespace kx::tools::codesign
