// The text field messages a label's native view answers: its cell is the view
// itself here, and setAttributedStringValue: shows the string with its
// attributes ("NSFont", "NSColor", "NSParagraphStyle" alignment,
// "NSUnderline") over the whole text; attributedStringValue answers what was
// set last (nil before).
#pragma once

namespace kx::ui::appkit {

void installTextFieldMessages();

} // namespace kx::ui::appkit
