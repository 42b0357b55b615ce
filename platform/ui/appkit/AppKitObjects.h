// Registers AppKit's smaller classes and their messages: NSAppearance,
// NSFont, NSAttributedString, NSCursor, NSAlert, NSBox, NSSharingService,
// NSDocumentController and NSVisualEffectView.
#pragma once

namespace kx::ui::appkit {

void installObjectMessages();

} // namespace kx::ui::appkit
