// The menu commands the window answers.
#include "app/document/window/scriptEditorV4RG2.h"

