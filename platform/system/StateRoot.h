// The user's own places — ~/Library's caches with the run records and their
// seal key, the temporary items, the entitlements files, the preferences, the
// program's folders in Application Support with its data, aliases, hand-back
// tokens and URL handlers, and the Trash — are reached only through this type.
// Each use opens ~/Library beneath the home (HOME decides where that is)
// without following a link and checks it on its descriptor: the user's own,
// not open to others' writes. The place is then reached beneath that
// descriptor, one folder at a time, never through a link, and checked the
// same way, so what is checked is what is used, and a Library moved away
// during a run is not written into. A place that is missing is made there,
// closed to everyone else, before its first use, so no archive and no other
// user can have made it first. A place that exists but fails the checks is
// not used, and the run says so once, in one line that names it and why.
//
// No other code builds these places' paths from HOME: `pathOf` gives a path
// for messages and for tools that take one, never to act on.
#pragma once

#include "platform/core/Expected.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kx::system {

class StateRoot {
public:
    enum class Place {
        Library,            // ~/Library
        Caches,             // ~/Library/Caches
        ApplicationSupport, // ~/Library/Application Support
        Preferences,        // ~/Library/Preferences: the user defaults' files
        URLHandlers,        // Application Support/kx-url-handlers: the URL-scheme registry (closed)
        RunRecords,         // Caches/RunRecords: sealed records and their key (closed)
        TemporaryItems,     // Caches/TemporaryItems: staging records and folders (closed)
        EntitlementsCache,  // Caches/com.tarnwell.kestrix: the entitlements files
        ProgramSupport,     // Application Support/com.tarnwell.kestrix4RG2
        DataFolder,         // ProgramSupport/Kestrix 4 Data
        Aliases,            // DataFolder/Aliases
        HandBack,           // ProgramSupport/HandBack (closed)
    };

    // Where the place is, for messages and for tools that take a path.
    static QString pathOf(Place place);
    // `name`, one folder below `place`, the same way.
    static QString pathOf(Place place, const QString& name);

    // The place's folder by descriptor (the caller closes it), reached and
    // checked as above; made (0700) when missing and `make` holds. The
    // reason otherwise, naming the folder.
    static Expected<int> open(Place place, bool make = true);
    // The folder `name` (one component) in `place`, made (0700) when missing
    // and `make` holds, checked the same way; a closed place's folders must
    // be closed too.
    static Expected<int> openBeneath(Place place, const QString& name, bool make = true);

    // `name`'s path in `place`, for a caller that opens it by path itself
    // (a private folder chosen among several): empty when the place fails
    // its checks (said once) or, without `make`, is missing.
    static QString checkedPathOf(Place place, const QString& name, bool make = true);

    // The folders no entry of an archive, package or image may land in,
    // made now when missing, so an entry finds them whether the program has
    // run before or not. Only those that could be made or stand checked.
    static QStringList placesKept();

    // The Trash for an item whose path the kernel gives as `where`:
    // "~/.Trash" on the home's volume, "<volume>/.Trashes/<uid>" elsewhere,
    // made (0700) when missing and accepted only when it is this user's own
    // folder, not a link, that nobody else may enter (a shared ".Trashes"
    // must be root's or the user's, and sticky where others may write it).
    // The folder by descriptor and, in `path`, where it is.
    static Expected<int> openTrashFor(const QString& where, QString* path = nullptr);

    // Whether `reason`, an answer of `open`, says the place failed its
    // checks (rather than, say, that it is missing).
    static bool failedItsChecks(const QString& reason);

    // Why ~/Library or its caches cannot be used (the first fault, one line,
    // said as every fault is), or empty when both can.
    static QString libraryFault();

    // Each fault is said once per run through the reporter (the system log,
    // standard error, by default); a test may watch. `sayOnce` says another such line.
    static void sayOnce(const QString& line);
    static void setFaultReporter(std::function<void(const QString& line)> reporter);
};

} // namespace kx::system
