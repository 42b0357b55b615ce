// A document window whose parts the tests and benchmarks look inside: the
// window keeps them to itself and to windows made from it (the program
// reaches the window only), so one made as this reaches them to drive a part
// directly or put a recording one in its place.
#pragma once

#include "app/document/window/documentMenus.h"
#include "app/document/window/documentNativeDelegates.h"
#include "app/document/window/documentSaving.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/scriptEditorV4RG2.h"

class documentPartsWindow : public scriptEditorV4RG2 {
public:
    using scriptEditorV4RG2::scriptEditorV4RG2;
    using scriptEditorV4RG2::controls;
    using scriptEditorV4RG2::pageStack;
    using scriptEditorV4RG2::runLauncher;
    using scriptEditorV4RG2::sidebarPart;
    using scriptEditorV4RG2::menus;
    using scriptEditorV4RG2::saving;
    using scriptEditorV4RG2::nativeDelegates;
    using scriptEditorV4RG2::progressPane;
    using scriptEditorV4RG2::notes;
};
