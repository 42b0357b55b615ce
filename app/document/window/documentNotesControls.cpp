// The document window's notes in its control table: the field on the page
// panel's notes page, whose edits the notes part counts.
#include "app/document/window/documentControlRows.h"

#include "app/document/window/documentNotes.h"

#include "platform/ui/controls/TextArea.h"

namespace documentRows {

Rows notes()
{
    using kx::ui::Control;
    using kx::ui::table::make;
    using kx::ui::table::set;
    Rows t;
    // 21
    t.push_back({21, "notesField", -1, "PagePanel1", -1, 3, true, 222, 0, 578, 662, true, true, true, true, true, true,
                 make<kx::ui::TextArea>(),
                 set<kx::ui::TextArea>([](auto& field) {
                     kx::ui::TextStyle style;
                     style.fontName = QStringLiteral("menlo");
                     style.fontSize = 12;
                     style.textColor = kx::Color{0, 0, 0, 0};
                     field.setTextStyle(style);
                     field.setStyled(true);
                     field.setAllowSpellChecking(true);
                     field.setAllowTabs(true);
                     field.setHasBorder(false);
                     field.setScrollbarVertical(true);
                     field.setScrollbarHorizontal(false);
                     field.setReadOnly(false);
                 }),
                 bind<documentNotes, kx::ui::TextArea>([](documentNotes& notes, auto& field) {
                     // Typed text stays as typed: our text area makes no links, dashes,
                     // smart quotes or pictures from what is typed, so there is
                     // nothing to turn off when it opens.
                     field.Open.attach([](Control&) {});
                     field.TextChange.attach([&notes](Control&) { notes.textChanged(); });
                 })});
    return t;
}

} // namespace documentRows
