// The notes' save (the page panel's and the page list's events are bound to
// the page stack, documentPageStack, in the control table).
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/pagebuild/documentPageBuilder.h"

#include "app/controls/views/TWStackView.h"

#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/TextArea.h"

void scriptEditorV4RG2::documentNotesSave()
{
    m_notes.save(controls().notesField(), mdocument);
}
