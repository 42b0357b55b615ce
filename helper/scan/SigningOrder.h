// The order codesign signs the marked items in. Sealing code records the
// signatures of the code inside it, so whatever lies inside a path must be
// signed before the path itself: inside out. The item database gives each
// item its nesting depth and numbers a folder before its contents, which puts
// each pass's own items inside out.
//
// Across the passes the database cannot help: an item the user marks for the
// main entitlements may lie inside nested code of the inherited pass (a tool
// imported into a framework). The plan's steps then sign it in a main pass of
// its own before its container's inherited pass, so no container is ever
// signed before what it holds, whichever pass each falls in.
#pragma once

#include <QList>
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

// Items signed with one pass's entitlements, in one go.
struct SigningStep {
    SigningPass pass;
    QStringList items;

    friend bool operator==(const SigningStep&, const SigningStep&) = default;
};

// The items of both passes in signing order, as full paths. The run signs
// `inherited` first (or puts it in front of `main`, as the action says) and
// iterates the lists as they are, as long as no main item lies inside an
// inherited one; steps() and combined() keep that order in every other case.
struct SigningPlan {
    QStringList inherited;
    QStringList main;

    // The passes in the order they run when each keeps its entitlements: the
    // inherited items, then the main ones; an item is held back to a later
    // step while something inside it is unsigned, so a main item inside an
    // inherited one gets an earlier main step. No step is empty, and steps
    // alternate between the passes.
    QList<SigningStep> steps() const;
    // Every item in one list, for a run that signs both with one command:
    // the steps' items in order.
    QStringList combined() const;
};

} // namespace kxhelper
