// The helper's start-up: everything the process wires once, before its
// application object reads the arguments. main() calls startHelper(); tests
// that drive the run's steps in process call the parts they need.
#pragma once

namespace kxhelper {

// The console forms of the shared code: console program, system-version
// flags, Foundation and AppKit bridges, platform hooks, the scan's checks,
// and every output hook routed to the helper's application object.
void installHelperVariants();

// The stand-ins the run calls over and over for small work on the bundle
// (chmod, xattr), run inside the helper while they are the installed ones.
void installInProcessTools();

// installHelperVariants, installInProcessTools, and the printing of the document package's
// input/output failures through the one output writer.
void startHelper();

} // namespace kxhelper
