// Move To, Rename and Duplicate of the document package.
#include "app/document/window/scriptEditorV4RG2.h"

bool scriptEditorV4RG2::FileMovefileto()
{
    return true;
}

bool scriptEditorV4RG2::FileRename()
{
    return true;
}

bool scriptEditorV4RG2::fileDuplicate()
{
    return true;
}
