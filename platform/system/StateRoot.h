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
// for messages and for tools that take one, never to act on; what is acted
// on is the held folder `open` hands out. The places themselves are rows of
// StatePlaces.h.
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/StatePlaces.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <functional>

namespace kx::system {

class StateRoot {
public:
    using Place = StatePlace;

    // Why a place is not handed out. `Refused`: it stands but fails its
    // checks (a link, no folder, another user's, open to others), said once
    // by the root; `Missing`: it is not there and was not to be made;
    // `Failed`: anything else the system answered. `line` names the place.
    struct Fault {
        enum class Kind { Missing, Refused, Failed };
        Kind kind = Kind::Failed;
        QString line;
        bool refused() const { return kind == Kind::Refused; }
        operator const QString&() const { return line; }
    };

    // The program's own rows (ProgramSupport, ProgramCaches) are named after
    // what `identifier` gives from here on: the running program's bundle
    // identifier, asked at each use. One that is no single name (empty, a
    // "/" in it, a leading ".") leaves the rows' own. The helper names
    // nothing, so it shares the GUI's folders.
    static void nameProgramPlaces(std::function<QString()> identifier);
    // The place's name in its parent.
    static QString nameOf(Place place);
    // Where the place is, for messages and for tools that take a path.
    static QString pathOf(Place place);
    // `name`, one folder below `place`, the same way.
    static QString pathOf(Place place, const QString& name);

    // The place's folder, held (its descriptor, the folder above it, and
    // its path for messages), reached and checked as above; made (0700)
    // when missing and `make` holds. The reason otherwise, naming the folder.
    // A file row (the preferences domain) is no folder to hold: Failed.
    static Expected<HeldFolder, Fault> open(Place place, bool make = true);
    // The folder `name` (one component) in `place`, made (0700) when missing
    // and `make` holds, checked the same way; a closed place's folders must
    // be closed too.
    static Expected<HeldFolder, Fault> openBeneath(Place place, const QString& name, bool make = true);

    // The places no entry of an archive, package or image may land in: the
    // kept rows, each kept folder made now when missing, so an entry finds
    // it whether the program has run before or not (one inside a kept row
    // is kept with it). A row whose standing means something, or a file, is
    // kept by its name in its parent folder instead (`name` then holds it),
    // whether it stands or not. Only those whose folder could be made or
    // stands checked.
    struct Kept {
        QString folder;
        QString name; // empty: the folder itself
    };
    static QList<Kept> placesKept();

    // The Trash for an item whose path the kernel gives as `where`:
    // "~/.Trash" on the home's volume, "<volume>/.Trashes/<uid>" elsewhere,
    // made (0700) when missing and accepted only when it is this user's own
    // folder, not a link, that nobody else may enter (a shared ".Trashes"
    // must be root's or the user's, and sticky where others may write it).
    // The folder by descriptor and, in `path`, where it is.
    static Expected<int> openTrashFor(const QString& where, QString* path = nullptr);

    // Why ~/Library or its caches cannot be used (the first fault, one line,
    // said as every fault is), or empty when both can.
    static QString libraryFault();

    // Each fault is said once per run through the reporter (the system log,
    // standard error, by default); a test may watch. `sayOnce` says another such line.
    static void sayOnce(const QString& line);
    static void setFaultReporter(std::function<void(const QString& line)> reporter);

private:
    static HeldFolder held(int fd, int parent, const QString& path, const QString& name);
};

} // namespace kx::system
