// Descriptions of many items at once, in the order named. Items are described
// on several threads; the ones this stand-in cannot name itself go to the
// machine's magic database in this process (or, by choice, to the machine's
// file tool in one run, the way the descriptions used to be made).
#pragma once

#include "platform/tools/file/FileKinds.h"

#include <QList>
#include <QStringList>

namespace kx::tools::filekind {

enum class Delegation {
    InProcess,     // plain text told apart here, the rest through the magic database
    SystemProgram, // everything not named here through /usr/bin/file
};

QList<Described> describeAll(const QStringList& paths, bool followLinks, Delegation delegation = Delegation::InProcess);

} // namespace kx::tools::filekind
