// The order codesign signs the marked items in. Sealing code records the
// signatures of the code inside it, so whatever lies inside a path must be
// signed before the path itself: inside out. The item database gives each
// item its nesting depth and numbers a folder before its contents, which is
// all the order needs.
#pragma once

#include <QString>
#include <QStringList>

namespace kxhelper {

enum class SigningPass {
    Inherited, // nested code with the inherited entitlements, before the main pass
    Main,      // the main items, the bundle itself last
};

// The item database's ordering (an ORDER BY list over its own columns) that
// puts one pass's items inside out.
QString signingOrdering(SigningPass pass);

// The items of both passes in signing order, as full paths. The run signs
// `inherited` first (or puts it in front of `main`, as the action says) and
// iterates the lists as they are.
struct SigningPlan {
    QStringList inherited;
    QStringList main;
};

} // namespace kxhelper
