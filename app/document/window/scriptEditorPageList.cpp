// What the page panel does when its visible panel changes (the page list's
// events are bound to the page stack, documentPageStack, in the control
// table).
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/pagebuild/documentPageBuilder.h"

#include "app/controls/views/TWStackView.h"

#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/TextArea.h"

void scriptEditorV4RG2::PagePanel1_Change(kx::ui::Control&)
{
    if (m_notes.status() == 2)
        documentNotesSave();
    if (controls().PagePanel1().value() == documentPageBuilder::notesField)
        m_notes.load(controls().notesField(), mdocument);
    placeBelowToolbarBand();
}

void scriptEditorV4RG2::placeBelowToolbarBand()
{
    // The band gets its height when the toolbar is configured; a page shown
    // before that (a restored window's) is placed again then.
    const int panel = controls().PagePanel1().value();
    if (panel == documentPageBuilder::jobList) {
        const int top = controls().partialToolbar().height() - 1;
        controls().myProgressList().setTop(controls().PagePanel1().top() + top);
        controls().myProgressList().setHeight(controls().PagePanel1().height() - top);
    } else if (panel == documentPageBuilder::notesField) {
        const int top = controls().partialToolbar().height() + 1;
        controls().notesField().setTop(controls().PagePanel1().top() + top);
        controls().notesField().setHeight(controls().PagePanel1().height() - top);
    }
}
