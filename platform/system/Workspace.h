// Workspace actions: reveal an item in the file manager, open a file or URL,
// open files with a given application, and find an application by its bundle
// identifier under the emulated /Applications, and list the running
// applications.
//
// Every action is recorded when KX_WORKSPACE_RECORD names a file: one line of
// compact JSON, {"action":"<name>","arguments":[…]}, appended per action (the
// `open` stand-in tool writes the same form with the action "open"). The actions
// then run `xdg-open` when the machine has it; without it they do nothing more,
// which is what tests and headless machines want. Programs are started with an
// argument list, never through a shell.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>
#include <QString>
#include <QStringList>

namespace kx::system::workspace {

// Action names as recorded.
inline constexpr const char* kReveal = "reveal";
inline constexpr const char* kOpen = "open";
inline constexpr const char* kOpenWithApplication = "openWithApplication";

// Shows the items in the file manager (their folders: Linux file managers
// cannot be asked to select). Arguments recorded: the paths.
void reveal(const QStringList& paths);

// Opens a file with its default application, or a URL ("https:", "mailto:",
// "kx4:") with its handler. Arguments recorded: the path or URL. Fails for a
// local path that does not exist.
Expected<void> open(const QString& pathOrUrl);

// Opens files in one application bundle. Arguments recorded: the application's
// path, then the files. Fails when the application or a file does not exist.
Expected<void> openWithApplication(const QStringList& files, const QString& application);

// The application bundle whose Info.plist has this CFBundleIdentifier (letter
// case ignored), searched in <root>/Applications (one level of sub-folders, as
// in "Utilities") and <root>/System/Applications, then ~/Applications only
// once the person chose it for this identifier; empty when none. A program
// found here may be run, so it is taken only through folders closed to
// others: each on the way (the place, a sub-folder, the bundle and its
// Contents) root's or this user's, no link, and nobody else may write in it
// (group writes only in a folder of root's and the administrators' group);
// a place or bundle that fails is said once and passed over.
QString applicationForBundleIdentifier(const QString& bundleIdentifier);
// Every application bundle with this identifier in the same places, in that
// search order, ~/Applications always (the person picks from the list), then
// `runningCopy` (the asking program's own bundle, which the system always
// knows) when it is not among them already.
QStringList applicationsForBundleIdentifier(const QString& bundleIdentifier, const QString& runningCopy = {});

// Whether the person chose once to take `bundleIdentifier` from
// ~/Applications too: a record sealed by this user's runs, one per
// identifier, in a closed state place no archive may write in (an archive
// can put a bundle of any identifier in ~/Applications).
bool userApplicationsChosen(const QString& bundleIdentifier);
// Records that choice.
Expected<void> chooseUserApplications(const QString& bundleIdentifier);
// The copy in ~/Applications that the choice would let be taken, checked
// as above; empty when none.
QString applicationInUserFolder(const QString& bundleIdentifier);

// A program of this user running from an application bundle's
// Contents/MacOS folder. The activation policy comes from the bundle's XML
// Info.plist: 2 with LSBackgroundOnly, 1 with LSUIElement, else 0 (regular).
struct RunningApplication {
    qint64 processIdentifier = 0;
    QString bundlePath;
    QString bundleIdentifier;
    int activationPolicy = 0;
    qint64 startTicks = -1;
};

// The running applications, one per bundle (its first process), in the
// order they started.
QList<RunningApplication> runningApplications();
// The processes runningApplications() looks at: by default every process of
// the user. A test names its own children, so programs that happen to run on
// the machine stay out of what it checks; an empty function puts the default back.
void setProcessSource(std::function<QList<qint64>()> source);

// The top dictionary's string and Boolean entries of an Info.plist's bytes,
// XML or binary (Booleans as "true" and "false", strings trimmed); nothing
// for other forms. What the lookups above read of each bundle.
QHash<QString, QString> infoPlistEntries(const QByteArray& bytes);

// Appends one record line when KX_WORKSPACE_RECORD is set (for the stand-in tools).
void record(const QString& action, const QStringList& arguments);

} // namespace kx::system::workspace
