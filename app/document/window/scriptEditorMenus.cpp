// The window's bindings to the shared menu bar, the item accessors and the
// enabling rules.
#include "app/document/window/scriptEditorV4RG2.h"

