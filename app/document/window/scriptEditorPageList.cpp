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
    if (PagePanel1().value() == documentPageBuilder::notesField)
        m_notes.load(notesField(), mdocument);
    placeBelowToolbarBand();
}

void scriptEditorV4RG2::placeBelowToolbarBand()
{
    // The band gets its height when the toolbar is configured; a page shown
    // before that (a restored window's) is placed again then.
    const int panel = PagePanel1().value();
    if (panel == documentPageBuilder::jobList) {
        const int top = partialToolbar().height() - 1;
        myProgressList().setTop(PagePanel1().top() + top);
        myProgressList().setHeight(PagePanel1().height() - top);
    } else if (panel == documentPageBuilder::notesField) {
        const int top = partialToolbar().height() + 1;
        notesField().setTop(PagePanel1().top() + top);
        notesField().setHeight(PagePanel1().height() - top);
    }
}
