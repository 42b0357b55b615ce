// The document window's parts as tests and benchmarks look inside it: the
// window keeps them to itself (the program reaches the window only), and
// lets this one peer through to drive a part directly or put a recording
// one in its place.
#pragma once

#include "app/document/window/documentMenus.h"
#include "app/document/window/documentNativeDelegates.h"
#include "app/document/window/documentSaving.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/scriptEditorV4RG2.h"

struct documentWindowParts {
    using W = scriptEditorV4RG2;
    static documentControls& controls(const W& w) { return w.controls(); }
    static documentPageStack& pageStack(W& w) { return w.pageStack(); }
    static documentRunLauncher& runLauncher(W& w) { return w.runLauncher(); }
    static documentSidebar& sidebarPart(W& w) { return w.sidebarPart(); }
    static documentMenus& menus(W& w) { return w.menus(); }
    static documentSaving& saving(W& w) { return w.saving(); }
    static documentNativeDelegates& nativeDelegates(W& w) { return w.nativeDelegates(); }
    static documentProgressPane& progressPane(W& w) { return w.progressPane(); }
    static documentNotes& notes(W& w) { return w.notes(); }
};
