// The one place that knows where command-line tools live. Code names a tool the
// way macOS does, by its path ("/usr/bin/ditto") or bare name ("lipo"), and gets
// back the program to run: our stand-in from the toolbox when there is one,
// otherwise the machine's own.
//
// The toolbox is $KX_TOOLBOX, or, when that is unset, the "toolbox" folder beside
// the folder of the running program (build/bin/… → build/toolbox).
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kx::tools {

QString toolboxFolder();

// "/usr/bin/ditto" → $toolbox/usr/bin/ditto when it exists, else "/usr/bin/ditto".
// "lipo" → the first of $toolbox/usr/bin, $toolbox/bin, $toolbox/usr/sbin, then
// PATH that holds it; the bare name itself when none does (starting it then fails).
QString resolve(const QString& tool);

// The toolbox folders searched for bare names, in order.
QStringList toolboxSearchFolders();

// The environment for child processes: the current one with the toolbox
// folders first in PATH, so a tool started by another tool resolves the same way.
QProcessEnvironment childEnvironment();

} // namespace kx::tools
